# The command handlers of the data windows (their dispatch table, the
# decisions of the record commands and the handlers of the navigation,
# refresh, edit, new, save, revert, delete, default-data, currency, pane and
# sheet commands), part of qel_windows.
set(QEL_WINCMD_SOURCES
  wincmdtable.cpp wincmdtable.h
  wincmddecide.cpp wincmddecide.h
  wincmdhost.h wincmd_internal.h
  wincmd_run.cpp
  wincmd_nav.cpp
  wincmd_save.cpp
  wincmd_edit.cpp
  wincmd_view.cpp
  wincmd_tools.cpp
  wincmd_defaultdata.cpp wincmd_defaultdata.h
)

