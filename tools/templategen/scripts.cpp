// The template's form scripts in its other languages: each comment block of
// setup/scripts/<script>.bas (the English text) replaced by its row of
// source/script-comments.tsv, wrapped as the English one is, every other
// line as it is, into setup/scripts/<script>.<language>.bas.
#include "source.h"
#include "templategen.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <optional>
#include <stdexcept>

namespace templategen {

namespace {

// The widest line a wrapped comment takes.
constexpr int kCommentWidth = 79;

// The comment table's languages after English, as its header names them.
const QStringList& tableLanguages()
{
    static const QStringList languages{QStringLiteral("et"), QStringLiteral("lv"), QStringLiteral("fi")};
    return languages;
}

// Comment blocks by their English text, each with its texts in the table's
// languages.
QHash<QString, QStringList> readComments(const QString& path)
{
    QHash<QString, QStringList> out;
    const QStringList lines = readText(path).split(QLatin1Char('\n'));
    bool header = false;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty() || lines[i].startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = lines[i].split(QLatin1Char('\t'));
        if (cells.size() != 1 + tableLanguages().size())
            fail(path, i + 1, QStringLiteral("English and three translations are expected"));
        if (!header) {
            if (cells != QStringList{QStringLiteral("en")} + tableLanguages())
                fail(path, i + 1, QStringLiteral("the header \"en et lv fi\" is expected"));
            header = true;
            continue;
        }
        for (const QString& c : cells)
            if (c.trimmed().isEmpty())
                fail(path, i + 1, QStringLiteral("an empty text"));
        if (out.contains(cells[0].trimmed()))
            fail(path, i + 1, QStringLiteral("the comment is there twice"));
        out.insert(cells[0].trimmed(), cells.mid(1));
    }
    return out;
}

// A comment line's text: what follows its mark, trimmed; nullopt for a line
// of code or a comment line without text (which stays as it is).
std::optional<QString> commentText(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('\'')) || t.size() == 1)
        return std::nullopt;
    return t.mid(1).trimmed();
}

// The text as comment lines at the indent, wrapped at word ends; a ruler
// ("---- part") stays one line.
QStringList wrapped(const QString& indent, const QString& text)
{
    const QString mark = indent + QStringLiteral("' ");
    if (text.startsWith(QLatin1Char('-')))
        return {mark + text};
    QStringList out;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && mark.size() + line.size() + 1 + word.size() > kCommentWidth) {
            out << mark + line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    if (!line.isEmpty())
        out << mark + line;
    return out;
}

// The script with its comments in the table's language at `column`.
QString translated(const QString& file, const QStringList& lines, const QHash<QString, QStringList>& comments,
                   int column, QSet<QString>& used)
{
    QStringList out;
    for (int i = 0; i < lines.size();) {
        if (!commentText(lines[i])) {
            out << lines[i++];
            continue;
        }
        const int first = i;
        const QString indent = lines[i].left(lines[i].indexOf(QLatin1Char('\'')));
        QStringList words;
        for (; i < lines.size() && commentText(lines[i]); ++i)
            words << *commentText(lines[i]);
        const QString english = words.join(QLatin1Char(' '));
        const auto found = comments.constFind(english);
        if (found == comments.constEnd())
            fail(file, first + 1, QStringLiteral("no row of script-comments.tsv for the comment \"%1\"").arg(english));
        used.insert(english);
        out << wrapped(indent, found->at(column).trimmed());
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

const QStringList& scriptLanguages()
{
    return tableLanguages();
}

void writeScriptLanguages(const QString& commentsPath, const QString& scriptsDir, const QSet<QString>& scripts)
{
    const QHash<QString, QStringList> comments = readComments(commentsPath);
    QSet<QString> used;
    for (const QString& script : scripts) {
        const QString file = scriptsDir + QLatin1Char('/') + script + QStringLiteral(".bas");
        const QStringList lines = readText(file).split(QLatin1Char('\n'));
        for (int c = 0; c < tableLanguages().size(); ++c)
            writeText(scriptsDir + QStringLiteral("/%1.%2.bas").arg(script, tableLanguages()[c]),
                      translated(file, lines, comments, c, used));
    }
    // A row no script has any longer is a comment changed in English only.
    for (auto it = comments.constBegin(); it != comments.constEnd(); ++it)
        if (!used.contains(it.key()))
            fail(commentsPath, 0, QStringLiteral("no script has the comment \"%1\"").arg(it.key()));
}

}  // namespace templategen
