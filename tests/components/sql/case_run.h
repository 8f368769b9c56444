// One case of the case table as the translator answers it today: the texts
// and parameters for SQLite and PostgreSQL and the rows SQLite gives on the
// fixture database. The case test compares the outcome with the table; the
// case-table tool (tools/sqlcases) writes it into the table.
#pragma once

#include "casefile.h"

#include "platform/error.h"

namespace sqltest {

struct CaseOutcome {
    QString sqlite, sqliteError, sqliteParams;
    QString postgres, postgresError, postgresParams;
    QString result;
    bool hasResult = false;
};

// Translates the case for both databases and runs the SQLite text (inside a
// savepoint that is rolled back, so cases never see each other's writes).
CaseOutcome runCase(const Case& c);

// The case with its expected texts, parameters and rows replaced by the
// outcome; its name, comments and input stay, and so does an expected error
// that the outcome still matches (its number, a part of its message).
Case withOutcome(Case c, const CaseOutcome& outcome);

// An error as the table writes it: "0x80040E14 message".
QString caseErrorText(const qel::Error& e);

}  // namespace sqltest
