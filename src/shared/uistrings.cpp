/*
 * Reads tab-separated text files into tables indexed by id and answers lookups from two of them,
 * one for the client and one for administration, each with its own language and load flag. A file
 * passes through textLines, readRows and addRow; a lookup checks the id range, takes the cell of
 * the current language or else the English one, and fills in the arguments. InitUIStrings must
 * have run, or setTable have supplied rows, before lookups find the built-in texts; until then
 * they come back empty and textOr gives its caller's English.
 */
#include "shared/uistrings.h"

#include "shared/languagenotice.h"
#include "shared/textutil.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>

#include <algorithm>

#include <atomic>

namespace qel {

namespace {

constexpr int kLanguages = 6;   // codes 3..8

struct Column {
    const char* name;
    int language;
};
// Read in both directions, by languageOfColumn and columnOfLanguage, so a name and a code may each
// occur only once.
constexpr Column kColumns[] = {
    {"en", lang::English}, {"et", lang::Estonian}, {"ru", lang::Russian},
    {"lv", lang::Latvian}, {"lt", lang::Lithuanian}, {"fi", lang::Finnish},
};

int g_language = lang::Estonian;

TextTable& clientTable()
{
    // The limit covers the gap between the two id ranges as well: a row 900 can be stored, but
    // clientId keeps GetUIString from returning it.
    static TextTable t(UIStrings::ExtraLastId);
    return t;
}

bool clientId(int id)
{
    return (id >= UIStrings::FirstId && id <= UIStrings::LastId)
        || (id >= UIStrings::ExtraFirstId && id <= UIStrings::ExtraLastId);
}

// Tells whether the client table counts as filled; setTable sets it anew from the table it is
// given.
bool g_initialised = false;

int g_adminLanguage = lang::Estonian;
bool g_adminInitialised = false;

TextTable& adminTable()
{
    static TextTable t(AdminUIStrings::ExtraLastId);
    return t;
}

bool adminId(int id)
{
    return (id >= AdminUIStrings::FirstId && id <= AdminUIStrings::LastId)
        || (id >= AdminUIStrings::ExtraFirstId && id <= AdminUIStrings::ExtraLastId);
}

// Loads the built-in files of one table; a file that cannot be read is
// reported and the others still load.
void loadBuiltIn(TextTable& table, std::initializer_list<const char*> files)
{
    // Order matters: readRows looks for repeated ids within one file only, so a row in a later
    // file replaces the row of the same id from an earlier one.
    for (const char* file : files) {
        QString error;
        // A malformed file still leaves the rows above its bad line in the table.
        if (!table.loadFile(QString::fromLatin1(file), &error))
            qWarning("Texts %s could not be read: %s", file, qPrintable(error));
    }
}

}  // namespace

int TextTable::languageOfColumn(const QString& name)
{
    for (const Column& c : kColumns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return c.language;
    // Zero can mean "unknown" because the language codes in the table start at 3.
    return 0;
}

QString TextTable::columnOfLanguage(int language)
{
    for (const Column& c : kColumns)
        if (c.language == language)
            return QLatin1String(c.name);
    return QString();
}

QString TextTable::escape(const QString& text)
{
    return text::EscapeTabs(text);
}

QString TextTable::unescape(const QString& field, bool* ok)
{
    return text::UnescapeTabs(field, QString(), ok);
}

void TextTable::addRow(const Row& row)
{
    // Ids out of range are dropped silently; a limit of 0 means no upper bound.
    if (row.id < 1 || (m_maxId > 0 && row.id > m_maxId))
        return;
    // Both vectors must keep the same length, since hasRow checks only m_filled before cell
    // indexes m_rows. Storing id 5 in an empty table makes both 6 long, with slots 0 to 4
    // unfilled.
    if (std::size_t(row.id) >= m_rows.size()) {
        m_rows.resize(std::size_t(row.id) + 1);
        m_filled.resize(std::size_t(row.id) + 1, false);
    }
    Row stored = row;
    const QString& english = row.texts[0];
    // Index i is language code i + 3, so i = 2 (Russian) and i = 4 (Lithuanian) keep their empty
    // cells here. GetUIString still gives English for them, while cell and rows show the gap.
    for (int i = 1; i < kLanguages; ++i)
        if (stored.texts[i].isEmpty() && i + 3 != lang::Russian && i + 3 != lang::Lithuanian)
            stored.texts[i] = english;
    m_rows[std::size_t(row.id)] = stored;
    m_filled[std::size_t(row.id)] = true;
}

// Russian and Lithuanian have no parameter and are stored empty; adding an id that exists replaces
// its whole row, including those two.
void TextTable::add(int id, const QString& english, const QString& estonian, const QString& latvian,
                    const QString& finnish)
{
    Row r;
    r.id = id;
    r.texts[lang::English - 3] = english;
    r.texts[lang::Estonian - 3] = estonian;
    r.texts[lang::Latvian - 3] = latvian;
    r.texts[lang::Finnish - 3] = finnish;
    addRow(r);
}

bool TextTable::hasRow(int id) const
{
    // The sign test comes first because a negative id cast to size_t would become a huge index.
    return id > 0 && std::size_t(id) < m_filled.size() && m_filled[std::size_t(id)];
}

QString TextTable::cell(int language, int id) const
{
    if (language < 3 || language > 8 || !hasRow(id))
        return QString();
    return m_rows[std::size_t(id)].texts[language - 3];
}

std::vector<TextTable::Row> TextTable::rows() const
{
    std::vector<Row> out;
    for (std::size_t i = 1; i < m_rows.size(); ++i)
        if (m_filled[i])
            out.push_back(m_rows[i]);
    return out;
}

TextLines textLines(const QByteArray& data)
{
    TextLines out;
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))   // byte order mark left by an editor
        text.remove(0, 1);
    for (QString line : text.split(QLatin1Char('\n'))) {
        ++out.count;
        // Must precede the empty test, or a blank line ending in CR LF would pass as a row with
        // one cell.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        out.lines.push_back({out.count, line.split(QLatin1Char('\t'))});
    }
    return out;
}

bool TextTable::readRows(const QByteArray& data, std::vector<Row>* rows, QString* error, int maxId)
{
    // Returns false itself, so each check can report and leave in one statement; the error pointer
    // may be null.
    auto fail = [error](int line, const QString& what) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return false;
    };
    const TextLines file = textLines(data);
    std::vector<int> columns;   // language of each text column
    std::vector<bool> seen;
    for (const TextLine& line : file.lines) {
        const int lineNo = line.number;
        const QStringList& fields = line.cells;
        // An empty column list means the header is still awaited; the first line with cells must
        // supply it, and its order decides where later cells go.
        if (columns.empty()) {
            if (fields.value(0) != QLatin1String("id"))
                return fail(lineNo, QStringLiteral("header must begin with \"id\""));
            for (qsizetype i = 1; i < fields.size(); ++i) {
                const int language = languageOfColumn(fields[i]);
                if (!language)
                    return fail(lineNo, QStringLiteral("unknown language column \"%1\"").arg(fields[i]));
                if (std::find(columns.begin(), columns.end(), language) != columns.end())
                    return fail(lineNo, QStringLiteral("language column \"%1\" given twice").arg(fields[i]));
                columns.push_back(language);
            }
            if (columns.empty())
                return fail(lineNo, QStringLiteral("header names no language column"));
            continue;
        }
        // Empty cells still need their tabs. Under the header id, en, et a row needs 3 fields:
        // "7\tOpen\t" passes with an empty Estonian text, "7\tOpen" fails.
        if (fields.size() != qsizetype(columns.size()) + 1)
            return fail(lineNo, QStringLiteral("%1 fields instead of %2").arg(fields.size()).arg(columns.size() + 1));
        bool ok = false;
        Row row;
        row.id = fields[0].toInt(&ok);
        if (!ok || row.id < 1 || (maxId > 0 && row.id > maxId))
            return fail(lineNo, QStringLiteral("bad id \"%1\"").arg(fields[0]));
        if (std::size_t(row.id) < seen.size() && seen[std::size_t(row.id)])
            return fail(lineNo, QStringLiteral("id %1 given twice").arg(row.id));
        if (std::size_t(row.id) >= seen.size())
            seen.resize(std::size_t(row.id) + 1, false);
        seen[std::size_t(row.id)] = true;
        // With the header id, et, en, c = 0 is Estonian (4), so field 1 goes to texts[1]. Errors
        // name column c + 2, because the id is column 1 and people count from 1.
        for (std::size_t c = 0; c < columns.size(); ++c) {
            bool good = true;
            row.texts[columns[c] - 3] = unescape(fields[qsizetype(c) + 1], &good);
            if (!good)
                return fail(lineNo, QStringLiteral("bad escape in column %1").arg(c + 2));
        }
        // Reached only when every cell was good, so a failing line adds no partial row.
        rows->push_back(std::move(row));
    }
    if (columns.empty())
        return fail(file.count, QStringLiteral("no header"));
    return true;
}

bool TextTable::parse(const QByteArray& data, QString* error)
{
    // Rows are added even when reading failed, and each then gets the English fallback of addRow,
    // which readRows leaves out.
    std::vector<Row> rows;
    const bool ok = readRows(data, &rows, error, m_maxId);
    for (const Row& row : rows)
        addRow(row);
    return ok;
}

bool TextTable::loadFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return parse(f.readAll(), error);
}

void UIStrings::InitUIStrings()
{
    if (g_initialised)
        return;
    // Set before loading, so a failed load is not tried again by a later call.
    g_initialised = true;
    loadBuiltIn(clientTable(), {":/texts/client-texts.tsv", ":/texts/client-extra-texts.tsv"});
}

QString UIStrings::textOr(int id, const QString& english)
{
    // The fallback also applies when the row exists but both the current language and English are
    // empty.
    const QString text = GetUIString(id);
    return text.isEmpty() ? english : text;
}

void UIStrings::setTable(const TextTable& table)
{
    // A table without rows is no table yet: InitUIStrings still fills it.
    g_initialised = !table.rows().empty();
    // The assignment takes over the given table's id limit along with its rows, so later
    // AddUIString calls follow that limit.
    clientTable() = table;
}

const TextTable& UIStrings::table()
{
    return clientTable();
}

void UIStrings::AddUIString(int id, const QString& english, const QString& estonian, const QString& latvian,
                            const QString& finnish)
{
    clientTable().add(id, english, estonian, latvian, finnish);
}

int UIStrings::UILanguage()
{
    return g_language;
}

void UIStrings::setUILanguage(int language)
{
    if (language == g_language)
        return;
    // Stored before the announcement, so a follower that asks UILanguage meanwhile gets the new
    // language.
    g_language = language;
    LanguageNotice::instance().announce(language);
}

// The first match wins: {"de-DE", "fi", "en"} skips German and gives Finnish (8). Russian and
// Lithuanian locales are passed over as well, so {"ru-RU"} alone gives English.
int UIStrings::languageOfLocales(const QStringList& uiLanguages)
{
    for (const QString& name : uiLanguages) {
        switch (QLocale(name).language()) {
        case QLocale::English: return lang::English;
        case QLocale::Estonian: return lang::Estonian;
        case QLocale::Latvian: return lang::Latvian;
        case QLocale::Finnish: return lang::Finnish;
        default: break;
        }
    }
    return lang::English;
}

int UIStrings::startLanguage(const QString& stored, int systemLanguage)
{
    bool ok = false;
    const int language = stored.toInt(&ok);
    // Empty text, a non-number, zero and negatives all give systemLanguage. There is no upper
    // bound here; GetUIString answers a code outside 3..8 in English.
    return ok && language > 0 ? language : systemLanguage;
}

int UIStrings::systemLanguage()
{
    return languageOfLocales(QLocale::system().uiLanguages());
}

QString UIStrings::languageCode(int language)
{
    switch (language) {
    case lang::English: return QStringLiteral("ENG");
    case lang::Estonian: return QStringLiteral("EST");
    case lang::Russian: return QStringLiteral("RUS");
    case lang::Latvian: return QStringLiteral("LAT");
    case lang::Lithuanian: return QStringLiteral("LIT");
    case lang::Finnish: return QStringLiteral("FIN");
    default: return QString();
    }
}

QString UIStrings::substitute(QString text, const QStringList& args)
{
    // Counting down keeps "%1" from matching the start of "%10": with ten arguments "%10" is
    // replaced first, whereas counting up would leave the first argument followed by "0".
    for (qsizetype i = args.size() - 1; i >= 0; --i)
        text.replace(QLatin1Char('%') + QString::number(i + 1), args[i], Qt::CaseInsensitive);
    return text;
}

QString UIStrings::GetUIString(int id, const QStringList& args)
{
    try {
        // Must come before the range check, which would turn id 0 away.
        if (id == 0)
            return languageCode(g_language);
        if (!clientId(id))
            return QString();
        const TextTable& t = clientTable();
        QString text;
        if (g_language >= 3 && g_language <= 8)
            text = t.cell(g_language, id);
        if (text.isEmpty())
            text = t.cell(lang::English, id);
        // Without arguments a "%1" in the text stays as it stands.
        if (!args.isEmpty())
            text = substitute(text, args);
        return text;
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

QString UIStrings::GetUIString(int id)
{
    return GetUIString(id, QStringList());
}

QString UIStrings::GetUIString(int id, std::initializer_list<Variant> args)
{
    QStringList texts;
    // Conversion needs its own guard because it runs before the lookup's; one argument that fails
    // to convert makes the whole text empty.
    try {
        for (const Variant& v : args)
            texts << v.toText();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
    return GetUIString(id, texts);
}

// ---------------------------------------------------------------- administration table

void AdminUIStrings::InitUIStrings()
{
    if (g_adminInitialised)
        return;
    g_adminInitialised = true;
    loadBuiltIn(adminTable(), {":/texts/admin-texts.tsv", ":/texts/admin-extra-texts.tsv"});
}

void AdminUIStrings::setTable(const TextTable& table)
{
    g_adminInitialised = !table.rows().empty();
    adminTable() = table;
}

const TextTable& AdminUIStrings::table()
{
    return adminTable();
}

int AdminUIStrings::UILanguage()
{
    return g_adminLanguage;
}

void AdminUIStrings::setUILanguage(int language)
{
    // Unlike the client's setter, this one announces nothing; the new language shows at the next
    // lookup.
    g_adminLanguage = language;
}

// Searches only the original text, so a "%s" inside an argument is not filled again. "%s-%s" with
// x, y, z gives "x-yz", the surplus z going to the end; with x alone it gives "x-".
QString AdminUIStrings::fill(const QString& text, const QStringList& args)
{
    if (args.isEmpty())
        return text;
    QString out;
    qsizetype from = 0;
    qsizetype used = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        out += QStringView(text).mid(from, at - from);
        if (used < args.size())
            out += args[used];
        // Counts placeholders even after the arguments run out, which also keeps the closing loop
        // from appending any argument twice.
        ++used;
        from = at + 2;
    }
    out += QStringView(text).mid(from);
    for (; used < args.size(); ++used)
        out += args[used];
    return out;
}

QString AdminUIStrings::GetUIString(int id, const QStringList& args)
{
    try {
        // Id 0 has no special meaning here, unlike in the client's lookup, and gives an empty
        // text.
        if (!adminId(id))
            return QString();
        const TextTable& t = adminTable();
        QString text;
        if (g_adminLanguage >= 3 && g_adminLanguage <= 8)
            text = t.cell(g_adminLanguage, id);
        if (text.isEmpty())
            text = t.cell(lang::English, id);
        return fill(text, args);
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

}  // namespace qel
