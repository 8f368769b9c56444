// tools/templategen: writes the generated parts of the template under
// data/templates from their sources: the forms (layout scripts and form rows
// from source/forms.txt and source/captions.tsv) and the demo data (a fixed
// seed, so the same files come out every time).
#pragma once

#include <QtCore/QString>

#include <cstdint>

namespace templategen {

// setup/forms/*.bas, setup/QELForms.qeldata, setup/QELLanguage.qeldata, and
// setup/scripts/<script>.<language>.bas: the form scripts with their
// comments in the template's other languages (source/script-comments.tsv).
void writeForms(const QString& sourceDir, const QString& setupDir);

// setup/reports/*.qelreport and setup/GRReport.qeldata: the
// printouts of the document types and the lists of the registers.
void writeReports(const QString& sourceDir, const QString& setupDir);

// demo/*.qeldata, their names in every language from source/demo-names.tsv.
void writeDemo(const QString& sourceDir, const QString& demoDir, uint64_t seed);

}  // namespace templategen
