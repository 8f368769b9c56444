// One run of a report: the parameters completed with their defaults, the
// records read from the source, the pages laid out.
#pragma once

#include "components/report/data_source.h"
#include "components/report/report_layout.h"

namespace qel::report {

// The parameter values of a run: those given (by folded name), then each of
// the report's parameters not given with its default typed by its kind, else
// Null. Throws err::BadDefinition for a default that is not of its kind.
ParameterValues completeParameters(const ReportDefinition& definition, const ParameterValues& given);

ReportDocument runReport(const CompiledReport& report, ReportDataSource& source, const ReportRequest& request);

}  // namespace qel::report
