# The form properties dialog ("cmdViewFormProps" of the data windows): its
# filter, order, features and report pages and the store of saved filters,
# orders and defaults, part of qel_design.
target_sources(qel_design PRIVATE
  formprops/pagecaption.cpp formprops/pagecaption.h
  formprops/filterpage.cpp formprops/filterpage.h
  formprops/featurespage.cpp formprops/featurespage.h
  formprops/reportpage.cpp formprops/reportpage.h
  formprops/formpropsstore.cpp formprops/formpropsstore.h
  formprops/formpropsdialog.cpp formprops/formpropsdialog.h
  formprops/shortcutpropsdialog.cpp formprops/shortcutpropsdialog.h
)
target_link_libraries(qel_design PRIVATE qel_windows qel_navigator qel_document qel_layout Qt6::PrintSupport)
