/*
 * Turns the rows of the option table into what an options page shows: which options, in what
 * order, with which editor, choices and default. readDefinitions loads the rows, pageOrder filters
 * them through placement and sorts them, and editorKind picks the editor. For list options,
 * listChoices builds the entries from the filter text, the printers or a table query. Its result
 * can then be handed to shownDefault, which may need the first real row.
 */
#include "client/shell/optiondefs.h"

#include "components/dataserver/core/schema.h"
#include "components/sql/sql.h"
#include "shared/optiondefaults.h"
#include "shared/propsheet.h"
#include "shared/uistrings.h"

#include <algorithm>
#include <map>

namespace qel::options {

namespace {

bool typeIs(const QString& text, const char* word)
{
    return text.trimmed().compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Stands in for a category number of 0, so that categories without a number follow the numbered
// ones.
constexpr int32_t kCategoryLast = 99999;

}  // namespace

Placement placement(const QString& level, Page page)
{
    // Level "L" belongs to the Environment page alone, and that page takes nothing else, so the
    // two tests must come in this order. On the other pages "U" shows only on User, while "G" and
    // an empty level show on all of them; only "G" on the User page sets the second value.
    const QString l = level.trimmed().toUpper();
    if (l == QLatin1String("L"))
        return {page == Page::Environment, false};
    if (page == Page::Environment)
        return {};
    if (l == QLatin1String("U"))
        return {page == Page::User, false};
    if (l == QLatin1String("G"))
        return {true, page == Page::User};
    if (l.isEmpty())
        return {true, false};
    return {};   // a level nobody knows stands nowhere
}

int editorKind(const OptionDef& def, Page page)
{
    if (typeIs(def.type, "Bool"))
        return propkind::YesNo;
    if (typeIs(def.type, "Date"))
        return propkind::Date;
    // A Text option becomes a list only through its filter, which holds the choices; with a blank
    // filter it falls through to the plain text editor.
    if (typeIs(def.type, "ID") || typeIs(def.type, "Field") || (typeIs(def.type, "Text") && !def.filter.trimmed().isEmpty()))
        return propkind::List;
    if (page == Page::Environment && typeIs(def.type, "Printers"))
        return propkind::List;
    if (page == Page::Environment && typeIs(def.type, "Color"))
        return propkind::Colour;
    return propkind::Text;
}

QString unsetValue(const OptionDef& def)
{
    // A listed default wins over the type's own, so a Bool is "False" only when none is listed.
    const QString listed = defaultOf(def.category, def.name);
    if (!listed.isEmpty())
        return listed;
    return typeIs(def.type, "Bool") ? QStringLiteral("False") : QString();
}

bool isListOption(const OptionDef& def, Page page)
{
    return editorKind(def, page) == propkind::List;
}

std::vector<OptionDef> pageOrder(const std::vector<OptionDef>& all, Page page)
{
    // A category takes the smallest number found among its rows: 0, 30 and 20 give 20. All
    // definitions are counted, not just those shown, so categories keep the same order on every
    // page.
    std::map<QString, int32_t> categoryOrder;   // by the category folded
    for (const OptionDef& d : all) {
        const int32_t n = d.csortno == 0 ? kCategoryLast : d.csortno;
        const QString key = d.category.toCaseFolded();
        const auto at = categoryOrder.find(key);
        if (at == categoryOrder.end() || n < at->second)
            categoryOrder[key] = n;
    }
    std::vector<OptionDef> shown;
    for (const OptionDef& d : all)
        if (placement(d.level, page).shown)
            shown.push_back(d);
    std::stable_sort(shown.begin(), shown.end(), [&](const OptionDef& a, const OptionDef& b) {
        const QString ca = a.category.toCaseFolded();
        const QString cb = b.category.toCaseFolded();
        if (ca != cb) {
            // The first loop entered every category, so these lookups find their key and do not
            // grow the map during the sort.
            const int32_t oa = categoryOrder[ca];
            const int32_t ob = categoryOrder[cb];
            // Equal numbers are decided by the folded name, which keeps each category's options
            // together instead of mixing two categories.
            return oa != ob ? oa < ob : ca < cb;
        }
        // An option number of 0 gets no special treatment and sorts before the positive ones,
        // unlike a category number of 0. Options that tie on number and name keep the order they
        // were read in.
        if (a.nsortno != b.nsortno)
            return a.nsortno < b.nsortno;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return shown;
}

std::vector<OptionDef> readDefinitions(ds::QELConnect& connection)
{
    ds::ReadRequest request;
    request.source = QStringLiteral("QELOptionList");
    // The loop below reads the values by their position in this list, so a change here must be
    // matched in the row indices and the size test.
    request.fields = QStringList{QStringLiteral("ID"),        QStringLiteral("Category"), QStringLiteral("Name"),
                                 QStringLiteral("Type"),      QStringLiteral("QELLevel"), QStringLiteral("CSortNo"),
                                 QStringLiteral("NSortNo"),   QStringLiteral("Filter"),   QStringLiteral("TableName"),
                                 QStringLiteral("FieldName"), QStringLiteral("Description")};
    request.order = QStringLiteral("Category, Name");
    const ds::RowSet rows = connection.readRows(request);
    std::vector<OptionDef> defs;
    defs.reserve(rows.rows.size());
    for (const std::vector<Variant>& row : rows.rows) {
        if (row.size() < 11)
            continue;
        OptionDef d;
        d.id = int32_t(row[0].toDouble());
        d.category = row[1].toText();
        d.name = row[2].toText();
        d.type = row[3].toText();
        // A null level becomes empty, which placement shows on every page but Environment; a null
        // category number becomes 0 and sorts last.
        d.level = row[4].isNull() ? QString() : row[4].toText();
        d.csortno = row[5].isNull() ? 0 : int32_t(row[5].toDouble());
        d.nsortno = row[6].isNull() ? 0 : int32_t(row[6].toDouble());
        d.filter = row[7].isNull() ? QString() : row[7].toText();
        d.tableName = row[8].isNull() ? QString() : row[8].toText();
        d.fieldName = row[9].isNull() ? QString() : row[9].toText();
        d.description = row[10].isNull() ? QString() : row[10].toText();
        defs.push_back(std::move(d));
    }
    return defs;
}

namespace {

// The table's column of the field when the catalogue knows both and the
// field may be read through the generic paths; the reason otherwise.
QString checkSource(const OptionDef& def, QString& column)
{
    // The name is tried as a table first, then as an object type that leads to its table. A secret
    // field gets the same answer as an unknown one. The column is set only on success, in the
    // catalogue's spelling, and an empty return means that it may be used.
    const auto schema = ds::Schema::builtIn();
    const QString tableName = def.tableName.trimmed();
    const ds::Table* table = schema->table(tableName);
    if (!table)
        if (const ds::ObjectType* type = schema->type(tableName))
            table = schema->table(type->table);
    if (!table)
        return UIStrings::textOr(1404, QStringLiteral("The table \"%1\" is not in the catalogue.")).arg(tableName);
    const ds::Column* field = table->column(def.fieldName.trimmed());
    if (!field || field->has(ds::colflag::Secret))
        return UIStrings::textOr(1405, QStringLiteral("The field \"%1\" is not in the table \"%2\"."))
            .arg(def.fieldName.trimmed(), tableName);
    column = field->name;
    return QString();
}

}  // namespace

Choices listChoices(const OptionDef& def, ds::QELConnect& connection, const ChoiceSources& sources)
{
    // Captions and values run in parallel, so each entry must be added to both. A filled broken
    // text carries the reason why there are no choices; a type not handled here returns an empty
    // list without a reason.
    Choices c;
    const auto translate = [&](const QString& text) { return sources.translate ? sources.translate(text) : text; };
    if (typeIs(def.type, "Text")) {
        // Empty parts are kept: "A;;B" gives three choices, the middle one blank and untranslated.
        // Only the first part decides noBlank, so ";A;B" leaves it false.
        const QStringList parts = def.filter.split(QLatin1Char(';'));
        for (const QString& part : parts) {
            c.values << part;
            c.captions << (part.isEmpty() ? part : translate(part));
        }
        c.noBlank = !parts.isEmpty() && !parts.first().isEmpty();
        return c;
    }
    if (typeIs(def.type, "Printers")) {
        const QStringList printers = sources.printers ? sources.printers() : QStringList();
        if (printers.isEmpty()) {
            c.broken = UIStrings::textOr(1406, QStringLiteral("No printer is installed."));
            return c;
        }
        c.captions = printers;
        // The blank entry comes after the printers, and the values are copied from the captions
        // only then, so that both lists include it.
        c.captions << QString();
        c.values = c.captions;
        return c;
    }
    const bool idList = typeIs(def.type, "ID");
    if (!idList && !typeIs(def.type, "Field"))
        return c;
    QString column;
    c.broken = checkSource(def, column);
    if (!c.broken.isEmpty())
        return c;
    const QString filter = def.filter.trimmed();
    try {
        // The condition must read as one condition of the suite's SQL; the
        // server then runs it inside its own SELECT with the user's rights.
        if (!filter.isEmpty())
            static_cast<void>(sql::Condition::parse(filter, sql::Dialect::Jet));
        ds::ReadRequest request;
        request.source = def.tableName.trimmed();
        // The column name comes from checkSource, not from the definition, so only a field that
        // passed the check is read.
        request.fields = QStringList{QStringLiteral("ID"), column};
        request.filter = filter;
        request.order = column;
        const ds::RowSet rows = connection.readRows(request);
        // A filter that mentions QELID in any case sets noBlank, and an ID list then gets no "(not
        // set)" row with the value 0.
        c.noBlank = filter.contains(QLatin1String("QELID"), Qt::CaseInsensitive);
        if (idList && !c.noBlank) {
            c.captions << notSetText();
            c.values << QStringLiteral("0");
        }
        for (const std::vector<Variant>& row : rows.rows) {
            if (row.size() < 2)
                continue;
            const QString caption = row[1].isNull() ? QString() : row[1].toText();
            c.captions << caption;
            // An ID option stores the row's number, written whole (42 gives "42"), while a Field
            // option stores the shown text itself.
            c.values << (idList ? QString::number(qlonglong(row[0].toDouble())) : caption);
        }
    } catch (const Error& e) {
        // Rows already added are dropped, so a failed read does not leave half a list beside its
        // reason.
        c.captions.clear();
        c.values.clear();
        c.broken = UIStrings::textOr(1407, QStringLiteral("The choices cannot be read: %1")).arg(e.description());
    }
    return c;
}

QString notSetText()
{
    return UIStrings::textOr(3430, QStringLiteral("(not set)"));
}

QString shownDefault(const OptionDef& def, const QString& storedDefault, const Choices* choices)
{
    if (!typeIs(def.type, "ID"))
        return storedDefault;
    // For an ID option, empty and "0" both mean unset; a stored "17" is returned as it stands.
    const QString stored = storedDefault.trimmed();
    if (!stored.isEmpty() && stored != QLatin1String("0"))
        return storedDefault;
    // Options marked for it show their first real row: the values "0", "5", "8" give "5", because
    // the "(not set)" row is passed over. Without choices, or with no other row, the result stays
    // "0".
    if (choices && firstRowWhenUnset(def.category, def.name))
        for (const QString& value : choices->values)
            if (value != QLatin1String("0"))
                return value;
    return QStringLiteral("0");
}

}  // namespace qel::options
