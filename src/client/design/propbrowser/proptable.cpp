/*
 * Turns tab-separated text into property entries and converts between the values an object stores
 * and the texts a row shows. The table is parsed once, on the first call of builtIn, and rowsFor
 * then hands out copies of the entries whose group bits match. Each list is kept as two parallel
 * vectors, text ids and values, so an index found in one is used in the other. Texts are looked up
 * from their ids at every call and are not kept in the entry.
 */
#include "client/design/propbrowser/proptable.h"

#include "shared/uistrings.h"

#include <QtCore/QFile>

namespace qel::design {

namespace {
constexpr int kYesText = 2;
constexpr int kNoText = 3;

// Reads "12" as the number 12 and keeps "abc" or an empty text as text, so a given list can mix
// both.
Variant listValue(const QString& text)
{
    bool number = false;
    const int n = text.toInt(&number);
    return number ? Variant(int32_t(n)) : Variant(text);
}
}  // namespace

QString PropEntry::label() const
{
    if (labelId == 0)
        return literal;
    QString text = UIStrings::GetUIString(labelId);
    if (upperFirst && !text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QStringList PropEntry::listTexts() const
{
    QStringList texts;
    for (int id : listIds)
        texts << UIStrings::GetUIString(id);
    return texts;
}

// Values are compared as text, so a stored number 4 finds a list value "4". Objects and arrays
// have no text form here and show as empty.
QString PropEntry::textOf(const Variant& value) const
{
    if (!hasList())
        return value.isObject() || value.isArray() ? QString() : value.toString();
    if (value.isObject() || value.isArray())
        return QString();
    const QString text = value.toString();
    const QStringList texts = listTexts();
    for (std::size_t i = 0; i < listValues.size() && i < std::size_t(texts.size()); ++i)
        if (listValues[i].toString().compare(text, Qt::CaseInsensitive) == 0)
            return texts[int(i)];
    return QString();
}

// Without a list the typed text comes back as a text value, even when it looks like a number. When
// two list texts are equal the first one decides.
Variant PropEntry::valueOf(const QString& text) const
{
    if (!hasList())
        return Variant(text);
    const QStringList texts = listTexts();
    for (int i = 0; i < texts.size() && std::size_t(i) < listValues.size(); ++i)
        if (texts[i].compare(text, Qt::CaseInsensitive) == 0)
            return listValues[std::size_t(i)];
    return Variant(int32_t(0));
}

const PropTable& PropTable::builtIn()
{
    static const PropTable table = [] {
        QFile file(QStringLiteral(":/design/property-table.tsv"));
        // If the resource cannot be opened the table stays empty for the whole run, since the
        // static is set only once.
        return file.open(QIODevice::ReadOnly) ? parse(QString::fromUtf8(file.readAll())) : PropTable();
    }();
    return table;
}

PropTable PropTable::parse(const QString& text)
{
    PropTable table;
    std::vector<int> typeIds;
    std::vector<Variant> typeValues;
    bool header = true;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The line itself is kept untrimmed, because a leading tab stands for an empty first cell;
        // trimming it would shift the columns.
        const QString row = line.trimmed().isEmpty() ? QString() : line;
        if (row.isEmpty() || row.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = row.split(QLatin1Char('\t'));
        for (QString& c : cells)
            c = c.trimmed();
        if (header) {   // the column names
            header = false;
            continue;
        }
        if (cells[0] == QLatin1String("type") && cells.size() >= 3) {
            // Both vectors grow together, which keeps id and value at the same index.
            typeIds.push_back(cells[1].toInt());
            typeValues.push_back(Variant(int32_t(cells[2].toInt())));
            continue;
        }
        if (cells.size() < 4)
            continue;
        PropEntry e;
        e.key = cells[0];
        QString label = cells[1];
        // "=Name" gives the literal Name; "12^" gives text id 12 with its first letter
        // upper-cased.
        if (label.startsWith(QLatin1Char('='))) {
            e.literal = label.mid(1);
        } else {
            e.upperFirst = label.endsWith(QLatin1Char('^'));
            if (e.upperFirst)
                label.chop(1);
            e.labelId = label.toInt();
        }
        e.kind = cells[2].toInt();
        // Groups are bits: "2,8" becomes 10, which rowsFor finds for 2 and for 8.
        for (const QString& g : cells[3].split(QLatin1Char(','), Qt::SkipEmptyParts))
            e.groups |= g.toInt();
        if (e.kind == editkind::YesNo) {
            e.listIds = {kYesText, kNoText};
            e.listValues = {Variant(true), Variant(false)};
        } else if (e.kind == editkind::GivenList && cells.size() >= 5) {
            // "5=1|6=2" gives ids 5, 6 and values 1, 2. Only the first equals sign splits, so a
            // value may hold another.
            for (const QString& pair : cells[4].split(QLatin1Char('|'))) {
                const int eq = pair.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                e.listIds.push_back(pair.left(eq).toInt());
                e.listValues.push_back(listValue(pair.mid(eq + 1)));
            }
        }
        table.m_entries.push_back(std::move(e));
    }
    // Done after the loop because a type line may stand below the entries that need it.
    for (PropEntry& e : table.m_entries)
        if (e.kind == editkind::FieldType) {
            e.listIds = typeIds;
            e.listValues = typeValues;
        }
    return table;
}

std::vector<PropEntry> PropTable::rowsFor(int32_t group) const
{
    std::vector<PropEntry> rows;
    for (const PropEntry& e : m_entries)
        if (e.groups & group)
            rows.push_back(e);
    return rows;
}

}  // namespace qel::design
