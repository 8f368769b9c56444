# The form designer's property browser: the property table (a data file),
# the field editor and the tree combo it edits values with, the window and
# its installation, part of qel_design.
target_sources(qel_design PRIVATE
  propbrowser/proptable.cpp propbrowser/proptable.h
  propbrowser/treecombo.cpp propbrowser/treecombo.h
  propbrowser/dropcombo.cpp propbrowser/dropcombo.h
  propbrowser/editcycle.cpp propbrowser/editcycle.h
  propbrowser/fieldlink.cpp propbrowser/fieldlink.h
  propbrowser/fieldeditor.cpp propbrowser/fieldeditor.h propbrowser/fieldkeys.cpp
  propbrowser/linktarget.cpp propbrowser/linktarget.h
  propbrowser/linkinfodialog.cpp propbrowser/linkinfodialog.h
  propbrowser/propertybrowser.cpp propbrowser/propertybrowser.h
  propbrowser/browserinstall.cpp
)
qt_add_resources(qel_design "qel_property_table"
  PREFIX "/design"
  BASE "${PROJECT_SOURCE_DIR}/data/design"
  FILES "${PROJECT_SOURCE_DIR}/data/design/property-table.tsv")
