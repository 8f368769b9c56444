// Reading a form-definition file for an import: the file's text (at most
// 4 MB; UTF-8 when it is valid UTF-8, else windows-1257, or windows-1252 when
// asked) run in a Basic engine of its own that holds only FormsOB,
// ImportParam and its own classes (New and CreateObject make Collection and
// StringArray only), stopped after a time budget. FormsOB is a staging
// object: Find looks forms up by ID, QELIndex or DXCode only (a value in
// apostrophes, or a number) in the whole forms table as the user may read it;
// AddNew, Field and Update record one row and write nothing. What the file
// would write (`StagedForm`) is what a preview shows and an import writes.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace qel {

class QELDataGlobals;

namespace formsave {
struct Host;
}

namespace output::formimport {

namespace textid {
constexpr int ScriptError = 632;        // "Error in form script code" CR LF "Error line: %1"
constexpr int TooLarge = 1703;          // "The file %1 is larger than 4 MB and is not read."
constexpr int ForeignColumn = 1704;     // "The file writes the column %1, which forms do not have."
constexpr int TwoRows = 1705;           // "The file writes more than one form."
constexpr int TooLong = 1706;           // "The file ran too long and was stopped."
constexpr int BadCriterion = 1707;      // "The file looks forms up by a condition that is not allowed: %1"
constexpr int NoRow = 1708;             // "The file writes no form."
constexpr int Unreadable = 1709;        // "The file %1 cannot be read."
constexpr int Cancelled = 1717;         // "The import was cancelled."
}  // namespace textid

constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;

enum class Encoding { Automatic, Windows1252 };

// The file's text, or nullopt with the message in the user's language.
std::optional<QString> readFormFile(const QString& path, Encoding encoding, QString* message);
// The bytes as text: UTF-8 when valid, else windows-1257 (windows-1252 when asked).
QString decodeFormFile(const QByteArray& bytes, Encoding encoding);

// What a file would write.
struct StagedForm {
    std::optional<int32_t> targetId;          // the form it replaces; nullopt: a new form
    std::map<QString, Variant> values;       // column (as the table spells it) -> value
    QStringList dropped;                      // columns forms do not have, whose value was not empty
    QStringList unknownIndexes;               // form indexes looked up and not found
    bool hasScript = false;                   // Script or UserScript not empty
};

// The memo columns of a form (Script, Comments, Layout): a file cannot tell
// an empty one from none, so staging gives an empty one as none (Null) and
// the preview takes the two as the same.
bool isMemoColumn(const QString& column);

struct Run {
    QString caption;      // ImportParam.sCaption
    QString objectType;   // ImportParam.sExpr
    std::chrono::milliseconds budget{10000};
    // Asked on the calling thread every few thousand steps of the file's
    // run (a window's Cancel button); true stops the run (text 1717).
    std::function<bool()> cancelled;
};

// Runs the text; the staged row, or nullopt with the message (the engine's
// error with its line, a refusal of the staging object, the time budget,
// the caller's cancel).
std::optional<StagedForm> stageFormFile(QELDataGlobals& session, const QString& text, const Run& run,
                                        QString* message);

// Writes the staged row with the user's rights: the form it replaces (only
// that row) or a new one, never a system form unless the server allows
// changing system objects, only with the right to save form definitions;
// one save of one row. The row's ID, or nullopt when refused or failed (the
// reason shown through the host).
std::optional<int32_t> writeStagedForm(QELDataGlobals& session, const StagedForm& staged, const formsave::Host& host);

}  // namespace output::formimport

}  // namespace qel
