// The template's forms as the programs carry them (":/templates/setup"):
// every layout script runs through the Basic engine into the layout library
// and writes back the same text, names only fields the schema has, captions
// every cell in English, Estonian, Latvian and Finnish; every register and
// document users work in has its list and document form; the navigator's
// folders and shortcuts lead to them; the form script compiles and has every
// handler the layouts name.
#include "components/layout/layout_run.h"
#include "template_fixture.h"

#include "components/basic/engine.h"
#include "components/dataserver/core/schema.h"
#include "shared/templatebuild.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace layouttest;
using qel::TableData;
using qel::Variant;
namespace ds = qel::ds;

namespace {

const bool kClassesRegistered = (registerLayoutClasses(), true);

const TableData& setupFile(const QString& table)
{
    static const std::vector<TableData> files = qel::readTableDataFolder(qel::setupTemplateFolder());
    for (const TableData& f : files)
        if (f.table == table)
            return f;
    static const TableData none;
    ADD_FAILURE() << "no file of " << table.toStdString();
    return none;
}

// The rows of a file as maps of column name to cell ("Script@et" for a
// column's text in a language).
std::vector<QHash<QString, QString>> rowsOf(const TableData& d)
{
    std::vector<QHash<QString, QString>> out;
    for (const qel::TableRow& r : d.rows) {
        QHash<QString, QString> row;
        for (int c = 0; c < int(d.columns.size()); ++c) {
            const qel::TableColumn& column = d.columns[std::size_t(c)];
            row.insert(column.isVariant() ? column.name + QLatin1Char('@') + column.language : column.name, r.cells[c]);
        }
        out.push_back(row);
    }
    return out;
}

QString referencedText(const TableData& d, const QString& cell)
{
    return cell.startsWith(QLatin1String("@file:")) ? qel::readReferencedFile(d, 0, cell.mid(6)) : QString();
}

// Checks of one cell against its table; problems are collected.
class CellCheck {
public:
    explicit CellCheck(QStringList& problems) : m_problems(problems), m_schema(ds::Schema::builtIn()) {}

    void languages(const QString& where, const LayoutObject& o, int slot)
    {
        for (int language : {0, 4, 6, 8})
            if (o.langText(slot, language).trimmed().isEmpty())
                m_problems << QStringLiteral("%1: no text in language %2").arg(where).arg(language);
    }

    void field(const QString& where, const ds::Table& table, const CellInfo& cell)
    {
        const QString expr = cell.text(CellInfo::Expr);
        const qsizetype dot = expr.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            if (!table.column(expr))
                m_problems << QStringLiteral("%1: %2 has no column %3").arg(where, table.name, expr);
            return;
        }
        // Each step of the path is a link to the next table; the last names a column.
        const QStringList steps = expr.split(QLatin1Char('.'));
        const ds::Table* target = &table;
        for (int i = 0; target && i + 1 < steps.size(); ++i) {
            const ds::Column* key = target->column(QStringLiteral("ID") + steps[i]);
            target = key && !key->references.isEmpty() ? m_schema->table(key->references) : nullptr;
        }
        if (!target || !target->column(steps.last()))
            m_problems << QStringLiteral("%1: the path %2 leads nowhere from %3").arg(where, expr, table.name);
        else if (steps.size() > 2 && (cell.type() != 1 || cell.editable()))
            m_problems << QStringLiteral("%1: the path %2 through several links is typed into").arg(where, expr);
        else if (steps.size() == 2 && cell.text(CellInfo::ListShowTable).compare(target->name, Qt::CaseInsensitive) != 0)
            m_problems << QStringLiteral("%1: the drop-down of %2 shows %3").arg(where, expr, cell.text(CellInfo::ListShowTable));
    }

    void cells(const QString& where, const ds::Table& table, const Variant& array, QStringList& handlers)
    {
        if (!array.isArray())
            return;
        for (const Variant& v : array.array().items()) {
            auto cell = v.isObject() ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
            if (!cell)
                continue;
            const QString at = where + QLatin1Char(' ') + cell->text(CellInfo::Expr);
            if (cell->type() == 0) {
                languages(at + QStringLiteral(" (label)"), *cell, CellInfo::Expr);
                continue;
            }
            field(at, table, *cell);
            languages(at, *cell, CellInfo::Caption);
            if (!cell->text(CellInfo::Valid).isEmpty())
                handlers << cell->text(CellInfo::Valid);
        }
    }

    const ds::SchemaPtr& schema() const { return m_schema; }

private:
    QStringList& m_problems;
    ds::SchemaPtr m_schema;
};

}  // namespace

namespace {

// The information views: forms the view commands of the data windows open
// over the record they belong to.
const QSet<QString>& informationViews()
{
    static const QSet<QString> views = {QStringLiteral("QELLog"),          QStringLiteral("QELDokMaksed"),
                                        QStringLiteral("QELSeotudDok"),    QStringLiteral("QELViimasedOstud"),
                                        QStringLiteral("QELTellitudKaup"), QStringLiteral("QELKaubaInfo")};
    return views;
}

// Lists whose rows open no document form: the forms themselves are changed
// in the designer and moved by form-definition files, not as records.
const QSet<QString>& listsOpeningNothing()
{
    static const QSet<QString> lists = {QStringLiteral("QELFormsList")};
    return lists;
}

// Whether a cell array (one or two dimensions) holds a cell the user may edit.
bool anyEditable(const Variant& cells)
{
    if (!cells.isArray())
        return false;
    for (const Variant& v : cells.array().items()) {
        const auto cell = v.isObject() ? std::dynamic_pointer_cast<CellInfo>(v.toObject()) : nullptr;
        if (cell && cell->editable())
            return true;
    }
    return false;
}

}  // namespace

TEST(TemplateForms, EveryLayoutRunsNamesSchemaFieldsAndWritesBackTheSameText)
{
    const TableData& forms = setupFile(QStringLiteral("QELForms"));
    QStringList problems, handlers;
    CellCheck check(problems);
    QSet<QString> documentForms;
    QHash<QString, QString> formTypes;
    for (const auto& row : rowsOf(forms)) {
        if (row.value(QStringLiteral("Type")) == QLatin1String("2"))
            documentForms.insert(row.value(QStringLiteral("QELIndex")));
        formTypes.insert(row.value(QStringLiteral("QELIndex")), row.value(QStringLiteral("QelID")));
    }
    int checked = 0;
    for (const auto& row : rowsOf(forms)) {
        const QString index = row.value(QStringLiteral("QELIndex"));
        const bool list = row.value(QStringLiteral("Type")) == QLatin1String("1");
        const bool multi = row.value(QStringLiteral("Type")) == QLatin1String("4");
        const LayoutWindow window = list ? LayoutWindow::List : multi ? LayoutWindow::MultiDoc : LayoutWindow::Sheet;
        const QString text = referencedText(forms, row.value(QStringLiteral("Layout")));
        ASSERT_FALSE(text.isEmpty()) << index.toStdString();
        const RunResult r = runLayout(text, window);
        ASSERT_TRUE(ranWell(r)) << index.toStdString();
        EXPECT_EQ(regenerateLayoutSection(text, window, *r.layout), text) << index.toStdString() << " does not round-trip";
        if (multi) {
            // A card's tabs: each laid out by a document form of its type, named in every language.
            auto md = std::dynamic_pointer_cast<MDInfo>(r.layout);
            ASSERT_TRUE(md && md->sheets().isArray()) << index.toStdString();
            EXPECT_GE(md->sheets().array().size(), 2u) << index.toStdString();
            for (const Variant& v : md->sheets().array().items()) {
                auto sheet = std::dynamic_pointer_cast<SheetInfo>(v.toObject());
                ASSERT_TRUE(sheet) << index.toStdString();
                EXPECT_TRUE(documentForms.contains(sheet->formIndex())) << index.toStdString() << " shows "
                                                                        << sheet->formIndex().toStdString();
                EXPECT_EQ(formTypes.value(sheet->formIndex()), row.value(QStringLiteral("QelID"))) << index.toStdString();
                EXPECT_TRUE(sheet->expr().isEmpty()) << index.toStdString();
                check.languages(index + QStringLiteral(" tab"), *sheet, SheetInfo::SCaption);
            }
            ++checked;
            continue;
        }

        const ds::ObjectType* type = check.schema()->type(row.value(QStringLiteral("QelID")));
        ASSERT_TRUE(type) << index.toStdString();
        const ds::Table& table = *check.schema()->table(type->table);
        auto ds = std::static_pointer_cast<DSInfo>(r.layout);
        check.cells(index, table, ds->cellArray(), handlers);
        // An information view changes nothing and opens nothing of its own.
        const bool view = informationViews().contains(index);
        if (view) {
            EXPECT_TRUE(ds->locked()) << index.toStdString();
            EXPECT_FALSE(anyEditable(ds->cellArray())) << index.toStdString();
            EXPECT_TRUE(ds->text(DSInfo::LinkQELIndex).isEmpty()) << index.toStdString();
            EXPECT_TRUE(ds->text(DSInfo::OnAddNew).isEmpty()) << index.toStdString();
            EXPECT_TRUE(row.value(QStringLiteral("Script")).isEmpty()) << index.toStdString();
        } else if (list && listsOpeningNothing().contains(index)) {
            EXPECT_TRUE(ds->locked()) << index.toStdString();
            EXPECT_TRUE(ds->text(DSInfo::LinkQELIndex).isEmpty()) << index.toStdString();
        } else if (list) {
            EXPECT_TRUE(documentForms.contains(ds->text(DSInfo::LinkQELIndex)))
                << index.toStdString() << " opens " << ds->text(DSInfo::LinkQELIndex).toStdString();
        } else if (!ds->text(DSInfo::OnAddNew).isEmpty()) {
            handlers << ds->text(DSInfo::OnAddNew);
        }
        if (ds->browArray().isArray())
            for (const Variant& v : ds->browArray().array().items()) {
                auto sheet = std::dynamic_pointer_cast<BrowInfo>(v.toObject());
                ASSERT_TRUE(sheet) << index.toStdString();
                const ds::RowsLink* link = nullptr;
                for (const ds::RowsLink& l : table.rows)
                    if (l.name == sheet->expr())
                        link = &l;
                ASSERT_TRUE(link) << index.toStdString() << ": no rows " << sheet->expr().toStdString();
                check.languages(index + QStringLiteral(" sheet"), *sheet, BrowInfo::Caption);
                check.cells(index + QStringLiteral(" rows"), *check.schema()->table(link->table), sheet->cellArray(), handlers);
                if (view) {
                    EXPECT_FALSE(anyEditable(sheet->cellArray())) << index.toStdString() << " rows";
                }
                if (!sheet->text(BrowInfo::OnAddNew).isEmpty())
                    handlers << sheet->text(BrowInfo::OnAddNew);
            }
        ++checked;
    }
    EXPECT_EQ(checked, int(forms.rows.size()));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // The form script compiles and has every handler the layouts name.
    const QString script = qel::readReferencedFile(forms, 0, QStringLiteral("scripts/document.bas"));
    std::shared_ptr<qel::basic::Engine> engine = qel::basic::Engine::create();
    EXPECT_TRUE(engine->loadModule(QStringLiteral("document"), script)) << engine->errorMessage().toStdString();
    handlers.removeDuplicates();
    for (const QString& h : std::as_const(handlers))
        EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("Public Function %1\\(\\)").arg(h))))
            << "the form script has no handler " << h.toStdString();
}

// Every register and document users work in has a list form and a document
// form (the company a card too); document forms show their rows; forms are
// named in four languages.
TEST(TemplateForms, EveryRegisterAndDocumentHasItsForms)
{
    const QStringList registers = {
        QStringLiteral("GRArticle"),   QStringLiteral("GRArticleCat"),  QStringLiteral("GRUnit"),
        QStringLiteral("GRCompany"),   QStringLiteral("GRCompContPerson"), QStringLiteral("GRCurrency"),
        QStringLiteral("GRPriceList"), QStringLiteral("DRStore"),       QStringLiteral("EREmployee"),
        QStringLiteral("GRTax"),       QStringLiteral("GRTermPayment"), QStringLiteral("GRDocType"),
        QStringLiteral("GRDocSeries"), QStringLiteral("GRBankAccount"), QStringLiteral("VRCashDesk")};
    const QStringList documents = {
        QStringLiteral("SDOrder"),  QStringLiteral("SDConsignmD"), QStringLiteral("SDInvoice"),    QStringLiteral("PDOrder"),
        QStringLiteral("PDReceiptD"), QStringLiteral("PDInvoice"), QStringLiteral("DDMovement"), QStringLiteral("DDProduction"),
        QStringLiteral("DDOrder"),  QStringLiteral("VDBank"),      QStringLiteral("VDCash")};
    const TableData& forms = setupFile(QStringLiteral("QELForms"));
    QHash<QString, QSet<QString>> kinds;
    for (const auto& row : rowsOf(forms)) {
        kinds[row.value(QStringLiteral("QelID"))].insert(row.value(QStringLiteral("Type")));
        for (const char* name : {"Name", "Name_ENG", "Name_LAT", "Name_FIN"})
            EXPECT_FALSE(row.value(QLatin1String(name)).trimmed().isEmpty()) << row.value(QStringLiteral("QELIndex")).toStdString() << " " << name;
        const QString type = row.value(QStringLiteral("QelID"));
        if (informationViews().contains(row.value(QStringLiteral("QELIndex"))))
            continue;
        if (documents.contains(type) && row.value(QStringLiteral("Type")) == QLatin1String("2")) {
            EXPECT_EQ(row.value(QStringLiteral("Script")), QStringLiteral("@file:scripts/document.bas")) << type.toStdString();
            for (const char* language : {"et", "lv", "fi"})
                EXPECT_EQ(row.value(QStringLiteral("Script@") + QLatin1String(language)),
                          QStringLiteral("@file:scripts/document.%1.bas").arg(QLatin1String(language)))
                    << type.toStdString();
            EXPECT_TRUE(referencedText(forms, row.value(QStringLiteral("Layout"))).contains(QStringLiteral(".BrowArray = aSheets")))
                << type.toStdString() << " shows no rows";
        }
    }
    // The company has its card beside them, a multi-sheet form.
    for (const QString& t : registers + documents) {
        QSet<QString> expected{QStringLiteral("1"), QStringLiteral("2")};
        if (t == QLatin1String("GRCompany"))
            expected.insert(QStringLiteral("4"));
        EXPECT_EQ(kinds.value(t), expected) << t.toStdString();
    }
}

// The administration program names every table and document kind it lists
// (the tables page, the rights tree, the user fields) by the template's
// dictionary in four languages, never by the words of its internal name.
TEST(TemplateForms, EveryTableAndDocumentKindHasItsCaptionInFourLanguages)
{
    QHash<QString, QHash<QString, QString>> named;
    for (const auto& row : rowsOf(setupFile(QStringLiteral("QELLanguage"))))
        named.insert(row.value(QStringLiteral("Name")).toCaseFolded(), row);
    QStringList objects;
    for (const ds::Table& t : ds::Schema::builtIn()->tables())
        if (!t.has(ds::tableflag::System))
            objects << t.name;
    for (const ds::ObjectType& t : ds::Schema::builtIn()->types())
        if (!t.has(ds::tableflag::System))
            objects << t.name;
    for (const QString& object : std::as_const(objects)) {
        const auto row = named.constFind(object.toCaseFolded());
        if (row == named.constEnd()) {
            ADD_FAILURE() << object.toStdString() << " has no caption";
            continue;
        }
        for (const char* language : {"ENG", "EST", "LAT", "FIN"})
            EXPECT_FALSE(row->value(QLatin1String(language)).trimmed().isEmpty()) << object.toStdString() << " " << language;
    }
}

// A link is shown by its name where a field picker lists a record's links
// ("Partner" of IDPartner): the dictionary names it in every language.
TEST(TemplateForms, TheLinksThePickersShowHaveTheirCaptions)
{
    QHash<QString, QHash<QString, QString>> named;
    for (const auto& row : rowsOf(setupFile(QStringLiteral("QELLanguage"))))
        named.insert(row.value(QStringLiteral("Name")).toCaseFolded(), row);
    const struct {
        const char* link;
        const char* en;
        const char* et;
        const char* lv;
        const char* fi;
    } cases[] = {{"Partner", "Partner", "Partner", "Partneris", "Kumppani"}};
    for (const auto& c : cases) {
        const auto row = named.constFind(QString::fromLatin1(c.link).toCaseFolded());
        ASSERT_NE(row, named.constEnd()) << c.link;
        EXPECT_EQ(row->value(QStringLiteral("ENG")), QString::fromUtf8(c.en)) << c.link;
        EXPECT_EQ(row->value(QStringLiteral("EST")), QString::fromUtf8(c.et)) << c.link;
        EXPECT_EQ(row->value(QStringLiteral("LAT")), QString::fromUtf8(c.lv)) << c.link;
        EXPECT_EQ(row->value(QStringLiteral("FIN")), QString::fromUtf8(c.fi)) << c.link;
    }
}

// The navigator: seven folders named in four languages, every shortcut in a
// folder of the template and opening a form of its kind (a list, a document
// form where New starts a document, or the company card), every document list with its
// document beside it, every folder with shortcuts, captions of every language.
TEST(TemplateForms, NavigatorFoldersAndShortcuts)
{
    QSet<QString> folders, used;
    QHash<QString, QString> formKinds, formTypes;
    for (const auto& row : rowsOf(setupFile(QStringLiteral("QELTree")))) {
        folders.insert(row.value(QStringLiteral("QELIndex")));
        for (const char* name : {"Name", "NameENG", "NameEST", "NameLAT", "NameFIN"})
            EXPECT_FALSE(row.value(QLatin1String(name)).isEmpty()) << row.value(QStringLiteral("QELIndex")).toStdString();
    }
    EXPECT_EQ(folders, (QSet<QString>{QStringLiteral("QELRegisters"), QStringLiteral("QELSales"), QStringLiteral("QELPurchases"),
                                       QStringLiteral("QELStock"), QStringLiteral("QELProduction"), QStringLiteral("QELPayments"),
                                       QStringLiteral("QELSettings")}));
    for (const auto& row : rowsOf(setupFile(QStringLiteral("QELForms")))) {
        formKinds.insert(row.value(QStringLiteral("QELIndex")), row.value(QStringLiteral("Type")));
        formTypes.insert(row.value(QStringLiteral("QELIndex")), row.value(QStringLiteral("QelID")));
    }
    // Per folder, the object types of its list and document shortcuts.
    QHash<QString, QSet<QString>> documentLists, documentForms;
    for (const auto& row : rowsOf(setupFile(QStringLiteral("QELShortcut")))) {
        const QString index = row.value(QStringLiteral("QELIndex"));
        const QString form = row.value(QStringLiteral("IDQELForms"));
        const QString folder = row.value(QStringLiteral("IDQELTree"));
        const QString kind = row.value(QStringLiteral("Type"));
        EXPECT_TRUE(index.startsWith(QLatin1String("QEL"))) << index.toStdString();
        EXPECT_TRUE(folders.contains(folder)) << index.toStdString();
        EXPECT_TRUE(kind == QLatin1String("1") || kind == QLatin1String("2") || kind == QLatin1String("4"))
            << index.toStdString();
        EXPECT_EQ(formKinds.value(form), kind) << index.toStdString();
        const QString type = formTypes.value(form);
        const bool document = QStringList{QStringLiteral("SD"), QStringLiteral("PD"), QStringLiteral("DD"),
                                          QStringLiteral("VD")}
                                  .contains(type.left(2));
        if (document)
            (kind == QLatin1String("1") ? documentLists : documentForms)[folder].insert(type);
        used.insert(folder);
        const QStringList captions = row.value(QStringLiteral("LCNames")).split(QStringLiteral("\r\n"));
        EXPECT_EQ(captions.size(), 3) << index.toStdString();
        for (const QString& key : {QStringLiteral("_3="), QStringLiteral("_6="), QStringLiteral("_8=")})
            EXPECT_EQ(captions.filter(QRegularExpression(QStringLiteral("^") + key + QStringLiteral(".+"))).size(), 1)
                << index.toStdString() << " " << key.toStdString();
    }
    EXPECT_EQ(used, folders);
    for (auto it = documentLists.cbegin(); it != documentLists.cend(); ++it)
        EXPECT_EQ(documentForms.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(documentLists.size(), 5);   // sales, purchases, stock, production, payments
}
