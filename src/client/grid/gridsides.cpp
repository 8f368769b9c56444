// The grid context's side of the collaborators' interfaces (gridsides.h).
#include "client/grid/gridsides.h"

#include "client/grid/gridbinding.h"
#include "client/grid/gridcontext.h"
#include "client/grid/qelgrid.h"

namespace qel::grid {

namespace {

class KeyboardSide final : public GridKeyboard::Grid {
public:
    explicit KeyboardSide(GridContext& ctx) : c(ctx) {}

    QELBug& bug() override { return c.bug; }
    bool allowRowSelect() const override { return c.allowRowSelect; }
    bool dataChanged() const override { return c.dataChanged; }
    bool rowEdited() const override { return c.rowEditActive || c.dataChanged || c.newRowAdded; }
    bool cellRefused() const override { return !c.cellError.isEmpty(); }
    bool closed() const override { return c.gridClosed; }
    Variant editedRowBookmark() const override { return c.editedRowBookmark(); }
    Variant runScript(const QString& name) override { return c.runScript(name); }
    void positionSheet(const Variant& bookmark) override { c.positionSheet(bookmark); }
    void setStatus(const QString& text) override { c.setStatus(text); }
    bool isLinkCell(int col) override { return c.dropDowns->linkSourceOf(col).valid; }
    bool duplicateCurrentRow() override { return c.clipboard->duplicateCurrentRow(); }
    bool mayDelete() override { return c.rowSave->mayDelete(); }
    void deleteSelectedRows() override { c.rowSave->deleteSelectedRows(); }
    void lookupAfresh() override
    {
        c.dropDowns->suppressLookup(false);
        c.dropDowns->setLookupChosen(false);
    }
    void dropWaits() override
    {
        c.rowDocument->dropSelectTarget();
        c.linkForms->dropLinkFormWait();
    }
    void dropTreeTarget() override { c.listPicker->dropTreeTarget(); }
    void rowLeft() override { c.rowSave->forgetPendingValid(); }
    bool rowWhen() const override { return c.cellEdit->rowWhen(); }
    void setRowWhen(bool allowed) override { c.cellEdit->setRowWhen(allowed); }
    void noteRowChange(const Variant& bookmark) override { c.binding->noteRowChange(bookmark); }

private:
    GridContext& c;
};

class FooterSide final : public GridFooterTotals::Grid {
public:
    explicit FooterSide(GridContext& ctx) : c(ctx) {}

    QELBug& bug() override { return c.bug; }
    bool closed() const override { return c.gridClosed; }

private:
    GridContext& c;
};

class CellButtonsSide final : public GridCellButtons::Grid {
public:
    explicit CellButtonsSide(GridContext& ctx) : c(ctx) {}

    QELBug& bug() override { return c.bug; }
    CellDialogs& dialogs() override { return *c.dialogs; }
    void setStatus(const QString& text) override { c.setStatus(text); }
    bool openListPicker(int col, bool view) override { return c.listPicker->OpenListPicker(col, view); }
    bool openPathPicker(int col) override { return c.listPicker->OpenPathPicker(col); }

private:
    GridContext& c;
};

}  // namespace

std::unique_ptr<GridKeyboard::Grid> keyboardSide(GridContext& ctx)
{
    return std::make_unique<KeyboardSide>(ctx);
}

std::unique_ptr<GridFooterTotals::Grid> footerSide(GridContext& ctx)
{
    return std::make_unique<FooterSide>(ctx);
}

std::unique_ptr<GridCellButtons::Grid> cellButtonsSide(GridContext& ctx)
{
    return std::make_unique<CellButtonsSide>(ctx);
}

}  // namespace qel::grid
