# The command handlers of the data windows (the entry the windows call,
# their dispatch table, the decisions of the record commands and the
# handlers of the navigation, refresh, edit, new, save, revert, delete,
# default-data, currency, pane and sheet commands), part of qel_windows.
# Each handler file is named for the commands it holds. Paths are relative
# to src/client/windows (the folder that includes this list).
set(QEL_WINCMD_SOURCES
  commands/execute.cpp commands/execute.h
  commands/dispatch.cpp commands/dispatch.h
  commands/decisions.cpp commands/decisions.h
  commands/command_window.h commands/handlers.h
  commands/run_command.cpp
  commands/navigate_refresh.cpp
  commands/save_revert_delete.cpp
  commands/edit_new.cpp
  commands/defaultdata_currency_sheets.cpp
  commands/script_tools.cpp
  commands/aggregate.cpp commands/aggregate.h
  commands/info_views.cpp commands/info_views.h
  commands/partner.cpp commands/partner.h
  commands/filter_order.cpp commands/filter_order.h
  commands/find.cpp commands/find.h
  commands/defaultdata_choosers.cpp commands/defaultdata_choosers.h
  commands/rows_find.cpp commands/rows_find.h
  commands/row_filter.cpp commands/row_filter.h
  commands/report_commands.cpp
  commands/print.cpp
  commands/file_export.cpp commands/file_export.h
  commands/form_props.cpp commands/form_props.h
)

