/*
 * Turns a markdown list of user-interface texts into a tab-separated translation table with one
 * row per text id. run() parses the document with readDocument() or, for --admin,
 * readAdminDocument(), loads the manual table and the earlier output, and merges them in convert()
 * or convertAdmin(). A text that cannot be parsed does not stop the parsers: its reason travels in
 * the ItemText or in Document::errors until the merge reports it. convertAdmin() folds manual
 * translations into a copy of the document before it calls convert(). The earlier output has to be
 * read before it is replaced, because translations filled in by hand are carried over from it.
 */
#include "textconv/textlist.h"

#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QTextStream>

#include <algorithm>
#include <set>

namespace qel::textconv {

namespace {

// Row::texts is indexed 0 to 5 in the order of languageName(); the code of a column is its index
// plus 3, so Latvian, index 3, has code 6.
constexpr int kLanguages = 6;   // codes 3..8, as in the table format

// What stands between two quoted pieces: closing quote, the joining words,
// opening quote.
const QRegularExpression& joinerPattern()
{
    // A match runs from the closing quote of one piece to just behind the opening quote of the
    // next, so its start ends a piece and its end begins one. parseItemText() relies on both
    // positions.
    static const QRegularExpression re(QStringLiteral(
        "\"\\s+(line break|directly followed by|and|\\(line break\\)|\\(carriage return alone\\))\\s+\""));
    return re;
}

// The joining seen last in a text. None means that no pieces have been joined yet, which decides
// how parseItemText() reads the word "and".
enum class Joiner { None, LineBreak, CarriageReturn, Direct };

ItemText quoted(QString text)
{
    ItemText s;
    s.form = TextForm::Quoted;
    s.text = std::move(text);
    return s;
}

// An unusable text together with its reason. The reason is worded to stand inside a longer
// message, since convert() puts the id and the line before it.
ItemText problem(TextForm form, QString why)
{
    ItemText s;
    s.form = form;
    s.problem = std::move(why);
    return s;
}

// The cells of a markdown table line; "\|" stands for a "|" inside a cell.
QStringList tableCells(QStringView line)
{
    // The outer bars are taken off first, otherwise they would add an empty cell at either end: |
    // 5 | "a" | gives the two cells 5 and "a".
    QStringView body = line.trimmed();
    if (body.startsWith(QLatin1Char('|')))
        body = body.mid(1);
    // A line ending in "\|" ends with a bar that belongs to the last cell, so it is left for the
    // loop to unescape.
    if (body.endsWith(QLatin1Char('|')) && !body.endsWith(QLatin1String("\\|")))
        body.chop(1);
    QStringList cells;
    QString cell;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar ch = body.at(i);
        // Just the pair "\|" is unescaped, and both characters are consumed so that the bar does
        // not split the cell. A backslash before another character is kept as written.
        if (ch == QLatin1Char('\\') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (ch == QLatin1Char('|')) {
            cells << cell.trimmed();
            cell.clear();
        } else {
            cell += ch;
        }
    }
    // The last cell has no bar behind it any more and is added here; even an empty line therefore
    // gives one cell.
    cells << cell.trimmed();
    return cells;
}

// The four names must stand in this order, in any letter case. readDocument() reads rows from no
// table without such a header.
bool isLanguageTableHeader(const QStringList& cells)
{
    static const char* const names[] = {"id", "English", "Estonian", "Latvian"};
    if (cells.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (cells[i].compare(QLatin1String(names[i]), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// True for the line below a markdown header, such as --- or :--: in each cell. An empty cell does
// not match, so a row with blanks is not taken for a separator.
bool isSeparatorRow(const QStringList& cells)
{
    static const QRegularExpression re(QStringLiteral("^:?-+:?$"));
    for (const QString& c : cells)
        if (!re.match(c).hasMatch())
            return false;
    return true;
}

// Joins runs of consecutive ids into ranges: 3, 4, 5, 9 becomes "3-5, 9". The ids must come in
// rising order without repeats, or the runs are not found.
QString describeIds(const std::vector<int>& ids)
{
    QStringList parts;
    for (std::size_t i = 0; i < ids.size();) {
        std::size_t j = i;
        while (j + 1 < ids.size() && ids[j + 1] == ids[j] + 1)
            ++j;
        parts << (i == j ? QString::number(ids[i]) : QStringLiteral("%1-%2").arg(ids[i]).arg(ids[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The index is that of Row::texts, 0 to 5; it is not checked here.
QString languageName(int index)
{
    static const char* const names[kLanguages] = {"English", "Estonian", "Russian", "Latvian", "Lithuanian", "Finnish"};
    return QLatin1String(names[index]);
}

}  // namespace

// Reads one written text: the word empty, words without quotes (Described), or quoted pieces with
// joining words between them. For example "a" line break "b" and "c" gives a, b and c separated by
// CR LF, because "and" repeats the joining before it. Quotes inside a piece need no escape, since
// a piece ends only at joining words or at the last quote of the text.
ItemText parseItemText(QStringView written)
{
    const QStringView s = written.trimmed();
    if (s.isEmpty())
        return problem(TextForm::Malformed, QStringLiteral("no text given"));
    if (s.compare(QLatin1String("empty"), Qt::CaseInsensitive) == 0) {
        ItemText e;
        e.form = TextForm::Empty;
        return e;
    }
    if (!s.startsWith(QLatin1Char('"')))
        return problem(TextForm::Described, QStringLiteral("text described in words, not quoted: %1").arg(s));

    QString text;
    qsizetype pos = 1;   // start of the current piece, after its opening quote
    Joiner last = Joiner::None;
    for (;;) {
        // The next joining words; "and" only continues a joining already begun.
        QRegularExpressionMatch m;
        // The search position moves separately from pos: when an "and" is passed over, the piece
        // still begins at pos and keeps those words as its text.
        qsizetype from = pos;
        for (;;) {
            m = joinerPattern().match(s, from);
            // With no joining before it, "and" is part of the text: "Yes" and "No" stays one text
            // with the inner quotes in it.
            if (!m.hasMatch() || m.capturedView(1) != QLatin1String("and") || last != Joiner::None)
                break;
            // Searching resumes one character behind the rejected closing quote, so the quote that
            // opened the next word can still close a piece: in "a" and "b" line break "c" the
            // first piece becomes a" and "b.
            from = m.capturedStart(0) + 1;
        }
        if (!m.hasMatch()) {
            // The length test catches a text that is a single quote character, which would
            // otherwise count as both the opening and the closing quote. Two quotes with nothing
            // between them pass and give an empty quoted text.
            if (s.size() - 1 < pos || !s.endsWith(QLatin1Char('"')))
                return problem(TextForm::Malformed,
                               QStringLiteral("the text does not end with a closing double quote: %1").arg(s));
            text += s.mid(pos, s.size() - 1 - pos);
            return quoted(text);
        }
        text += s.mid(pos, m.capturedStart(0) - pos);
        const QStringView words = m.capturedView(1);
        // The inner loop lets "and" through only after another joining, so last is never None when
        // it is repeated here.
        Joiner joiner = words == QLatin1String("line break") || words == QLatin1String("(line break)")
                            ? Joiner::LineBreak
                        : words == QLatin1String("(carriage return alone)") ? Joiner::CarriageReturn
                        : words == QLatin1String("and")                     ? last
                                                                            : Joiner::Direct;
        // Direct adds nothing: the two pieces simply follow each other.
        if (joiner == Joiner::LineBreak)
            text += QLatin1String("\r\n");
        else if (joiner == Joiner::CarriageReturn)
            text += QLatin1Char('\r');
        last = joiner;
        // The match has consumed the opening quote of the next piece, so pos is again the first
        // character behind a quote.
        pos = m.capturedEnd(0);
    }
}

// Reads a list line such as - 12: "Save" into id 12 and its text. Another kind of line gives
// nullopt and is no error, as the document also holds prose. A text that cannot be parsed still
// gives an item, with the reason kept in english.
std::optional<ListItem> parseItemLine(QStringView line, int lineNo)
{
    // The bullet must stand in the first column and the colon right behind the digits, so indented
    // bullets are not items.
    static const QRegularExpression re(QStringLiteral("^[-*+] +(\\d+):(.*)$"));
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    ListItem item;
    item.id = m.capturedView(1).toInt(&ok);
    // Digits too large for an int fail here, and the line then counts as prose.
    if (!ok)
        return std::nullopt;
    item.line = lineNo;
    item.english = parseItemText(m.capturedView(2));
    return item;
}

// Goes through the document line by line, collecting list items and the rows of language tables.
// inTable is the one state carried between lines: a matching header sets it, and a line that does
// not start with a bar clears it.
Document readDocument(const QString& markdown)
{
    Document doc;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inTable = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Line numbers in messages count from 1.
        const int lineNo = int(i) + 1;
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool tableLine = line.trimmed().startsWith(QLatin1Char('|'));
        if (!tableLine) {
            // Each table needs its own header; rows of a later table are not read on the strength
            // of an earlier one.
            inTable = false;
            if (std::optional<ListItem> item = parseItemLine(line, lineNo))
                doc.items.push_back(std::move(*item));
            continue;
        }
        const QStringList cells = tableCells(line);
        // Until a header is found, lines with bars are tested and dropped, so tables about other
        // things pass without errors.
        if (!inTable) {
            inTable = isLanguageTableHeader(cells);
            continue;
        }
        if (isSeparatorRow(cells))
            continue;
        // A bar inside a text that is not written as "\|" splits its cell and ends up here, as
        // five cells instead of four.
        if (cells.size() != 4) {
            doc.errors << QStringLiteral("line %1: a row of the language table has %2 cells instead of 4")
                              .arg(lineNo)
                              .arg(cells.size());
            continue;
        }
        TableRow row;
        bool ok = false;
        row.id = cells[0].toInt(&ok);
        if (!ok || row.id < 1) {
            doc.errors << QStringLiteral("line %1: bad id \"%2\" in the language table").arg(lineNo).arg(cells[0]);
            continue;
        }
        row.line = lineNo;
        // Cells that do not parse are kept with their reason; convert() reports them with the id
        // and the language.
        row.english = parseItemText(cells[1]);
        row.estonian = parseItemText(cells[2]);
        row.latvian = parseItemText(cells[3]);
        doc.rows.push_back(std::move(row));
    }
    return doc;
}

// Splits a paragraph such as 5 "Open"; 6 "Close". into items 5 and 6. The separator only looks
// ahead at the next id, so the id stays with its own piece. A bad piece is reported and left out
// while the others are still read; errors may be null.
std::vector<ListItem> parseRowsParagraph(QStringView paragraph, int lineNo, QStringList* errors)
{
    // A ";" before the next "<id> "" ends a row.
    static const QRegularExpression separator(QStringLiteral("\\s*;\\s+(?=\\d+\\s+\")"));
    // A text holding "; " after an inner quote has most likely swallowed a row
    // whose id is missing or mistyped.
    static const QRegularExpression swallowed(QStringLiteral("\";\\s"));
    static const QRegularExpression row(QStringLiteral("^(\\d+)\\s+(.*)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QString body = paragraph.trimmed().toString();
    // The full stop goes but the quote before it stays, because parseItemText() needs the text to
    // end with a quote.
    if (body.endsWith(QLatin1String("\".")))   // the full stop closing the paragraph
        body.chop(1);
    std::vector<ListItem> items;
    for (const QString& piece : body.split(separator)) {
        const QRegularExpressionMatch m = row.match(piece);
        bool ok = false;
        // Id 0 stands for a piece that does not match; ids start at 1, so the test below rejects
        // both cases.
        const int id = m.hasMatch() ? m.capturedView(1).toInt(&ok) : 0;
        if (!ok || id < 1) {
            if (errors)
                *errors << QStringLiteral("line %1: a row without an id: %2").arg(lineNo).arg(piece);
            continue;
        }
        ListItem item;
        item.id = id;
        item.line = lineNo;
        item.english = parseItemText(m.capturedView(2));
        // In 5 "a"; "b"; 7 "c" the first semicolon has no id behind it and does not split. Item 5
        // would then get the text a"; "b, which this test finds.
        if (item.english.form == TextForm::Quoted && swallowed.match(item.english.text).hasMatch()) {
            if (errors)
                *errors << QStringLiteral("line %1: id %2: the text holds a further quoted text; is an id missing? %3")
                               .arg(lineNo)
                               .arg(id)
                               .arg(piece);
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

// Reads one bullet such as - 5 "Open" / "Ava"; 6 "Close" / "Sulge". into a row for each id. An
// Estonian text given in words instead of quotes still makes a row, marked Described, so that
// convertAdmin() can ask for it or take it from the manual file.
std::vector<TableRow> parseTranslationBullet(QStringView bullet, int lineNo, QStringList* errors)
{
    static const QRegularExpression marker(QStringLiteral("^\\s*[-*+]\\s+"));
    // ";", or "and" after a closing quote or remark, before the next "<id> "".
    static const QRegularExpression separator(
        QStringLiteral("(?:\\s*;|(?<=[\")])\\s+and)\\s+(?=\\d+\\s+\")"));
    static const QRegularExpression entry(QStringLiteral("^(\\d+)\\s+(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // The match includes the closing quote of the English text and the opening quote of the
    // Estonian one; the code below gives both back to their texts.
    static const QRegularExpression slash(QStringLiteral("\"\\s*/\\s*\""));
    // Finds a closing remark in round brackets behind the last quote. It may hold no quotes or
    // brackets itself, so brackets inside the quoted text are not cut off.
    static const QRegularExpression remark(QStringLiteral("^(.*\")\\s*\\([^()\"]*\\)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression described(QStringLiteral("\":\\s+"));

    QString body = bullet.toString();
    body.remove(marker);
    body = body.trimmed();
    // The closing mark is dropped only behind a quote or a bracket; behind plain words it stays
    // part of the description. The size test keeps the look at the character before it in range.
    if (body.size() > 1 && (body.endsWith(QLatin1Char(';')) || body.endsWith(QLatin1Char('.')))) {
        const QChar before = body.at(body.size() - 2);
        if (before == QLatin1Char('"') || before == QLatin1Char(')'))
            body.chop(1);
    }

    std::vector<TableRow> rows;
    for (const QString& piece : body.split(separator)) {
        auto fail = [&](const QString& why) {
            if (errors)
                *errors << QStringLiteral("line %1: %2: %3").arg(lineNo).arg(why, piece);
        };
        const QRegularExpressionMatch m = entry.match(piece);
        bool ok = false;
        const int id = m.hasMatch() ? m.capturedView(1).toInt(&ok) : 0;
        if (!ok || id < 1) {
            fail(QStringLiteral("a translated row without an id"));
            continue;
        }
        const QString rest = m.captured(2).trimmed();
        TableRow row;
        row.id = id;
        row.line = lineNo;
        // The bullets give English and Estonian, so Latvian is marked Empty instead of being left
        // without a set form.
        row.latvian.form = TextForm::Empty;
        const QRegularExpressionMatch pair = slash.match(rest);
        const QRegularExpressionMatch words = described.match(rest);
        if (pair.hasMatch()) {
            // In "Open" / "Ava" the match starts at 5 and ends at 10: left(6) is "Open" and mid(9)
            // is "Ava", each with both its quotes.
            row.english = parseItemText(QStringView(rest).left(pair.capturedStart(0) + 1));
            QString estonian = rest.mid(pair.capturedEnd(0) - 1);
            const QRegularExpressionMatch r = remark.match(estonian);
            // A remark would leave the text without a closing quote at its end, and
            // parseItemText() would call it malformed.
            if (r.hasMatch())
                estonian = r.captured(1);
            row.estonian = parseItemText(estonian);
        } else if (rest.startsWith(QLatin1Char('"')) && words.hasMatch()) {
            row.english = parseItemText(QStringView(rest).left(words.capturedStart(0) + 1));
            row.estonian = problem(TextForm::Described, QStringLiteral("text described in words, not quoted: %1")
                                                            .arg(rest.mid(words.capturedEnd(0))));
        } else {
            fail(QStringLiteral("id %1: neither \"<English>\" / \"<Estonian>\" nor \"<English>\": <words>").arg(id));
            continue;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Finds the paragraph of rows in the administration program's document and the translated bullets
// that belong to it. The text is first cut into blocks at blank lines, as rows may run over
// several lines. If no such paragraph exists, the result has no items, and run() reports that.
Document readAdminDocument(const QString& markdown)
{
    // A paragraph of rows has to begin with an id and a quote and, by the next pattern, hold at
    // least two rows separated by a semicolon. Prose that merely quotes one text is thus passed
    // over.
    static const QRegularExpression rowsStart(QStringLiteral("^\\d+\\s+\""));
    static const QRegularExpression rowsSeparator(QStringLiteral("\"\\s*;\\s+\\d+\\s+\""));
    static const QRegularExpression translatedBullet(QStringLiteral("^\\s*[-*+]\\s+\\d+\\s+\""));

    // Blocks of consecutive non-blank lines.
    struct Block {
        // Counted from 1, so adding an index into lines gives the line number in the document.
        int firstLine = 0;
        QStringList lines;
    };
    std::vector<Block> blocks;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    bool inBlock = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            inBlock = false;
            continue;
        }
        // A block starts at the first line with text after a blank one; further lines are added to
        // it until the next blank line.
        if (!inBlock)
            blocks.push_back(Block{int(i) + 1, {}});
        inBlock = true;
        blocks.back().lines << line;
    }

    // A paragraph is the lines of a block up to its first bullet.
    static const QRegularExpression bullet(QStringLiteral("^\\s*[-*+]\\s"));
    // Gives 0 for a block that begins with a bullet and the full number of lines for a block
    // without bullets.
    auto paragraphLength = [](const Block& block) {
        qsizetype n = 0;
        while (n < block.lines.size() && !bullet.match(block.lines[n]).hasMatch())
            ++n;
        return n;
    };

    Document doc;
    std::optional<std::size_t> found;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const qsizetype length = paragraphLength(blocks[b]);
        // Wrapped lines are joined by one space, so a text broken across two lines keeps its words
        // apart.
        const QString joined = blocks[b].lines.mid(0, length).join(QLatin1Char(' '));
        if (!rowsStart.match(joined).hasMatch() || !rowsSeparator.match(joined).hasMatch())
            continue;
        // The first paragraph is used; a later one is an error, since nothing tells which of them
        // the bullets belong to.
        if (found) {
            doc.errors << QStringLiteral("line %1: a second paragraph of rows (the first begins at line %2)")
                              .arg(blocks[b].firstLine)
                              .arg(blocks[*found].firstLine);
            continue;
        }
        found = b;
        doc.items = parseRowsParagraph(joined, blocks[b].firstLine, &doc.errors);
    }
    if (!found)
        return doc;

    // The translated rows: bullets right below the paragraph, or else the
    // bullets of the block that follows it.
    const Block* list = &blocks[*found];
    qsizetype from = paragraphLength(*list);
    // The paragraph fills its block, so the bullets can only be in the next one. Without a next
    // block the document has items but no translations.
    if (from == list->lines.size()) {
        if (*found + 1 >= blocks.size())
            return doc;
        list = &blocks[*found + 1];
        from = 0;
    }
    for (qsizetype i = from; i < list->lines.size(); ++i) {
        // Lines that do not begin as a bullet with an id and a quote are taken for prose and
        // skipped.
        if (!translatedBullet.match(list->lines[i]).hasMatch())
            continue;
        std::vector<TableRow> rows = parseTranslationBullet(list->lines[i], list->firstLine + int(i), &doc.errors);
        for (TableRow& r : rows)
            doc.rows.push_back(std::move(r));
    }
    return doc;
}

// Adds the rows of a table to rows by id. Rows read before an error are stored as well, so a
// caller has to check the result before using the map; run() stops on false.
bool readTable(const QByteArray& data, RowMap* rows, QString* error)
{
    std::vector<TextTable::Row> read;
    const bool ok = TextTable::readRows(data, &read, error);
    for (const TextTable::Row& r : read) {
        Row row;
        row.id = r.id;
        for (int i = 0; i < 6; ++i)
            row.texts[i] = r.texts[i];
        (*rows)[row.id] = row;
    }
    return ok;
}

QByteArray writeTable(const RowMap& rows)
{
    // en, et, lv, fi always; ru and lt only when some row has a text for them.
    std::vector<int> columns = {0, 1, 3, 5};
    // The break leaves the loop over the rows after the first text found, so a column is added
    // once at most. Russian and Lithuanian come behind Finnish in the file.
    for (int extra : {2, 4})
        for (const auto& [id, row] : rows)
            if (!row.texts[extra].isEmpty()) {
                columns.push_back(extra);
                break;
            }

    QString out;
    out += QLatin1String(
        "# Generated by qel_textconv from the text list; edit translations here.\n"
        "# Converting again replaces the English texts and keeps the translations.\n"
        "# One row per id, cells separated by tabs; \\t \\n \\r \\\\ stand for tab, line feed,\n"
        "# carriage return and backslash. An empty cell shows the English text.\n");
    out += QLatin1String("id");
    // Columns are named from the language code, which is the index plus 3: index 0 is code 3.
    for (int c : columns)
        out += QLatin1Char('\t') + TextTable::columnOfLanguage(c + 3);
    out += QLatin1Char('\n');
    for (const auto& [id, row] : rows) {
        out += QString::number(id);
        // Texts may hold the CR LF that parseItemText() puts in, and an unescaped line break or
        // tab would break the row apart.
        for (int c : columns)
            out += QLatin1Char('\t') + TextTable::escape(row.texts[c]);
        out += QLatin1Char('\n');
    }
    return out.toUtf8();
}

// Builds the rows in a fixed order of precedence. The list gives the English text, or the manual
// file the whole row when the list's text is unusable; then filled cells of the language tables
// are set; last, the earlier output fills what is still empty. Problems are collected instead of
// ending the run, so one pass reports as many as it can.
Result convert(const Document& document, const RowMap& manual, const RowMap& previous)
{
    Result r;
    // Points into document.items, which stays unchanged during the call. With a repeated id the
    // first item is kept and the second one reported.
    std::map<int, const ListItem*> items;
    for (const ListItem& item : document.items) {
        auto [it, inserted] = items.emplace(item.id, &item);
        if (!inserted)
            r.errors << QStringLiteral("id %1: listed twice (lines %2 and %3)")
                            .arg(item.id)
                            .arg(it->second->line)
                            .arg(item.line);
    }
    r.errors << document.errors;

    // English from the list; rows of unconvertible items from the manual file.
    std::set<int> fromManual;
    for (const auto& [id, item] : items) {
        if (item->english.converted()) {
            Row row;
            row.id = id;
            row.en() = item->english.text;
            r.rows[id] = row;
            continue;
        }
        auto m = manual.find(id);
        if (m == manual.end()) {
            r.errors << QStringLiteral("id %1 (line %2): %3; give its row in the manual file")
                            .arg(id)
                            .arg(item->line)
                            .arg(item->english.problem);
            continue;
        }
        // The whole manual row is taken, its translations included; table texts may still replace
        // those below.
        r.rows[id] = m->second;
        fromManual.insert(id);
        r.notes << QStringLiteral("id %1: %2; row taken from the manual file").arg(id).arg(item->english.problem);
    }
    for (const auto& [id, row] : manual)
        if (!fromManual.count(id))
            r.notes << QStringLiteral("id %1: manual row ignored, the list %2")
                           .arg(id)
                           .arg(items.count(id) ? QStringLiteral("quotes its text") : QStringLiteral("has no such id"));

    // Estonian and Latvian from the language tables.
    std::set<int> fromTable;
    for (const TableRow& t : document.rows) {
        // The two arrays run in parallel: cell c belongs to language[c], so the third cell is
        // Latvian, index 3.
        const ItemText* cells[] = {&t.english, &t.estonian, &t.latvian};
        const int language[] = {0, 1, 3};
        bool good = true;
        for (int c = 0; c < 3; ++c)
            if (!cells[c]->converted()) {
                r.errors << QStringLiteral("id %1 (line %2): %3 text of the language table: %4")
                                .arg(t.id)
                                .arg(t.line)
                                .arg(languageName(language[c]), cells[c]->problem);
                // The loop goes on after a bad cell so that each bad cell of the row is reported;
                // the row is then skipped as a whole.
                good = false;
            }
        if (!good)
            continue;
        auto item = items.find(t.id);
        if (item == items.end()) {
            r.errors
                << QStringLiteral("id %1 (line %2): in the language table but not in the list").arg(t.id).arg(t.line);
            continue;
        }
        // An id is noted only once its row has passed the checks above, so a row with a bad cell
        // does not make a later good one count as a repeat.
        if (!fromTable.insert(t.id).second) {
            r.errors << QStringLiteral("id %1 (line %2): in the language table twice").arg(t.id).arg(t.line);
            continue;
        }
        auto row = r.rows.find(t.id);
        if (row == r.rows.end())
            continue;   // its item failed; already reported
        // A differing English text suggests that the translation belongs to another wording. Items
        // taken from the manual file are not compared, because the list gives no English text for
        // them.
        if (item->second->english.converted() && t.english.text != row->second.en()) {
            r.errors << QStringLiteral(
                            "id %1: the English text of the language table (line %2) differs from the list (line %3)")
                            .arg(t.id)
                            .arg(t.line)
                            .arg(item->second->line);
            continue;
        }
        // An empty cell means no translation here and must not erase one that came with a manual
        // row.
        if (!t.estonian.text.isEmpty())
            row->second.et() = t.estonian.text;
        if (!t.latvian.text.isEmpty())
            row->second.lv() = t.latvian.text;
    }

    // Translations filled in by hand in an earlier output.
    int kept = 0;
    for (auto& [id, row] : r.rows) {
        auto old = previous.find(id);
        if (old == previous.end())
            continue;
        bool translated = false;
        // Starts at 1, because English is taken anew on each run and never from the earlier
        // output.
        for (int c = 1; c < kLanguages; ++c) {
            const QString& before = old->second.texts[c];
            if (before.isEmpty())
                continue;
            // If the new Estonian cell is empty and the old one holds "Ava", "Ava" is kept and
            // counted; if both are filled and differ, the new text stays and a note tells of it.
            if (row.texts[c].isEmpty()) {
                row.texts[c] = before;
                translated = true;
                ++kept;
            } else if (row.texts[c] != before) {
                r.notes << QStringLiteral("id %1: the %2 text of the existing output was replaced by the document's")
                               .arg(id)
                               .arg(languageName(c));
            }
        }
        // Only carried-over translations can be out of date in this way, so the note depends on at
        // least one having been kept.
        if (translated && old->second.en() != row.en())
            r.notes << QStringLiteral("id %1: the English text changed; check its translations").arg(id);
    }
    if (kept)
        r.notes << QStringLiteral("%1 translated texts kept from the existing output").arg(kept);
    for (const auto& [id, old] : previous) {
        if (r.rows.count(id))
            continue;
        for (int c = 1; c < kLanguages; ++c)
            if (!old.texts[c].isEmpty()) {
                r.notes << QStringLiteral("id %1: no longer in the list; its translations are dropped").arg(id);
                break;
            }
    }
    return r;
}

// Prepares a copy of the document for convert(). For items whose text is quoted, the manual file
// supplies single translations instead of whole rows, and these are written into the table rows as
// if the document had given them. Finnish has no cell in a TableRow and is set after convert()
// returns.
Result convertAdmin(const Document& document, const RowMap& manual, const RowMap& previous)
{
    Document doc = document;
    QStringList errors;
    QStringList notes;

    std::map<int, const ListItem*> items;
    for (const ListItem& item : doc.items) {
        if (item.id > AdminLastId)
            errors << QStringLiteral("id %1 (line %2): beyond the last id %3")
                          .arg(item.id)
                          .arg(item.line)
                          .arg(AdminLastId);
        // A repeated id keeps its first item here; convert() sees both in doc.items and reports
        // the repeat.
        items.emplace(item.id, &item);
    }

    // Manual rows of quoted items give translations; the others go to convert(),
    // which takes their whole row or reports them.
    RowMap wholeRows;
    std::map<int, QString> finnish;
    for (const auto& [id, given] : manual) {
        auto item = items.find(id);
        if (item == items.end() || !item->second->english.converted()) {
            wholeRows[id] = given;
            continue;
        }
        const ListItem& listed = *item->second;
        // A manual row may leave its English cell empty. If it is filled it must equal the list's
        // text, or the translations might belong to a different wording.
        if (!given.en().isEmpty() && given.en() != listed.english.text) {
            errors << QStringLiteral("id %1: the English text of the manual file differs from the list (line %2)")
                          .arg(id)
                          .arg(listed.line);
            continue;
        }
        // The capture id = id makes an ordinary copy, since a lambda cannot capture a structured
        // binding directly before C++20.
        auto t = std::find_if(doc.rows.begin(), doc.rows.end(), [id = id](const TableRow& r) { return r.id == id; });
        if (t == doc.rows.end()) {
            TableRow added;
            added.id = id;
            added.line = listed.line;
            // With the list's own English text the new row passes the comparison in convert().
            added.english = listed.english;
            added.estonian.form = TextForm::Empty;
            added.latvian.form = TextForm::Empty;
            doc.rows.push_back(added);
            // push_back may move the rows in memory, so the iterator is taken anew, before
            // pointers into the row are formed.
            t = doc.rows.end() - 1;
        }
        const std::pair<ItemText*, int> cells[] = {{&t->estonian, 1}, {&t->latvian, 3}};
        for (const auto& [cell, language] : cells) {
            const QString& text = given.texts[language];
            if (text.isEmpty())
                continue;
            // A text from the document is not overwritten: the same text in the manual file passes
            // silently, a different one is an error.
            if (cell->converted() && !cell->text.isEmpty()) {
                if (cell->text != text)
                    errors << QStringLiteral("id %1: the %2 text of the manual file differs from the document's")
                                  .arg(id)
                                  .arg(languageName(language));
                continue;
            }
            *cell = quoted(text);
            notes << QStringLiteral("id %1: %2 text taken from the manual file").arg(id).arg(languageName(language));
        }
        if (!given.texts[5].isEmpty())
            finnish[id] = given.texts[5];
    }

    // Translations described in words that no manual row gives.
    for (auto t = doc.rows.begin(); t != doc.rows.end();) {
        // Runs after the manual texts are in place, so a described cell they have filled is Quoted
        // by now and no longer counts.
        bool described = false;
        const std::pair<const ItemText*, int> cells[] = {{&t->english, 0}, {&t->estonian, 1}, {&t->latvian, 3}};
        for (const auto& [cell, language] : cells)
            if (cell->form == TextForm::Described) {
                errors << QStringLiteral(
                              "id %1 (line %2): %3 text of the translated rows: %4; give it in the manual file")
                              .arg(t->id)
                              .arg(t->line)
                              .arg(languageName(language), cell->problem);
                described = true;
            }
        // The reported row is removed so that convert() does not report the same cell again.
        // erase() returns the next row, hence no step forward in that case.
        t = described ? doc.rows.erase(t) : t + 1;
    }

    Result r = convert(doc, wholeRows, previous);
    // Messages from the preparation come before those of convert().
    r.errors = errors + r.errors;
    r.notes = notes + r.notes;
    for (const auto& [id, text] : finnish) {
        auto row = r.rows.find(id);
        // An item that failed has no row, and its error is already in the result.
        if (row == r.rows.end())
            continue;
        // convert() may have filled this cell from the earlier output; the manual text wins, and
        // the note is given only if the two differ.
        if (!row->second.texts[5].isEmpty() && row->second.texts[5] != text)
            r.notes << QStringLiteral(
                           "id %1: the Finnish text of the existing output was replaced by the manual file's")
                           .arg(id);
        row->second.texts[5] = text;
    }
    return r;
}

// Runs the whole conversion and returns the exit code: 0 when the table was written, 1 when
// reading, converting or writing failed, 2 for wrong arguments.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList positional;
    QString manualPath;
    bool admin = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // As the last argument, --manual has no path behind it; it then falls through to the
        // unknown options and brings up the usage message.
        if (a == QLatin1String("--manual") && i + 1 < arguments.size())
            manualPath = arguments[++i];
        else if (a == QLatin1String("--admin"))
            admin = true;
        else if (a.startsWith(QLatin1String("--")))
            positional << QString();   // unknown option: forces the usage message
        else
            positional << a;
    }
    if (positional.size() != 2 || positional.contains(QString())) {
        err << "usage: qel_textconv [--admin] <input.md> <output.tsv> [--manual <manual.tsv>]\n";
        return 2;
    }
    const QString inputPath = positional[0];
    const QString outputPath = positional[1];

    auto readFile = [&err](const QString& path, QByteArray* data) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            err << "cannot read " << path << ": " << f.errorString() << '\n';
            return false;
        }
        *data = f.readAll();
        return true;
    };

    QByteArray input;
    if (!readFile(inputPath, &input))
        return 1;
    const Document doc = admin ? readAdminDocument(QString::fromUtf8(input)) : readDocument(QString::fromUtf8(input));
    if (doc.items.empty()) {
        err << inputPath
            << (admin ? ": no paragraph of rows \"<id> \"<text>\"; ...\" found\n"
                      : ": no items \"- <id>: <text>\" found\n");
        return 1;
    }

    RowMap manual;
    if (!manualPath.isEmpty()) {
        QByteArray data;
        QString error;
        if (!readFile(manualPath, &data))
            return 1;
        if (!readTable(data, &manual, &error)) {
            err << manualPath << ": " << error << '\n';
            return 1;
        }
    }

    RowMap previous;
    // A missing output file is a first run: previous stays empty and no translations are carried
    // over.
    if (QFileInfo::exists(outputPath)) {
        QByteArray data;
        QString error;
        if (!readFile(outputPath, &data))
            return 1;
        // An empty file is a fresh output; anything else must read cleanly,
        // or hand-made translations could be lost.
        if (!data.trimmed().isEmpty() && !readTable(data, &previous, &error)) {
            err << outputPath << ": " << error << "; fix the existing output or remove it\n";
            return 1;
        }
    }

    const Result result = admin ? convertAdmin(doc, manual, previous) : convert(doc, manual, previous);
    // Notes go to the standard output and errors to the error stream, and both are printed before
    // the decision to write, so a failed run explains itself in full.
    for (const QString& note : result.notes)
        out << note << '\n';
    for (const QString& e : result.errors)
        err << "error: " << e << '\n';
    if (!result.ok()) {
        err << "nothing written\n";
        return 1;
    }

    // QSaveFile writes to a temporary file and replaces the target on commit(), so after a failed
    // write the earlier output and its hand-made translations are still there. The conditions must
    // stay in this order: open, write, commit.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(writeTable(result.rows)) < 0 || !file.commit()) {
        err << "cannot write " << outputPath << ": " << file.errorString() << '\n';
        return 1;
    }

    std::vector<int> gaps;
    // begin() and rbegin() need at least one row. The document has items at this point, and
    // convert() turns each of them into a row or an error.
    const int first = result.rows.begin()->first;
    const int last = result.rows.rbegin()->first;
    // Ids are tried in rising order, as describeIds() needs them: rows 1, 2 and 5 give the gaps 3
    // and 4, printed as "3-4".
    for (int id = first; id <= last; ++id)
        if (!result.rows.count(id))
            gaps.push_back(id);
    out << result.rows.size() << " rows written to " << outputPath << " (ids " << first << " to " << last << ")\n";
    if (!gaps.empty())
        out << "ids without a row: " << describeIds(gaps) << '\n';
    return 0;
}

}  // namespace qel::textconv
