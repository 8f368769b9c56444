/*
 * Finds the caption of an option or option group: first in a fixed table of names, then by a
 * pattern for the numbered registers. The table holds text ids, not texts, so each call answers in
 * the current language. An empty result tells the caller that the program has no caption of its
 * own.
 */
#include "admin/shell/option_captions.h"

#include "admin/shell/admin_texts.h"

#include <QtCore/QRegularExpression>

namespace qel::admin {

namespace {

// One row of the table. An empty category fits any group, while an empty name fits only a lookup
// of the group itself.
struct Caption {
    const char* category;   // "" for an option of any group
    const char* name;       // "" for the group itself
    int text;
};

// Searched from the top and the first fit wins, so a row for one group must stand above a row of
// the same name for any group.
constexpr Caption kCaptions[] = {
    // The repair steps, in the Repair dialog and the group Repair_Database.
    {"Repair_Database", "UpdateOnRepair", 1930},
    {"Repair_Database", "FixID", 1931},
    {"Repair_Database", "Backup", 1932},
    {"Repair_Database", "Compact", 1933},
    {"Repair_Database", "EnableTableAccess", 1934},
    {"Repair_Database", "UpdateStoreBalance", 1935},
    {"Repair_Database", "UpdateStatistics", 1936},
    {"Repair_Database", "DeleteReportContents", 1937},
    {"Repair_Database", "RepairOnUpdate", 1938},
    // Options of their groups.
    {"", "LastUpdate", 1939},
    {"", "LastStrucChange", 1940},
    {"", "VersionNumber", 1941},
    {"", "MaxRecords", 1942},
    {"", "NoDocumentOrder", 1943},
    {"", "LogSQL", 1944},
    {"", "LastBackupTime", 1945},
    {"", "LastBackup", 1946},
    {"", "EveryDayBackup", 1947},
    {"", "RefCurrency", 1948},
    {"", "StateReferenceNo", 1949},
    {"", "HeaderU_Fields", 1950},
    {"", "RowU_Fields", 1951},
    {"", "CreditInfoClientID", 1952},
    {"", "CountAlternativeQuantity", 1953},
    {"", "Worker", 1954},
    {"", "DocFiles", 1955},
    {"", "FavorSearchByStartOfField", 1956},
    {"", "IncrSearchDelayFrom", 1957},
    {"", "CostByStore", 1958},
    {"", "RunningCost", 1959},
    {"", "WWWAddr", 1960},
    {"", "RDesktop", 1961},
    {"", "GRProject", 1968},
    {"", "GRDepartment", 1969},
    // The groups.
    {"Repair_Database", "", 1962},
    {"AccRegister", "", 1963},
    {"CostCounting", "", 1964},
    {"RegisterName", "", 1965},
    {"UseRegister", "", 1966},
    {"UserSupport", "", 1967},
};

}  // namespace

QString optionCaption(const QString& category, const QString& name)
{
    for (const Caption& c : kCaptions) {
        // Case is ignored. Category "UseRegister" with name "LogSQL" gives 1944 through the empty
        // category; "repair_database" with no name passes the rows of its options and gives 1962.
        const bool group = *c.category == '\0' || category.compare(QLatin1String(c.category), Qt::CaseInsensitive) == 0;
        if (group && name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return adminText(c.text);
    }
    // The extra registers by their kind and number ("GARegister3").
    static const QRegularExpression extra(QStringLiteral("^G([AB])Register([1-9])$"),
                                          QRegularExpression::CaseInsensitiveOption);
    // With no name the category is tried, so a group called "GARegister3" gets a caption too: text
    // 1970 with "3" filled in. "GBRegister7" gives 1971 with "7"; "GARegister10" does not match,
    // as one digit from 1 to 9 is allowed.
    const QRegularExpressionMatch m = extra.match(name.isEmpty() ? category : name);
    if (m.hasMatch())
        return adminText(m.captured(1).toUpper() == QLatin1String("A") ? 1970 : 1971, {m.captured(2)});
    return QString();
}

}  // namespace qel::admin
