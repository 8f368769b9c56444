// The stored form of a report definition: UTF-8 JSON with
// {"format":"qel-report","version":1}, as docs/report-format.md describes.
#pragma once

#include "components/report/definition.h"

#include <QtCore/QByteArray>

namespace qel::report {

// Reads a stored definition. Throws err::BadDefinition (not JSON, not a
// report, a value of the wrong kind, an unknown band or element kind) and
// err::NewerVersion (a version above ReportDefinition::kVersion).
ReportDefinition readDefinition(const QByteArray& bytes);

// The stored form; readDefinition of it gives the same definition.
QByteArray writeDefinition(const ReportDefinition& definition);

}  // namespace qel::report
