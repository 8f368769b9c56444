// The real header and rows browser as parts of the document sheet, and the
// look-up of a part by its name.
#include "client/sheet/sheetparts.h"

#include "client/browser/qelbrowser.h"
#include "client/grid/gridview.h"
#include "client/grid/qelgrid.h"
#include "client/header/headerview.h"
#include "client/header/qelheader.h"
#include "client/sheet/sheetconst.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/collections.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

namespace qel {

// Every other member has an inline body, so this destructor gives the class one out-of-line
// virtual, and common C++ ABIs place the vtable beside it.
SheetPartOps::~SheetPartOps() = default;

namespace {

// The texts of a table's rows as a user reads them: one line per row with
// any text, the non-empty cells separated by tabs.
QString linesOf(int rows, int cols, const std::function<QString(int, int)>& text)
{
    // Cells are trimmed before the test, so blanks alone count as empty. A row of "A", "" and " B
    // " becomes "A", a tab, "B": the gap is closed, so a text's place in its line does not tell
    // its column. With no rows the result is "".
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            if (const QString t = text(r, c).trimmed(); !t.isEmpty())
                cells << t;
        if (!cells.isEmpty())
            lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

SheetPartFactory& installedRowsFactory()
{
    // A function-local static is built at first use, so the setter and the getter below share one
    // factory whatever the order in which source files are initialised.
    static SheetPartFactory f;
    return f;
}

// The header's operations for the sheet.
class HeaderOps : public SheetPartOps {
public:
    explicit HeaderOps(QELHeader* h) : m_h(h) {}
    void saveChanges() override { m_h->SaveChanges(); }
    void discardChanges() override { m_h->DiscardChanges(); }
    void evaluateAllValidScripts() override { m_h->EvaluateAllValidScripts(); }
    void refreshData(const QString& what) override { m_h->RefreshData(what); }
    QString defaultDataScript() override { return m_h->DefaultDataScript(); }
    void setIsItAddNewByOld(bool on) override { m_h->setIsItAddNewByOld(on); }
    void setDocName(const QString& name) override { m_h->DocName = name; }
    void setTableName(const QString& name) override { m_h->TableName = name; }
    void setDocNr(int nr) override { m_h->DocNr = nr; }
    void setRequiredFieldsExist(bool on) override { m_h->setRequiredFieldsExist(on); }
    QString emptyRequired(bool focus) override
    {
        // The position is a pair in the order that aCells and CellSelect take. Without focus the
        // call only looks and moves nothing, so the sheet can ask first, show its message, and
        // then call again to put the user in the cell. A cell without a caption is named by its
        // expression, so "" is kept for "all filled" as long as the cell has either text.
        const auto at = m_h->firstEmptyRequired();
        if (!at)
            return QString();
        const header::CellPtr cell = m_h->aCells(at->first, at->second);
        if (focus) {
            m_h->CellSelect(at->first, at->second);
            m_h->view()->setFocus(Qt::OtherFocusReason);
        }
        const QString caption = cell->caption().trimmed();
        return caption.isEmpty() ? cell->expr() : caption;
    }
    void setAuthor(int32_t userId) override
    {
        // The author is written only for a nonzero user on a current record that has both REFTYPE
        // and IDQELUser. REFTYPE is only looked up to tell which records qualify, its value is not
        // read. In all other cases the record stays as it is, without an error.
        const SDObjectPtr head = m_h->headData();
        const ds::CachePtr record = head ? head->Data() : nullptr;
        if (userId != 0 && record && !record->isBOF() && !record->isEOF()
            && record->fieldIndex(QStringLiteral("REFTYPE")) >= 0 && record->fieldIndex(QStringLiteral("IDQELUser")) >= 0)
            record->setField(QStringLiteral("IDQELUser"), Variant(int(userId)));
    }
    bool checkOpenCombos() override { return m_h->hasOpenDropDown(); }
    QString lastError() override { return m_h->statusText(); }
    int32_t lastErrorNumber() override { return m_h->saveErrorNumber(); }
    QString shownText() override
    {
        const QELHeader* h = m_h;
        return linesOf(h->displayRows(), h->ColumnsNr(), [h](int r, int c) { return h->shownText(r, c); });
    }

private:
    // The pointer does not own the header. It turns null when the widget is destroyed, and the
    // methods use it without a test, so these operations may be called only while the header
    // lives.
    QPointer<QELHeader> m_h;
};

// The rows browser's operations for the sheet.
class BrowserOps : public SheetPartOps {
public:
    explicit BrowserOps(QELBrowser* b) : m_b(b) {}
    void saveChanges() override { m_b->SaveChanges(); }
    void discardChanges() override { m_b->DiscardChanges(); }
    void evaluateAllValidScripts() override { m_b->EvaluateAllValidScripts(); }
    void refreshData(const QString& what) override { m_b->RefreshData(what); }
    QString defaultDataScript() override { return m_b->DefaultDataScript(); }
    void setIsItAddNewByOld(bool on) override { m_b->setIsItAddNewByOld(on); }
    void setDocName(const QString& name) override { m_b->DocName = name; }
    void setDocNr(int nr) override { m_b->DocNr = nr; }
    void setLanguage(const QString& language) override { m_b->SetLanguage(Variant(language)); }
    bool checkOpenCombos() override { return m_b->CheckOpenCombos(); }
    void rebind() override { m_b->Rebind(); }
    QString activeSheetName() override { return m_b->ActiveSheetName(); }
    SDObjectPtr rowOB(bool first) override { return m_b->GetOB(first); }
    bool shiftFocus(const QString& how) override { return m_b->ShiftFocus(how); }
    bool hasDeepLinks() override { return m_b->hasDeepLinks(); }
    Variant parametersCollection() override
    {
        // A new collection is filled at each call, so entries the caller adds to it do not reach
        // the browser. Add takes the value first and the key second, the reverse of the pair.
        auto bag = std::make_shared<SCollection>();
        for (const auto& [key, value] : m_b->ParametersCollection())
            bag->Add(value, key);
        return Variant(ObjectPtr(bag));
    }
    bool importParameters(const QString& reportName, const QString& tableName) override
    {
        return m_b->ImportParameters(reportName, tableName);
    }
    void cleanup() override { m_b->CleanupAll(); }
    QString lastError() override { return m_b->lastSaveError(); }
    int32_t lastErrorNumber() override { return m_b->lastSaveErrorNumber(); }
    QString shownText() override
    {
        // The active row sheet: its captions, then its rows.
        const QELGrid* g = m_b->activeGrid();
        const grid::GridView* view = g ? g->GridCtrl() : nullptr;
        if (!view || !view->model())
            return QString();
        const QAbstractItemModel* model = view->model();
        // The visible columns are gathered first, so that linesOf can count without gaps. With
        // columns 0 to 2 and column 1 hidden, shown is {0, 2} and cell 1 of a line is read from
        // model column 2.
        std::vector<int> shown;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!view->isColumnHidden(c))
                shown.push_back(c);
        const int cols = int(shown.size());
        // One row more than the model has is asked for, because row 0 is the captions. Row r is
        // therefore model row r - 1: three data rows give r from 0 to 3, and r = 3 reads model row
        // 2.
        return linesOf(model->rowCount() + 1, cols, [&](int r, int c) {
            const int col = shown[std::size_t(c)];
            return r == 0 ? model->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString()
                          : model->index(r - 1, col).data(Qt::DisplayRole).toString();
        });
    }

private:
    QPointer<QELBrowser> m_b;
};

}  // namespace

void setRowsPartFactory(SheetPartFactory factory)
{
    installedRowsFactory() = std::move(factory);
}

const SheetPartFactory& rowsPartFactory()
{
    // The reference is to the installed factory itself and not to a copy, so a later
    // setRowsPartFactory shows through it.
    return installedRowsFactory();
}

SheetPart headerPart(QELHeader* header)
{
    // The same object serves as widget and as document interface. Only the operations are owned by
    // the part; the header's lifetime is left to others.
    return {header, header, std::make_shared<HeaderOps>(header)};
}

SheetPart browserPart(QELBrowser* browser)
{
    return {browser, browser, std::make_shared<BrowserOps>(browser)};
}

QString SheetPartSet::spelled(const QString& name)
{
    // Callers may pass any case: "dochead" comes back as "DocHead". The "" for an unknown name
    // lets them test the name and normalise it in one call.
    for (const char* p : {sheetpart::List, sheetpart::Head, sheetpart::Rows})
        if (sheet::sameName(name, p))
            return QString::fromLatin1(p);
    return QString();
}

IQELDoc* SheetPartSet::doc(const QString& name) const
{
    // A null answer has two meanings: the name is unknown, or the part is not set yet. Use spelled
    // to tell them apart.
    if (sheet::sameName(name, sheetpart::List))
        return list;
    if (sheet::sameName(name, sheetpart::Head))
        return head.doc;
    if (sheet::sameName(name, sheetpart::Rows))
        return rows.doc;
    return nullptr;
}

QWidget* SheetPartSet::widget(const QString& name) const
{
    if (sheet::sameName(name, sheetpart::List))
        return list;
    if (sheet::sameName(name, sheetpart::Head))
        return head.widget;
    if (sheet::sameName(name, sheetpart::Rows))
        return rows.widget;
    return nullptr;
}

bool sheet::passTo(IQELDoc* part, const QString& command, Variant& param)
{
    // A missing part answers false, the same as a part that does not carry out the command. The
    // parameter is passed by reference, so the part can hand a value back in it.
    return part ? part->Execute(command, param) : false;
}

bool sheet::passAlone(IQELDoc* part, const QString& command)
{
    // Execute needs a variable to refer to, so a local one marked as missing is passed. Anything
    // the part writes into it is lost on return.
    Variant none = Variant::missing();
    return passTo(part, command, none);
}

}  // namespace qel
