/*
 * Carries out a run in a fixed order: parameters first, then records, then pages. The record
 * source and the layout receive the same completed parameter values, so a selection and a formula
 * that use one parameter agree on it.
 */
#include "components/report/report_run.h"

#include "components/report/report_errors.h"

#include <QtCore/QDate>

namespace qel::report {

namespace {

// Text keeps its spaces, while the other kinds are read from the trimmed text. Numbers need a
// decimal point whatever the locale: "1.5" is read, "1,5" fails.
Variant typedDefault(const ReportParameter& p)
{
    const QString text = p.defaultValue.trimmed();
    bool ok = true;
    Variant v;
    switch (p.type) {
    case ParameterType::Text:
        return Variant(p.defaultValue);
    case ParameterType::Number:
    case ParameterType::Currency:
        v = Variant(text.toDouble(&ok));
        break;
    case ParameterType::Date: {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        ok = d.isValid();
        // Dates count days from 1899-12-30, so 1900-01-01 is 2. For an invalid date the value is
        // discarded by the check below.
        v = Variant::fromDate(double(QDate(1899, 12, 30).daysTo(d)));
        break;
    }
    case ParameterType::Boolean:
        ok = text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
        v = Variant(text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
        break;
    }
    if (!ok)
        err::fail(err::BadDefinition, QStringLiteral("the default \"%1\" of the parameter %2 is no %3")
                                          .arg(p.defaultValue, p.name, parameterTypeName(p.type)));
    return v;
}

}  // namespace

// Names are folded to lower case here, and later lookups rely on that. Given values the report
// does not declare are kept.
ParameterValues completeParameters(const ReportDefinition& d, const ParameterValues& given)
{
    ParameterValues out;
    for (auto it = given.constBegin(); it != given.constEnd(); ++it)
        out.insert(it.key().toLower(), it.value());
    for (const ReportParameter& p : d.parameters) {
        const QString key = p.name.toLower();
        // A parameter given as Null counts as given and does not get its default.
        if (out.contains(key))
            continue;
        out.insert(key, p.defaultValue.isEmpty() ? Variant::null() : typedDefault(p));
    }
    return out;
}

ReportDocument runReport(const CompiledReport& report, ReportDataSource& source, const ReportRequest& request)
{
    // Works on a copy, so the caller's request keeps its parameters as they were.
    ReportRequest r = request;
    r.parameters = completeParameters(report.definition(), request.parameters);
    const ReportRecords records = source.read(report.definition(), report.paths(), r);
    return layoutReport(report, records, r.parameters, r.print);
}

}  // namespace qel::report
