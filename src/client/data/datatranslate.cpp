// The session's translation of identifiers, value lists, option
// placeholders and the longest text of a column.
#include "client/data/dataglobals.h"
#include "client/data/datamap.h"

#include "shared/namecaptions.h"
#include "shared/textutil.h"

#include <QtCore/QSet>

namespace qel {

namespace {

// Values of one IN list per statement: long lists are split into several
// statements rather than cut.
constexpr int kTrValuesPerStatement = 500;

ds::CachePtr cacheOfObject(const ObjectPtr& o)
{
    // Gives null both for a null object and for one that is no record cache, so callers need a
    // single test.
    return std::dynamic_pointer_cast<ds::QELObjCache>(o);
}

bool isTextFieldType(int daoType)
{
    return daoType == 18 || daoType == 10;
}

// The values of a list where ",," stands for a comma inside a value.
QStringList splitListValues(const QString& list)
{
    // "A,,B,C" gives the two values "A,B" and "C". The last value is added after the loop, so a
    // trailing comma yields an empty value and an empty list yields one empty value.
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (c == QLatin1Char(',')) {
            if (i + 1 < list.size() && list[i + 1] == QLatin1Char(',')) {
                current += c;
                ++i;
                continue;
            }
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

}  // namespace

QString QELDataGlobals::Translate(const QString& text, int fromLanguage, int toLanguage)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.Translate"));
    p.setErrorAction(action::Quiet);
    return p.run(text, [&] {
        if (!m_server || !m_server->session())
            return text;
        return translateIdentifier(*m_server, text, fromLanguage, toLanguage);
    });
}

QString pathCaption(const DataGlobalsPtr& session, const QString& path)
{
    return captions::fieldPathCaption(path, captions::dictionaryOf(session ? session->Server() : nullptr));
}

QString tableCaption(const DataGlobalsPtr& session, const QString& table)
{
    return captions::tableCaption(table, captions::dictionaryOf(session ? session->Server() : nullptr));
}

// Looks the values up in srcField of the type's table and returns the matching tgtField values as
// a comma list. The order is that of the rows found, not of the input, and values without a match
// simply drop out.
QString QELDataGlobals::TranslateList(const QString& csvList, const QString& objectType, const QString& srcField,
                                      const QString& tgtField, const QString& linkFilter)
{
    if (!m_server || csvList.trimmed().isEmpty())
        return csvList;
    Proc p(m_bug, QStringLiteral("QELDataGlobals.TranslateList"));
    p.setErrorAction(action::Quiet);
    return p.run(csvList, [&] {
        // The kinds of the two fields: the usual keys have theirs, others
        // come from the type's field descriptions.
        auto knownKind = [](const QString& f) -> int {
            if (f.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
                return 4;
            if (f.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0
                || f.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
                || f.compare(QLatin1String("DXCode"), Qt::CaseInsensitive) == 0)
                return 18;
            // Marks a field whose kind has to be looked up in the type's field descriptions.
            return -1;
        };
        int srcKind = knownKind(srcField);
        int tgtKind = knownKind(tgtField);
        // One unknown field is enough to look up both, so the preset kind of the other is replaced
        // as well. A name the type does not have gets kind 0 and is then treated as a number
        // field.
        if (srcKind < 0 || tgtKind < 0) {
            ds::CachePtr fields = cacheOfObject(m_server->NewRecords(objectType));
            auto typeOf = [&](const QString& name) {
                const int fi = fields ? fields->fieldIndex(name) : -1;
                return fi < 0 ? 0 : fields->fieldDefs()[std::size_t(fi)].daoType;
            };
            srcKind = typeOf(srcField);
            tgtKind = typeOf(tgtField);
        }

        // The values as literals: texts quoted, numbers as numbers (anything
        // else cannot match a number field and is left out).
        QStringList literals;
        if (isTextFieldType(srcKind)) {
            for (const QString& v : splitListValues(csvList))
                literals << text::SQLQuote(v.trimmed());
        } else {
            // Number lists are split at each comma, since a doubled comma has no meaning there.
            // The literal is rebuilt from the parsed number, so the statement does not carry the
            // caller's spelling.
            for (const QString& v : csvList.trimmed().split(QLatin1Char(','))) {
                const Variant value(v.trimmed());
                if (!v.trimmed().isEmpty() && value.isNumeric())
                    literals << Variant(value.toDouble()).toText();
            }
        }
        // Without this return the statement would contain an empty IN(), which is not valid SQL.
        if (literals.isEmpty())
            return csvList;

        QStringList out;
        // DISTINCT works only within one statement, so this set removes repeats across all blocks.
        // It compares without regard to case, and the spelling met first is the one kept.
        QSet<QString> seen;
        bool anyOpened = false;
        // 1200 literals make three statements of 500, 500 and 200 values.
        for (qsizetype from = 0; from < literals.size(); from += kTrValuesPerStatement) {
            const QString in = literals.mid(from, kTrValuesPerStatement).join(QLatin1Char(','));
            const QString base = QStringLiteral("SELECT DISTINCT ") + tgtField + QStringLiteral(" FROM ") + objectType
                                 + m_lockHint + QStringLiteral(" WHERE ") + srcField + QStringLiteral(" IN(") + in
                                 + QLatin1Char(')');
            ds::CachePtr rows;
            // The link filter is tried first. If that statement cannot be opened, the same block
            // is read without the filter; a filtered statement that opens but finds no rows is not
            // repeated.
            if (!linkFilter.trimmed().isEmpty())
                rows = cacheOfObject(
                    m_server->OpenRecords(base + QStringLiteral(" AND (") + linkFilter + QLatin1Char(')'), QString(),
                                          QString(), QString(), 3));
            if (!rows)
                rows = cacheOfObject(m_server->OpenRecords(base, QString(), QString(), QString(), 3));
            if (!rows)
                continue;
            anyOpened = true;
            if (rows->RecordCount() == 0)
                continue;
            rows->MoveFirst();
            while (!rows->isEOF()) {
                QString value = rows->Field(tgtField).toText();
                const QString folded = value.toCaseFolded();
                if (!seen.contains(folded)) {
                    seen.insert(folded);
                    // Doubles the commas inside a text, so that splitListValues can take the
                    // result apart again: "Smith, Ltd" is returned as "Smith,, Ltd".
                    if (isTextFieldType(tgtKind))
                        value.replace(QLatin1Char(','), QStringLiteral(",,"));
                    out << value;
                }
                rows->MoveNext();
            }
        }
        // Tells a failed lookup from one without matches: if no statement opened, the input comes
        // back, while an opened one that found nothing leads to an empty string.
        if (!anyOpened)
            return csvList;
        return out.join(QLatin1Char(','));
    });
}

// Replaces one placeholder of the form [a#b#c] by the option value ReadOption finds for its three
// parts. Only the first "[" and the first "]" count, so a second placeholder in the text stays as
// it is.
QString QELDataGlobals::TextEx(const QString& text)
{
    Proc p(m_bug, QStringLiteral("QELDataGlobals.TextEx"));
    p.setErrorAction(action::Quiet);
    return p.run(text, [&] {
        if (!m_server || !m_server->Connection())
            return text;
        const qsizetype open = text.indexOf(QLatin1Char('['));
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        // Asks for at least three characters between the brackets, and also covers a missing "]"
        // or one that stands before the "[".
        if (open < 0 || close < open + 4)
            return text;
        const QStringList parts = text.mid(open + 1, close - open - 1).split(QLatin1Char('#'));
        if (parts.size() < 3)
            return text;
        const QString value =
            m_server->Connection()->ReadOption(0, parts[0], parts[1], Variant(parts[2])).toText();
        // An empty option value leaves the placeholder visible in the text rather than cutting it
        // out.
        if (value.isEmpty())
            return text;
        return QString(text.left(open) + value + text.mid(close + 1));
    });
}

int32_t QELDataGlobals::GetColumnMaxChars(const QString& objectType, const QString& column)
{
    // Both names are put in upper case, so different spellings of one column share a single
    // remembered length.
    const QString key = objectType.toUpper() + QLatin1Char('.') + column.toUpper();
    auto it = m_columnLengths.constFind(key);
    if (it != m_columnLengths.constEnd())
        return *it;
    if (!m_server)
        return 0;
    try {
        ds::CachePtr rows = cacheOfObject(m_server->OpenRecords(
            QStringLiteral("select max(len(") + column + QStringLiteral(")) as MaxChars from ") + objectType, QString(),
            QString(), QString(), 3));
        if (!rows || rows->RecordCount() == 0)
            return 0;
        rows->MoveFirst();
        // A column with no values yet (the maximum is Null) has no length
        // to remember: it is measured again next time.
        const Variant maxChars = rows->Field(QStringLiteral("MaxChars"));
        if (maxChars.isNull() || maxChars.isEmpty())
            return 0;
        const int32_t n = maxChars.toLongOr(0);
        m_columnLengths.insert(key, n);
        return n;
    } catch (...) {
        // The failure is reported but not remembered, so the next call measures the column again.
        qel::reportIgnoredError();
        return 0;
    }
}

}  // namespace qel
