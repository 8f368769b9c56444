/*
 * Builds a record's explanation text from a template whose parts are joined by "+".
 * buildExplanation rereads the record's row, splits the template and tries each part in turn as a
 * literal, as a field of the row or of a linked record, and as a Basic expression. The first
 * reading that works supplies the text, and a part that fails them all is added as written. No
 * state is kept between calls.
 */
#include "client/scripting/explanation.h"

#include "client/scripting/scriptboxes.h"
#include "components/basic/engine.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/core/schema.h"
#include "shared/textutil.h"

#include <optional>

namespace qel::scripting {

namespace {
constexpr int kReadOnly = 1;   // OpenRecords mode: read only

// A literal part "'...'" with "''" for an apostrophe inside; false for other parts.
bool literalText(const QString& part, QString* text)
{
    if (part.size() < 2 || !part.startsWith(QLatin1Char('\'')) || !part.endsWith(QLatin1Char('\'')))
        return false;
    // 'it''s' has the inner text it''s, whose pair vanishes in the probe, so it is a literal. 'a'
    // & 'b' also begins and ends with apostrophes, but its inner text a' & 'b keeps single ones,
    // so it stays an expression.
    QString inner = part.mid(1, part.size() - 2);
    // Only a literal when its inner apostrophes come in pairs.
    QString probe = inner;
    probe.replace(QStringLiteral("''"), QString());
    if (probe.contains(QLatin1Char('\'')))
        return false;
    *text = inner.replace(QStringLiteral("''"), QStringLiteral("'"));
    return true;
}

// Literals in apostrophes as Basic texts; the rest of the expression as written.
QString basicExpression(const QString& expression)
{
    QString out;
    // The index moves inside the loop, by one for a plain character and past the closing
    // apostrophe for a literal. A literal that is never closed takes the rest of the text; the
    // index then lies beyond the end and stops the loop.
    for (qsizetype i = 0; i < expression.size();) {
        if (expression.at(i) != QLatin1Char('\'')) {
            out += expression.at(i++);
            continue;
        }
        QString literal;
        qsizetype j = i + 1;
        for (; j < expression.size(); ++j) {
            if (expression.at(j) == QLatin1Char('\'')) {
                if (j + 1 < expression.size() && expression.at(j + 1) == QLatin1Char('\'')) {
                    literal += QLatin1Char('\'');
                    ++j;
                    continue;
                }
                break;
            }
            literal += expression.at(j);
        }
        out += text::TextToBasicExpr(literal);
        i = j + 1;
    }
    return out;
}

QString formatted(const Variant& value, const ds::FieldDef* def, const QString& field, bool compactDates)
{
    using ds::ColumnType;
    const ColumnType type = def ? def->type : ColumnType::Memo;
    if (type == ColumnType::Date) {
        if (!compactDates)
            return value.toText();
        // 5 March 2024 gives 050324.
        return dateTimeFromDate(value.toDouble()).date().toString(QStringLiteral("ddMMyy"));
    }
    // Checked before the number types, so a DOCNO stored as Double does not get two decimals: 1234
    // would otherwise become 1234.00.
    for (const char* plain : {"REFERENCENO", "SOURCEDOCNO", "DOCNO"})
        if (field.compare(QLatin1String(plain), Qt::CaseInsensitive) == 0)
            return value.toText();
    if (type == ColumnType::Currency || type == ColumnType::Double || type == ColumnType::Single)
        return QString::number(value.toDouble(), 'f', 2);
    return value.toText();
}

// Null for an unknown name; formatted then treats the value as Memo text.
const ds::FieldDef* fieldDef(const ds::CachePtr& cache, const QString& name)
{
    for (const ds::FieldDef& def : cache->fieldDefs())
        if (def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &def;
    return nullptr;
}

}  // namespace

ds::CachePtr linkedRecord(const ds::CachePtr& row, const QString& link)
{
    for (const ds::FieldDef& def : row->fieldDefs()) {
        if (def.kind != ds::FieldKind::Link)
            continue;
        if (def.name.compare(link, Qt::CaseInsensitive) != 0 && def.linkColumn.compare(link, Qt::CaseInsensitive) != 0)
            continue;
        const ds::CachePtr linked = ds::cacheOf(row->Field(def.name));
        // A matching link field without a record ends the search; later fields are not tried.
        if (!linked)
            return nullptr;
        if (!linked->isOpen())
            linked->Open();
        // A linked cache without rows is still returned, so callers must check that it stands on a
        // row, as buildExplanation does with ds::isOnRow.
        if (linked->RecordCount() > 0)
            linked->MoveFirst();
        return linked;
    }
    return nullptr;
}

QStringList explanationParts(const QString& templateText)
{
    QStringList parts;
    QString current;
    bool inLiteral = false;
    for (const QChar c : templateText) {
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;   // "''" inside a literal closes and reopens it: the split is the same
        // Only apostrophes shield a "+"; one inside parentheses or double quotes splits too. 'A+B'
        // + DOCNO gives the two parts 'A+B' and DOCNO.
        if (c == QLatin1Char('+') && !inLiteral) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    parts << current.trimmed();
    parts.removeAll(QString());
    return parts;
}

QString explanationValue(const ds::CachePtr& record, const ds::ServerPtr& server, const QString& expression)
{
    // The text is placed on the single ScriptVal= line below, so a line break would end that
    // statement early.
    if (expression.trimmed().isEmpty() || expression.contains(QLatin1Char('\n')) ||
        expression.contains(QLatin1Char('\r')))
        return expression;
    // The expression's boxes are the program's; the host outlives the engine's use below.
    ScriptBoxes boxes;
    auto engine = basic::Engine::create();
    engine->setHost(&boxes);
    if (server && record) {
        const ds::CachePtr wrapper = ds::cacheOf(Variant(server->NewRecords(QStringLiteral("IQELObject"))));
        if (wrapper) {
            wrapper->SetPropObject(ds::cacheprop::Proxy, record);
            engine->addExtension(QStringLiteral("-DocOB."), wrapper);
        }
    }
    engine->setCode(QStringLiteral("Option Explicit\r\nPublic Function ScriptVal\r\n\tScriptVal=") +
                    basicExpression(expression) + QStringLiteral("\r\nEnd Function\r\nSub Main\r\nEnd Sub\r\n"));
    // Stands as the answer when compile() fails, which is why such text comes through unchanged.
    QString result = expression;
    if (engine->compile()) {
        const std::optional<Variant> value = engine->evaluate(QStringLiteral("ScriptVal"));
        if (!value) {
            engine->close();
            throw engine->lastError().toError();
        }
        result = value->toText();
    }
    engine->close();
    return result;
}

Variant buildExplanation(const QString& templateText, int32_t id, const ds::CachePtr& record,
                         const ds::ServerPtr& server, bool compactDates)
{
    if (templateText.isEmpty())
        return Variant(QString());
    if (!record || !server)
        return Variant();
    // The field parts read this fresh row, while expression parts work on the record passed in, so
    // the two can differ when that record holds changes not yet stored.
    const ds::CachePtr row = ds::cacheOf(Variant(server->OpenRecords(
        record->TypeName(), QString(), QStringLiteral("ID=") + QString::number(id), QString(), kReadOnly)));
    if (!row)
        return Variant();
    if (row->RecordCount() > 0)
        row->MoveFirst();
    QString out;
    for (const QString& part : explanationParts(templateText)) {
        QString literal;
        if (literalText(part, &literal)) {
            out += literal;
            continue;
        }
        // "Link.Field": the field of the record the link holds.
        const qsizetype dot = part.lastIndexOf(QLatin1Char('.'));
        // Split at the last dot: A.B.Amount looks for the link A.B and its field Amount.
        const QString field = dot < 0 ? part : part.mid(dot + 1);
        const std::optional<QString> asField = [&]() -> std::optional<QString> {
            try {
                const ds::CachePtr source = dot < 0 ? row : linkedRecord(row, part.left(dot));
                // The source can be null or without rows here. The part then goes on as an
                // expression, as does a field whose value is Empty.
                if (ds::isOnRow(source)) {
                    const Variant value = source->Field(field);
                    if (!value.isEmpty())
                        return formatted(value, fieldDef(source, field), field, compactDates);
                }
            } catch (const Error&) {
                return std::nullopt;   // not a field: the part is an expression
            }
            return std::nullopt;
        }();
        if (asField) {
            out += *asField;
            continue;
        }
        try {
            out += explanationValue(record, server, part);
        } catch (const Error&) {
            // A failing expression adds itself, as written.
            out += part;
        }
    }
    return Variant(out);
}

}  // namespace qel::scripting
