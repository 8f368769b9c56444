/*
 * Turns stored database names into captions a user can read. Table and field names go through the
 * connected database's dictionary, then through a built-in name table loaded from a resource, and
 * are split into words when both know nothing; field names also try the system columns and the
 * link rule before that. Paths are captioned level by level with the same field rule. Texts stored
 * in several languages take a separate route, an ordered list of columns in which the first
 * non-empty one wins. The current language is read at each call, so captions follow a language
 * switch.
 */
#include "shared/namecaptions.h"

#include "components/dataserver/server/server.h"
#include "shared/uistrings.h"

#include "platform/error.h"
#include "shared/tabledata.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <map>

namespace qel::captions {

namespace {

// The names of the dictionary every new database starts with (the
// template's QELLanguage rows, carried by the program): name (case-folded)
// -> the captions by language.
const QHash<QString, QHash<int, QString>>& templateNames()
{
    // Built once, on the first call, and kept for the life of the program. It holds the captions
    // of all four languages, so a later language switch needs no reload.
    static const QHash<QString, QHash<int, QString>> names = [] {
        QHash<QString, QHash<int, QString>> out;
        QFile file(QStringLiteral(":/templates/setup/QELLanguage.qeldata"));
        // Without the resource the table stays empty, and names fall through to the later sources.
        if (!file.open(QIODevice::ReadOnly))
            return out;
        try {
            const TableData data =
                TableData::parse(QString::fromUtf8(file.readAll()), QStringLiteral("QELLanguage.qeldata"));
            const int name = data.columnIndex(QStringLiteral("Name"));
            const std::pair<int, int> languages[] = {
                {lang::English, data.columnIndex(QStringLiteral("ENG"))},
                {lang::Estonian, data.columnIndex(QStringLiteral("EST"))},
                {lang::Latvian, data.columnIndex(QStringLiteral("LAT"))},
                {lang::Finnish, data.columnIndex(QStringLiteral("FIN"))},
            };
            for (const TableRow& row : data.rows) {
                // A negative column index or a row too short to hold the name is skipped, as cells
                // must not be read out of range.
                if (name < 0 || name >= row.cells.size())
                    continue;
                // The key is trimmed and case-folded; known() folds its name too but does not trim
                // it, so its callers pass trimmed names. Rows with the same key share one entry,
                // where the first row to supply a language wins, even with an empty caption.
                QHash<int, QString>& captions = out[row.cells[name].trimmed().toCaseFolded()];
                for (const auto& [language, column] : languages)
                    if (column >= 0 && column < row.cells.size() && !captions.contains(language))
                        captions.insert(language, row.cells[column]);
            }
        } catch (const Error&) {
            reportIgnoredError();   // names are shown as words
        }
        return out;
    }();
    return names;
}

// The caption of a name: the database's dictionary, else the template's
// (a database made without it, or older than a name); none where either
// answers the name itself.
QString known(const Dictionary& dictionary, const QString& name)
{
    if (name.isEmpty())
        return QString();
    // An empty dictionary function tests false and is not called, so callers may pass {} to use
    // the built-in table alone.
    QString t = dictionary ? dictionary(name).trimmed() : QString();
    // An answer equal to the name, ignoring case, counts as no answer: "partner" answered by
    // "Partner" still goes to the built-in table.
    if (t.isEmpty() || t.compare(name, Qt::CaseInsensitive) == 0)
        t = templateNames().value(name.toCaseFolded()).value(UIStrings::UILanguage()).trimmed();
    return t.isEmpty() || t.compare(name, Qt::CaseInsensitive) == 0 ? QString() : t;
}

// The program's own captions of the columns every table has.
QString systemColumn(const QString& name)
{
    // The table keeps text ids rather than texts, because it is static and the language may change
    // between calls.
    static const struct {
        const char* name;
        int text;
    } columns[] = {
        {"record_state", text::RecordState},
        {"BookState", text::BookState},
        {"ID", text::Identifier},
        {"Head", text::HeaderPart},
    };
    for (const auto& c : columns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return UIStrings::GetUIString(c.text);
    return QString();
}

// The kind prefix of a table name: the capitals before its first word
// ("GR" of "GRCompanyCat", "VD" of "VDBalanceDoc", "QEL" of "QELUser").
qsizetype prefixLength(const QString& table)
{
    // For "GRCompanyCat" the loop counts G, R and C, and the small "o" shows that C starts a word,
    // so the result is 2. "Partner" has one capital and gives 0.
    qsizetype capitals = 0;
    while (capitals < table.size() && table.at(capitals).isUpper())
        ++capitals;
    // The last capital starts the first word; a name of capitals only has none.
    if (capitals < 2 || capitals >= table.size() || !table.at(capitals).isLower())
        return 0;
    return capitals - 1;
}

}  // namespace

Dictionary dictionaryOf(const std::shared_ptr<ds::QELServ>& server)
{
    if (!server)
        return {};
    // The lambda holds a shared pointer, so the server object lives at least as long as the
    // dictionary. The session is tested at each call because it may end in between.
    return [server](const QString& name) -> QString {
        if (!server->session())
            return QString();
        // A failed read must not reach the window asking for a caption; the empty answer lets
        // known() try the built-in table.
        try {
            return server->TranslateText(name, lang::Identifiers, UIStrings::UILanguage());
        } catch (const Error&) {
            reportIgnoredError();   // shown as words
            return QString();
        }
    };
}

QString readableName(const QString& name)
{
    QStringList words;
    QString word;
    // Empty words are dropped, so doubled, leading or trailing separators leave no blank word.
    const auto flush = [&] {
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('_') || c.isSpace()) {
            flush();
            continue;
        }
        if (c.isUpper() && !word.isEmpty()) {
            const QChar before = word.back();
            const bool afterSmall = before.isLower() || before.isDigit();
            // The last capital of an abbreviation starts the next word ("QELUser").
            const bool endsCapitals = before.isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
            // In "QELUser" the split comes at "U": a capital precedes it and a small letter
            // follows. "E" and "L" have no small letter after them and stay in the word.
            if (afterSmall || endsCapitals)
                flush();
        }
        word += c;
    }
    flush();
    // A name that is empty or made only of separators is returned unchanged; the code below can
    // then count on non-empty words.
    if (words.isEmpty())
        return name;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString& w = words[i];
        // A single capital is not an abbreviation, so "AxisX" becomes "Axis x", while "QEL" keeps
        // its capitals in any place.
        const bool abbreviation = w.size() > 1 && w == w.toUpper() && w.front().isLetter();
        if (i == 0)
            w.front() = w.front().toUpper();
        else if (!abbreviation)
            w = w.toLower();
    }
    return words.join(QLatin1Char(' '));
}

QString tableCaption(const QString& table, const Dictionary& dictionary)
{
    const QString name = table.trimmed();
    if (QString t = known(dictionary, name); !t.isEmpty())
        return t;
    // The prefix is dropped only here; the lookup above needs the full name. "GRCompanyCat" loses
    // two letters and reads "Company cat".
    return readableName(name.mid(prefixLength(name)));
}

QString fieldCaption(const QString& name, const Dictionary& dictionary)
{
    const QString field = name.trimmed();
    if (QString t = known(dictionary, field); !t.isEmpty())
        return t;
    if (QString t = systemColumn(field); !t.isEmpty())
        return t;
    // A reference link's column: the caption of the table it leads to.
    if (field.size() > 3 && field.startsWith(QLatin1String("ID")) && field.at(2).isUpper()
        && prefixLength(field.mid(2)) > 0)
        return tableCaption(field.mid(2), dictionary);
    // Names that merely begin with "ID" also end here: "IDNumber" has no kind prefix after "ID",
    // so it reads "ID number".
    return readableName(field);
}

QString fieldPathCaption(const QString& path, const Dictionary& dictionary)
{
    QString rest = path.trimmed();
    if (rest.isEmpty())
        return QString();
    // The marks of a feature key's kind.
    static const std::pair<QLatin1String, int> marks[] = {{QLatin1String(" (filter)"), text::Filter},
                                                          {QLatin1String(" (memo)"), text::Memo}};
    // The mark is cut off before the path is split, otherwise the last level would be looked up
    // with it. "IDGRCountry.Code (filter)" leaves "IDGRCountry.Code" and the Filter id; 0 means no
    // mark.
    int mark = 0;
    for (const auto& [ending, id] : marks)
        if (rest.endsWith(ending, Qt::CaseInsensitive)) {
            rest = rest.left(rest.size() - ending.size()).trimmed();
            mark = id;
            break;
        }
    QStringList shown;
    // Empty levels are kept by the split, so "A..B" shows an empty caption between two separators.
    for (const QString& level : rest.split(QLatin1Char('.'))) {
        if (level.trimmed() == QLatin1String("*"))
            shown << UIStrings::GetUIString(text::AllFields);
        else
            shown << fieldCaption(level, dictionary);
    }
    QString out = shown.join(QStringLiteral(" > "));
    if (mark != 0)
        out += QStringLiteral(" (") + UIStrings::GetUIString(mark) + QLatin1Char(')');
    return out;
}

QStringList captionColumns(int language, const QString& field)
{
    QStringList columns;
    // Estonian text lives in the bare column, so it gets no suffixed one. Latvian yields three
    // columns, English two and Estonian one.
    const QString code = language == lang::Estonian ? QString() : UIStrings::languageCode(language);
    if (!code.isEmpty())
        columns << field + QLatin1Char('_') + code;
    if (language != lang::Estonian && language != lang::English)
        columns << field + QLatin1Char('_') + UIStrings::languageCode(lang::English);
    // The bare column is always added, and last; textInLanguage() relies on this when it takes the
    // back of the list.
    columns << field;
    return columns;
}

QString textInLanguage(int language, const QString& field, const std::function<QString(const QString& column)>& column)
{
    const QStringList columns = captionColumns(language, field);
    // The last column is left out of the loop because its text is returned even when empty.
    // Columns after the first non-empty one are not asked for.
    for (qsizetype i = 0; i + 1 < columns.size(); ++i)
        if (const QString text = column(columns[i]); !text.isEmpty())
            return text;
    return column(columns.back());
}

QString formCaption(int language, const std::function<QString(const QString& column)>& column)
{
    return textInLanguage(language, QStringLiteral("Name"), column);
}

QString shortcutCaption(int language, const QString& name, const QString& lcNames)
{
    // The captions by language number, as "_<number>=<caption>" lines.
    std::map<int, QString> byLanguage;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& line : lcNames.split(lineBreak, Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        bool ok = false;
        // At least one character must stand between "_" and "=": "_3=Articles" gives 3, while
        // "_=x" is ignored. Only the first "=" divides the line, so a caption may contain others,
        // and a repeated number keeps its last caption.
        const int number = line.startsWith(QLatin1Char('_')) && equals > 1 ? line.mid(1, equals - 1).toInt(&ok) : 0;
        if (ok)
            byLanguage[number] = line.mid(equals + 1).trimmed();
    }
    return formCaption(language, [&](const QString& column) -> QString {
        if (column == QLatin1String("Name"))
            return name;
        // Maps a column name back to its language number by building it just as captionColumns()
        // does. A language absent from this list gets no caption of its own and falls back to
        // English, then to the stored name.
        for (const int l : {lang::English, lang::Latvian, lang::Finnish})
            if (column == QStringLiteral("Name_") + UIStrings::languageCode(l))
                return byLanguage.count(l) ? byLanguage[l] : QString();
        return QString();
    });
}

QString partCaption(const QString& part, const Dictionary& dictionary)
{
    static const std::pair<const char*, int> parts[] = {
        {"Loend", text::ListPart}, {"Päis", text::HeaderPart}, {"Read", text::RowsPart}};
    // The names are decoded as UTF-8 because "Päis" has a letter outside ASCII.
    for (const auto& [name, id] : parts)
        if (part.trimmed().compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return UIStrings::GetUIString(id);
    return tableCaption(part, dictionary);
}

QString withInternalName(const QString& caption, const QString& name)
{
    // The comparison ignores case, so caption "Code" for the name "code" stands alone.
    if (name.isEmpty() || caption.compare(name, Qt::CaseInsensitive) == 0)
        return caption;
    return caption + QStringLiteral(" [") + name + QLatin1Char(']');
}

}  // namespace qel::captions
