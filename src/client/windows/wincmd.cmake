# The command handlers of the data windows (their dispatch table, the
# window command table and the handlers of the record, navigation, edit and
# view commands), part of qel_windows.
set(QEL_WINCMD_SOURCES
  wincmdtable.cpp wincmdtable.h
  wincmddecide.cpp wincmddecide.h
  wincmdhost.h wincmd_internal.h
  wincmd_run.cpp
  wincmd_nav.cpp
  wincmd_save.cpp
  wincmd_edit.cpp
  wincmd_view.cpp
  wincmd_defaultdata.cpp wincmd_defaultdata.h
)

# The window command table travels inside the program as a resource.
function(qel_wincmd_resources target)
  qt_add_resources(${target} "qel_window_commands"
    PREFIX "/commands"
    BASE "${PROJECT_SOURCE_DIR}/data/commands"
    FILES "${PROJECT_SOURCE_DIR}/data/commands/window-commands.tsv")
endfunction()
