/*
 * Recognises raw failure wording by a table of regular expressions and replaces it with a sentence
 * in the user's language. A single text is put into a kind by the first table entry it matches,
 * and a kind leads back through the same table to its sentence. A text for the screen is handled
 * line by line, with a memory of the kinds already told and of whether the line before belonged to
 * a failure.
 */
#include "shared/failuretext.h"

#include "shared/uistrings.h"

#include <QtCore/QList>
#include <QtCore/QRegularExpression>

namespace qel::failure {

namespace {

struct Pattern {
    Kind kind;
    int text;             // the sentence's id (client-extra-texts.tsv)
    const char* pattern;  // matched without regard to case
};

// Checked in this order: a line that matches several kinds is of the first.
const QList<Pattern>& patterns()
{
    // The order settles mixed wording: "could not connect to server: Connection timed out" fits
    // both ConnectionRefused and TimedOut and is told as ConnectionRefused, which stands earlier.
    static const QList<Pattern> table = {
        {Kind::HostNotFound, 2780,
         "could not translate host name|name or service not known|host not found|unknown host|"
         "temporary failure in name resolution|nodename nor servname"},
        {Kind::LoginRefused, 2782,
         "password authentication failed|authentication failed|no password supplied|"
         "role \"[^\"]*\" does not exist|pg_hba\\.conf"},
        {Kind::ConnectionRefused, 2781,
         "connection refused|could not connect to server|no route to host|network is unreachable|"
         "server closed the connection unexpectedly"},
        {Kind::TimedOut, 2783, "timeout expired|timed out"},
        {Kind::MissingExtension, 2785,
         "create extension|extension \"[^\"]*\" is not available|could not open extension control file"},
        {Kind::SyntaxError, 2784,
         "syntax error at or near|\": syntax error|syntax error in query|"
         "syntax error in (the )?(sql|statement|condition|order|filter|expression)"},
        {Kind::MissingInArchive, 2786, "no entry \\*|not in the archive|no such entry"},
        {Kind::DiskFull, 2789, "no space left on device|database or disk is full|disk full"},
        {Kind::AccessDenied, 2788, "permission denied|access denied|read-only file system"},
        {Kind::NoSuchFile, 2787, "no such file or directory"},
    };
    return table;
}

const Pattern* patternOf(const QString& line)
{
    for (const Pattern& p : patterns()) {
        // The match may lie anywhere in the text. For classify, which passes the whole raw text,
        // the earliest table entry therefore wins, not the earliest line.
        const QRegularExpression re(QString::fromLatin1(p.pattern), QRegularExpression::CaseInsensitiveOption);
        if (re.match(line).hasMatch())
            return &p;
    }
    return nullptr;
}

}  // namespace

Kind classify(const QString& raw)
{
    const Pattern* p = patternOf(raw);
    return p ? p->kind : Kind::None;
}

QString sentence(Kind kind)
{
    for (const Pattern& p : patterns())
        if (p.kind == kind)
            return UIStrings::GetUIString(p.text);
    // None has no table entry, so it ends here with an empty text.
    return QString();
}

QString explained(const QString& text)
{
    // "\r\n" is tried first; otherwise a Windows line end would count as two breaks with an empty
    // line between.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    const QStringList lines = text.split(lineEnd);
    QStringList out;
    // The lines a failure's raw text goes on with: indented, or the
    // database's hints ("near ...", "HINT:", "LINE 1:", the pointer "^").
    static const QRegularExpression goesOn(QStringLiteral("^(\\s|near \"|HINT:|DETAIL:|CONTEXT:|LINE \\d+:|\\^)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<Kind> told;
    bool changed = false;
    bool inFailure = false;
    for (const QString& line : lines) {
        const Pattern* p = patternOf(line);
        if (!p && inFailure && goesOn.match(line).hasMatch())
            continue;
        inFailure = p != nullptr;
        if (!p) {
            out << line;
            continue;
        }
        changed = true;
        // A repeated kind adds no sentence, yet it has set inFailure, so its continuation lines go
        // too.
        if (!told.contains(p->kind)) {
            told << p->kind;
            out << UIStrings::GetUIString(p->text);
        }
    }
    // An untouched text keeps its own line ends; a changed one is joined with "\r\n" throughout.
    return changed ? out.join(QStringLiteral("\r\n")) : text;
}

}  // namespace qel::failure
