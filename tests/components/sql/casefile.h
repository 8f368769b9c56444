// The case table of the translator (fixtures/cases.txt): input text with its
// dialect, the expected SQLite and PostgreSQL text and parameters, and the
// rows SQLite gives on the fixture database.
//
//   == name
//   dialect: jet | tsql
//   statement: <text>          or  condition: <text> / order: <text> with table: <name>
//   sqlite: <text>             sqlite-error: <number> <fragment>
//   postgres: <text>           postgres-error: <number> <fragment>
//   params: <sqlite params>    postgres-params: <when they differ>
//   result: <rows | changed n | none>   (conditions: the IDs that match)
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <ostream>
#include <vector>

namespace sqltest {

struct Case {
    QString name;
    QStringList comments;   // "#" lines before the case
    QString dialect = QStringLiteral("jet");
    QString inputKind;      // statement, condition, order
    QString input;
    QString table;
    QString sqlite;
    QString sqliteError;
    QString postgres;
    QString postgresError;
    QString params;
    QString postgresParams;
    bool hasPostgresParams = false;
    QString result;
    bool hasResult = false;
};

// GoogleTest prints a case by its name.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name.toStdString();
}

// A file is named in the fixtures folder, or by its absolute path.
std::vector<Case> loadCases(const QString& file);
// Writes the header lines and the cases; false when the file cannot be written.
bool saveCases(const QString& file, const std::vector<Case>& cases, const QStringList& header);
// The lines before the first case.
QStringList caseFileHeader(const QString& file);
// A case as the file writes it, from its comments to its last line.
QStringList caseLines(const Case& c);

}  // namespace sqltest
