# Mass mail of 100 invoices to the local SMTP sink through the client (print
# mode 4 under the function processor) against the same PDFs exported by the
# report engine and sent with one plain libcurl call each (SQLite).
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_CURL REQUIRED IMPORTED_TARGET libcurl)
add_executable(qel_mail_bench ${CMAKE_CURRENT_LIST_DIR}/mail_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/smtp_sink.cpp)
qel_target_defaults(qel_mail_bench)
target_include_directories(qel_mail_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(qel_mail_bench PRIVATE QEL_SMTP_SINK="${PROJECT_SOURCE_DIR}/tests/support/smtp-sink"
  QEL_MAIL_READ="${PROJECT_SOURCE_DIR}/tests/support/mail-read")
target_link_libraries(qel_mail_bench PRIVATE qel_output qel_mail qel_document qel_report qel_shell
  PkgConfig::BENCH_CURL benchmark::benchmark)
