/*
 * Searches an external article source through a plug-in and copies a found row into one of the
 * program's own registers. Create reads the definition text into field maps and gives the plug-in
 * its data source, search runs the plug-in and keeps the rows in m_result, and AddItem takes one
 * of those rows, looks for a matching record and creates it if there is none. The calls must come
 * in that order, because AddItem returns 0 without a search result. The field maps drive both the
 * matching and the copying.
 */
#include "shared/extart.h"

#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/progress.h"
#include "shared/sectiontree.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

namespace qel {

namespace {

// Accepts "True" in any case or any number but 0, so "1" and "-1" are set, while "yes" and an
// empty text are not.
bool flagOf(const Variant& v)
{
    const QString t = v.toText().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && d != 0;
}

// A field the source does not have gives an empty text instead of an error.
QString fieldText(ds::QELObjCache& c, const QString& name)
{
    if (name.isEmpty() || c.fieldIndex(name) < 0)
        return QString();
    return c.Field(name).toText();
}

// The article defaults of the user's settings (section "GRArticle"); a
// setting left at 0 names no row and sets nothing.
const std::pair<const char*, const char*> kArticleDefaults[] = {
    {"IDGRArticlePriceCat", "GRArticlePriceCat"}, {"IDStoreAccount", "StoreAccount"},
    {"IDExpenseAccount", "ExpenseAccount"},       {"IDRealExpenseAccount", "RealExpenseAccount"},
    {"IDRealAccount", "RealAccount"},             {"IDGRUnit", "GRUnit"},
    {"IDGRTax", "GRTax"},
};

// What every article needs to be sold, when neither the source nor the
// settings give it: the unit and the VAT rate most articles of the register
// have, as the user would pick for a new article.
const char* const kArticleNeeds[] = {"IDGRUnit", "IDGRTax"};

// A reference of 0 names no row, so it counts as unset just like Null.
bool isUnset(const Variant& v)
{
    return v.isNull() || v.isEmpty() || v.toLongOr(0) == 0;
}

// The register a reference field names by the suite's convention ("IDGRUnit"
// names GRUnit); "" for any other field.
QString referencedRegister(const QString& field)
{
    // At least four characters with a capital after "ID" are needed, so "IDGRTax" gives "GRTax"
    // while "Identity" and "IDs" give nothing.
    if (!field.startsWith(QLatin1String("ID")) || field.size() < 4 || !field.at(2).isUpper())
        return QString();
    return field.mid(2);
}

// The row of a register that a source's text names by its code, else by
// its name (0: none).
int32_t rowNamed(const std::shared_ptr<ds::QELServ>& server, const QString& table, const QString& text)
{
    // The name is tried only when no row has the text as its code. Rows come ordered by ID and the
    // first is taken, so among duplicates the lowest ID wins.
    for (const char* column : {"Code", "Name"}) {
        const ds::CachePtr rows = ds::QELObjCache::openServer(
            server, table, QStringLiteral("ID"), QLatin1String(column) + QLatin1Char('=') + sqlQuoted(text.trimmed()),
            QStringLiteral("ID"), 1);
        if (!rows)
            return 0;
        rows->MoveFirst();
        if (!rows->isEOF())
            return rows->Field(QStringLiteral("ID")).toLongOr(0);
    }
    return 0;
}

// The value most articles hold in a reference field (0: none).
int32_t mostUsed(const std::shared_ptr<ds::QELServ>& server, const QString& field)
{
    // The field goes into the statement unquoted, so pass only column names fixed in the code, as
    // AddItem does with kArticleNeeds. Ties go to the lower value: if units 3 and 5 are each used
    // by 40 articles, the result is 3. A table without any value gives 0.
    const std::shared_ptr<ds::QELConnect> c = server->Connection();
    if (!c)
        return 0;
    const ds::RowSet rows = c->readSql(QStringLiteral("SELECT ") + field + QStringLiteral(", COUNT(*) FROM GRArticle WHERE ") +
                                       field + QStringLiteral(" IS NOT NULL GROUP BY ") + field +
                                       QStringLiteral(" ORDER BY COUNT(*) DESC, ") + field);
    return rows.rows.empty() ? 0 : rows.rows.front()[0].toLongOr(0);
}

// A source's value for a target field: for a reference field ("IDGRUnit")
// a text that is no row number names the row by its code or name (Null,
// leaving the default, when no row has it); any other value as it stands.
Variant sourceValue(const std::shared_ptr<ds::QELServ>& server, const QString& field, const Variant& value)
{
    const QString table = referencedRegister(field);
    if (table.isEmpty() || !value.isString())
        return value;
    // For "IDGRUnit", the text "12" passes through as a row number, "kg" is looked up in GRUnit,
    // and a blank text becomes Null without a query.
    bool number = false;
    value.toText().trimmed().toInt(&number);
    if (number)
        return value;
    if (value.toText().trimmed().isEmpty())
        return Variant::null();
    const int32_t id = rowNamed(server, table, value.toText());
    return id != 0 ? Variant::fromLong(id) : Variant::null();
}

// An unknown column raises an error instead of being skipped. In AddItem this stops a new record
// before it is saved; for linked rows the error is caught there.
void setIfField(ds::QELObjCache& c, const QString& name, const Variant& value)
{
    // Only fields the register has: a definition names no other column.
    if (c.fieldIndex(name) < 0)
        throw Error(5, QStringLiteral("clsExtArt.AddItem"), name);
    c.setField(name, value);
}

}  // namespace

// Doubles each apostrophe so that it cannot end the literal early: O'Neil becomes 'O''Neil'. The
// surrounding quotes are included, so callers must not add their own.
QString sqlQuoted(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Alter is a pattern in which each plus sign stands for the value: "A-+" with "4711" gives
// "A-4711". A pattern without a plus sign gives the same text for every row.
QString clsFieldMap::altered(const QString& value) const
{
    if (Alter.isEmpty())
        return value;
    QString out = Alter;
    out.replace(QLatin1Char('+'), value);
    return out;
}

void clsExtArt::Create(const PlugInPtr& plugIn, const QString& definition)
{
    // Old maps are cleared first, so the same object can be set up again with another definition.
    m_plugIn = plugIn;
    m_fields.clear();
    SectionTreePtr tree = SectionTree::create();
    tree->AddText(definition, false);
    for (const SectionNodePtr& section : tree->nodes()) {
        const QString name = section->Key();
        auto value = [&](const char* key) { return tree->sectionValue(name, QString::fromLatin1(key)); };
        if (name.startsWith(QLatin1String("Field#"), Qt::CaseInsensitive)) {
            clsFieldMap m;
            m.Key = name;
            m.Alter = value("Alter").toText();
            m.setFlag(fieldkind::Criteria, flagOf(value("search")));
            m.setFlag(fieldkind::Query, flagOf(value("Query")));
            m.setFlag(fieldkind::QELLink, flagOf(value("QELLink")));
            m.SrcName = value("Source").toText();
            m.SrcDisp = value("DispName").toText();
            // A display name alone is enough to make the field a displayed one, even without the
            // Display flag.
            m.setFlag(fieldkind::Display, !m.SrcDisp.isEmpty() || flagOf(value("Display")));
            m.TgtName = value("Target").toText();
            // A dot in the target marks a field of a linked table. The flag must be set before the
            // test below, which decides whether the three settings for linked rows are read.
            m.setFlag(fieldkind::Linked, m.TgtName.contains(QLatin1Char('.')));
            if (m.isLinkedField()) {
                m.LinkFields = value("TargetFields").toText();
                m.LinkValues = value("TargetValues").toText();
                m.LinkCriteria = value("TargetCriteria").toText();
            }
            m.Value = value("Value").toText();
            m_fields.push_back(std::move(m));
        } else if (name.compare(QLatin1String("DataSource"), Qt::CaseInsensitive) == 0 && m_plugIn) {
            m_plugIn->Parameters()->setItem(QStringLiteral("DataSource"), value("Name"));
            m_plugIn->Parameters()->setItem(QStringLiteral("Fields"), value("QFields"));
        }
    }
}

// Returns the section names of the maps, such as "Field#1", not their column names. With several
// bits in kind, a map that has any one of them is listed.
QString clsExtArt::FieldList(int32_t kind) const
{
    QStringList keys;
    for (const clsFieldMap& m : m_fields)
        if (m.Kind & kind)
            keys << m.Key;
    return keys.join(QLatin1Char(','));
}

ds::CachePtr clsExtArt::search(const QString& criteria, const QString& order, int32_t maxRecords)
{
    // Dropped before anything can fail, so that after a failed search AddItem finds no rows
    // instead of those of an earlier search.
    m_result.reset();
    if (!m_plugIn)
        return nullptr;
    m_plugIn->Parameters()->setItem(QStringLiteral("MaxRecords"), Variant(maxRecords));
    // The search runs under the progress window: a plug-in that does not
    // answer can be cancelled, one that fails is told to the user; either
    // finds nothing.
    auto processor = std::make_shared<QelIProcessor>();
    if (processor->PlugInSearch(m_plugIn, criteria, order,
                                m_plugIn->descriptor().description(UIStrings::UILanguage())) < 1)
        return nullptr;
    m_result = m_plugIn->Result();
    return m_result;
}

// Joins one comparison for each map flagged QELLink, using the altered value, because that is also
// the form in which AddItem stores a mapped value. Without such maps the result is empty.
QString clsExtArt::linkCondition(ds::QELObjCache& found) const
{
    QStringList terms;
    for (const clsFieldMap& m : m_fields)
        if (m.isQELLinkField())
            terms << m.TgtName + QLatin1Char('=') + sqlQuoted(m.altered(fieldText(found, m.SrcName)));
    return terms.join(QStringLiteral(" AND "));
}

int32_t clsExtArt::AddItem(const std::shared_ptr<ds::QELServ>& server, const QString& targetType,
                           const Variant& bookmark)
{
    if (!m_result || !server)
        return 0;
    ds::QELObjCache& found = *m_result;
    // Without a bookmark, the row on which the result currently stands is used.
    if (!bookmark.isEmpty() && !bookmark.isNull() && !bookmark.isMissing())
        found.setBookmark(bookmark);
    if (found.isBOF() || found.isEOF())
        return 0;
    const QString condition = linkCondition(found);
    // Without a condition nothing identifies the record, and any row of the register could pass
    // for a match.
    if (condition.isEmpty())
        return 0;
    ds::CachePtr target = ds::QELObjCache::openServer(server, targetType, QString(), condition, QString(), 4);
    if (!target)
        return 0;
    target->MoveFirst();
    // An existing record is returned as it is, without copying the source's values into it, so
    // adding the same article again neither duplicates nor changes it.
    if (!target->isEOF())
        return target->Field(QStringLiteral("ID")).toLongOr(0);
    target->AddNew();
    // Values are laid down in rising precedence: the user's defaults first, then the mapped
    // fields, which overwrite them. The most used unit and tax come last and fill only what is
    // still unset.
    if (targetType.compare(QLatin1String("GRArticle"), Qt::CaseInsensitive) == 0) {
        QELSettings settings;
        settings.setUser(server->Connection() ? server->Connection()->UserName() : QString());
        for (const auto& [field, key] : kArticleDefaults) {
            const int id = settings.Value(QStringLiteral("GRArticle_") + QString::fromLatin1(key), Variant(0)).toInt();
            if (id != 0)
                setIfField(*target, QString::fromLatin1(field), Variant(id));
        }
        setIfField(*target, QStringLiteral("QuantityType"), Variant(QStringLiteral("B")));
        setIfField(*target, QStringLiteral("ArticleType"), Variant(QStringLiteral("G")));
    }
    for (const clsFieldMap& m : m_fields) {
        // Linked fields wait for the second pass after the record is saved. A map with neither a
        // source nor a fixed value has nothing to write.
        if (m.TgtName.isEmpty() || m.isLinkedField() || (m.SrcName.isEmpty() && m.Value.isEmpty()))
            continue;
        // A fixed Value wins over the source, and an Alter pattern over the plain value. Only the
        // plain value goes through sourceValue, so an altered text is never looked up as a code or
        // name. A Null from there leaves the default in place.
        if (!m.Value.isEmpty())
            setIfField(*target, m.TgtName, Variant(m.Value));
        else if (!m.Alter.isEmpty())
            setIfField(*target, m.TgtName, Variant(m.altered(fieldText(found, m.SrcName))));
        else if (const Variant v = sourceValue(server, m.TgtName, found.Field(m.SrcName)); !v.isNull())
            setIfField(*target, m.TgtName, v);
    }
    // Runs after the mapping, since only then is it known which needs neither the settings nor the
    // source have met.
    if (targetType.compare(QLatin1String("GRArticle"), Qt::CaseInsensitive) == 0)
        for (const char* field : kArticleNeeds) {
            const QString name = QString::fromLatin1(field);
            if (target->fieldIndex(name) >= 0 && isUnset(target->Field(name)))
                if (const int32_t id = mostUsed(server, name); id != 0)
                    target->setField(name, Variant::fromLong(id));
        }
    target->Update();
    const int32_t id = target->Field(QStringLiteral("ID")).toLongOr(0);
    // Linked rows: a failure leaves the saved article.
    try {
        // The first Error ends the whole loop, so the remaining linked maps are skipped too, while
        // the ID is still returned.
        for (const clsFieldMap& m : m_fields) {
            if (!m.isLinkedField() || m.TgtName.isEmpty())
                continue;
            const QString value = m.SrcName.isEmpty() ? QString() : m.altered(fieldText(found, m.SrcName));
            // The target "Prices.Amount" splits at its first dot: "Prices" names the linked table
            // and "Amount" the field set below.
            ds::CachePtr rows = target->linkCache(m.TgtName.section(QLatin1Char('.'), 0, 0));
            if (!rows)
                continue;
            rows->setFilter(m.LinkCriteria);
            rows->MoveFirst();
            // The first row that meets the criteria is reused; only when there is none is a row
            // added and given its fixed values.
            if (rows->isEOF()) {
                rows->AddNew();
                const QStringList fields = m.LinkFields.split(QLatin1Char(','));
                const QStringList values = m.LinkValues.split(QLatin1Char(','));
                // Fields and values are paired by position: "Kind,Unit" with "1,2" sets Kind to 1
                // and Unit to 2. A missing value becomes an empty text, surplus values are
                // ignored, and a value cannot itself contain a comma.
                for (qsizetype i = 0; i < fields.size(); ++i)
                    if (!fields.at(i).trimmed().isEmpty())
                        setIfField(*rows, fields.at(i).trimmed(), Variant(values.value(i).trimmed()));
            }
            // A map without a source only makes sure that the row exists.
            if (!m.SrcName.isEmpty())
                setIfField(*rows, m.TgtName.section(QLatin1Char('.'), 1), Variant(value));
            rows->Update();
            // Linked rows are saved with their record.
            target->Update();
            target->Refresh(false);
        }
    } catch (const Error&) {
        reportIgnoredError();
    }
    return id;
}

}  // namespace qel
