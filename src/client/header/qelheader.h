// QELHeader: the document header. It shows one record, the head record of
// a document, as the grid of label and value cells the form designer laid
// out (a DSInfo's two-dimensional CellArray), and edits it: typed text is
// checked and converted by the cell's data type (never run as a script: a
// number cell takes plain arithmetic), written into the header's row-edit
// cache over the document's record cache, validated by the cell's Valid
// script, and written to the database by Update.
//
// The inner control is a QTableView (HeaderView) over HeaderModel, which
// reads the display array the header fills by RefreshData; HeaderDelegate
// makes the editors (a line editor with the shared date typing, a combo box
// for value lists). Cells are reached through the field-group packing
// (aCells), so hidden feature groups leave no holes.
//
// Files: qelheader.cpp (life, binding, display, record operations),
// headeredit.cpp (the face's forwards of editing and navigation),
// headercommands.cpp (sub-commands and command targets),
// headerview.cpp (model, view, delegate), headerrules.cpp (rules without a
// widget), fieldpacking.cpp, datepicker.cpp; the memo editor is the grid's
// (shared/memoeditor.h). The work of one job each is done by the
// collaborators in the HeaderContext the face owns: HeaderLayout,
// CellEditing, HeaderNavigation, HeaderScripting, HeaderLookup (look-ups, drop-down, quick
// find, path picker), LinkForms, ExchangeRates, CellButtons, HeaderKeys,
// HeaderDesigner (ILayoutProps) and SubCommands.
#pragma once

#include "client/document/dochooks.h"
#include "client/document/delegatinglayoutprops.h"
#include "client/document/docinterfaces.h"
#include "client/grid/gridlookup.h"
#include "client/header/fieldpacking.h"
#include "client/header/headerrules.h"
#include "components/layout/displayarray.h"
#include "components/layout/sheetinfo.h"
#include "shared/commands.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;

namespace qel {

namespace grid {
class CellDialogs;
class DropDown;
class LinkList;
struct LinkSource;
}  // namespace grid

namespace header {
struct HeaderContext;
class CurrencyDialog;
class ExchangeRates;
class HeaderKeys;
class CellButtons;
class HeaderDesigner;
class HeaderLookup;
class LinkForms;
class SubCommands;
class FieldPathPicker;
class HeaderModel;
class HeaderView;
}  // namespace header

class QELHeader : public QWidget, public IQELDoc, public IQELCommands, public DelegatingLayoutProps {
    Q_OBJECT
public:
    explicit QELHeader(QWidget* parent = nullptr);
    ~QELHeader() override;

    // --- layout and cells ---------------------------------------------------------------------
    std::shared_ptr<layout::DSInfo> DocSheetInfo();
    // The cell shown at a display position (Row and Col set to it); null when none.
    header::CellPtr aCells(int row, int col) const;
    Variant CellArray() const;
    header::CellPtr CurrentCellInfo() const;
    int ColumnsNr() const;
    // The last display row + 1 (the rows the grid shows).
    int displayRows() const;
    // As high as its cells: every display row and the view's frame.
    QSize sizeHint() const override;
    QString ColumnsWidth() const;
    void setColumnsWidth(const QString& widths);
    bool Editable() const;
    void setEditable(bool on);
    bool RequiredFieldsExist() const;
    void setRequiredFieldsExist(bool on);
    void setIsItAddNewByOld(bool on);
    QString TableName;
    QString DocName;
    int DocNr = 0;
    bool AddingNew() const;
    // The current cell's editor: its selection and text (0 or "" without an editor);
    // Text is the current cell's shown text when no editor is open.
    int SelStart() const;
    int SelLength() const;
    QString SelText() const;
    QString Text() const;
    // The text a display position shows.
    QString shownText(int row, int col) const;
    // The named style a display position is drawn with.
    QString styleAt(int row, int col) const;
    // The background and text colour of a position (style, validity, required).
    QColor backgroundAt(int row, int col) const;
    QColor foregroundAt(int row, int col) const;
    // The data the header edits (the row-edit cache's data object).
    SDObjectPtr headData() const;
    header::HeaderView* view() const;
    header::HeaderModel* model() const;

    // --- IQELDoc --------------------------------------------------------------------------------
    // Takes the layout object of the document object (LayoutOB), or the given DSInfo.
    bool InitLayout(const Variant& layout) override;
    // Binds the head record; a new form id (or recreate) sets the layout up again.
    void Init(const SDObjectPtr& head, const Variant& bookmark, int32_t formId, bool recreate = false,
              bool addNew = false);
    bool Init(const SDObjectPtr& data, const Variant& bookmark) override;
    bool Refresh(const SDObjectPtr& data, const Variant& bookmark, const Variant& param) override;
    void Cleanup() override;
    bool SetMaster(IQELDoc* master) override;
    bool SetContainer(IQELDoc* container) override;
    int32_t GetUID() override;
    DocObjectPtr DocOB() override;
    bool AddNew() override;
    bool Update(bool ask, bool fastSave) override;
    bool CancelUpdate(bool) override { return false; }
    bool Delete(bool) override { return false; }
    bool Execute(const QString& command, Variant& param) override;
    // Typed requests (docinterfaces.h), the work of the sub-commands of those names (headercommands.cpp).
    void clearCacheAddNew() override;
    void focusFirst() override;
    void focusLast() override;
    void restoreFocus() override;
    void applyLanguage(const Variant& language) override;
    bool hasOpenDropDown() override { return CheckOpenCombos(); }

    // --- IQELCommands -----------------------------------------------------------------------------
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override;

    // --- ILayoutProps: DelegatingLayoutProps hands every call to the designer (headerdesigner.h) ------
    // Group 8 is the cell at the current position, group 4 the grid's Rows,
    // Cols and ColWidth; other group-4 calls go to the sheet (SheetILP).
    // The LOID of the cell the last move changed places with (0: an empty place or no move).
    int32_t lastShiftedLoid() const;
    ILayoutProps* ILP() { return this; }
    // Binds the designer's property browser to this header (InitPropH).
    void bindPropHandler();
    void setSheetILP(ILayoutProps* props);
    ILayoutProps* SheetILP() const;

    // --- the scripts (headerscript.cpp) ------------------------------------------------------------
    // A new record added and written at once, then shown as being added (the sub-command "AddFirst").
    bool AddFirst();

    // --- values ---------------------------------------------------------------------------------
    // Loads the record's values into the cells whose Expr begins with `what` (all when empty).
    void RefreshData(const QString& what = QString());
    QString DefaultDataScript();
    bool ReloadSheet(int32_t newId);
    // Every value cell's Valid script.
    void EvaluateAllValidScripts();
    // Commits the open editor into the record.
    void SaveChanges();
    void DiscardChanges();
    // The first shown required cell (the layout's or the run-time features'
    // mark) that is empty, in display order; nullopt when all are filled.
    // anyRequired: whether the header has shown required cells at all.
    std::optional<std::pair<int, int>> firstEmptyRequired(bool* anyRequired = nullptr) const;

    // --- editing (headeredit.cpp) -----------------------------------------------------------------
    // May the cell be edited (keyAscii: the key that starts the edit, 0 none).
    bool beginCellEdit(int row, int col, int keyAscii = 0);
    // A typed text for a cell: checked, converted, written, validated; false
    // when refused (cellError() says why, nothing is written).
    bool commitCellText(int row, int col, const QString& text);
    // Whether the typed text would be taken (the editor keeps a refused one).
    bool acceptsText(int row, int col, const QString& text, QString* error = nullptr) const;
    // A cell's place on the screen (global coordinates).
    QRect cellOnScreen(int row, int col) const;
    const QString& cellError() const;
    const QString& statusText() const;
    // The error number of the last save the database refused (0 when it went through).
    int32_t saveErrorNumber() const;
    // The value list of a cell (Yes/No, Select) and the look-up rows of a link combo.
    std::vector<header::ValueRow> listOf(const header::CellPtr& cell);
    // The condition that keeps the documents whose field matches the cell's
    // value or its selected part (the current cell and its editor's selection
    // when cell is null; else the whole value given); "" when none can be made.
    QString FilterBySel(const QString& alias, const header::CellPtr& cell = nullptr, const QString& value = QString());

    // --- navigation and keys ------------------------------------------------------------------------
    header::CellPtr NextCell(int row, int col);
    header::CellPtr PrevCell(int row, int col);
    header::CellPtr FirstCell() { return NextCell(0, -1); }
    header::CellPtr LastCell() { return PrevCell(displayRows() - 1, ColumnsNr()); }
    void CellSelect(int row, int col);
    int currentRow() const;
    int currentCol() const;
    // A key before the view handles it; true when consumed.
    bool handleKeyDown(int keyCode, int shiftState);
    // Ctrl+D in the code cell of a register: the next free code after the
    // typed one goes into the cell's editor (opened when needed), selected.
    // False when the cell is no code cell or no code can be proposed.
    bool proposeNextCode(QLineEdit* editor);
    // Runs a menu item on a cell (the menu's numbers, header::menuitem).
    void runMenuItem(int item, const header::CellPtr& cell, const QString& cellText, bool editedCell);
    // Edits a cell's field description in the memo editor; true unless it failed.
    bool EditFieldDescription(const header::CellPtr& cell);
    // The cell button of a position (date picker, memo editor, file and
    // folder choosers, link forms; a link combo's drop-down). keyOpen: opened
    // by Shift+F4, which opens a link combo's link form instead of its list.
    void buttonClick(int row, int col, bool keyOpen = false);
    bool hasButton(int row, int col) const;
    // Shift+F4 on a file or folder cell: the document or folder opens with
    // the desktop's opener after the user agreed; an address, a program or
    // anything missing is refused with the reason. Never starts a program.
    bool openCellFile(int row, int col);
    // A cell button is at work (its dialog or link form opening): keys do nothing meanwhile.
    bool ButtonBusy() const;
    // The dialogs of opening a file (the grid's; tests give their own).
    void setCellDialogs(grid::CellDialogs* dialogs);
    // Where file cells' relative names lie (set by the host).
    QString DocumentsFolder;

    // --- the drop-down of a link combo or own-list cell (the grid's drop-down) ----------------------
    // Opens the look-up rows under the cell on the row of its value; a text
    // typed into the cell's editor starts the search. False when the cell
    // has no look-up or may not be edited.
    bool OpenDropDown(int row, int col);
    // A drop-down is open (the sheet's "CheckOpenCombos").
    bool CheckOpenCombos() const;
    grid::DropDown* dropDown() const;
    // The field-path picker of structure cells (made on first use).
    header::FieldPathPicker* pathPicker() const;

    // --- exchange rates (qelheader.cpp) -----------------------------------------------------------
    // Fills missing exchange rates of the document from the currency register
    // (asks when none is found); keepRates false takes the rates for the
    // current deal date afresh. Runs the document's "Doc_ChangeCurRate".
    bool ValidateCurrency(bool keepRates);
    // Shows and edits the document's rates (the command "cmdDocCurrency").
    bool ShowCurrency();
    // The rates dialog, made on first use and kept.
    header::CurrencyDialog* currencyDialog();

    // --- deferred messages ------------------------------------------------------------------------
    // Posts the host's message (MsgId + 256), handed back as PostEvent(MsgId).
    void PostMsg(int msgId);

    // Dialogs the tests answer: the date picker and the memo editor run through these.
    std::function<bool(QDate& date)> pickDate;
    std::function<bool(QString& text, const QString& caption, bool locked, bool fixedFont)> editMemo;
    std::function<QString(const QString& start, bool folder)> chooseFile;

    // A host opens the link forms (LinkFormRequested is connected).
    bool hostOpensLinkForms() const;

Q_SIGNALS:
    void KeyDown(int& keyCode, int& shiftState);
    void LoadSheet(const QString& field);
    void ReBindSheets();
    void RemoveSheets();
    void DataChanged();
    // Tab or Enter past the last cell: the host moves the focus on (the
    // document's sheet to its rows).
    void TabNext();
    void PostEvent(int msgId);
    void CellError(int row, int col, const QString& text);
    // A link form is to be opened for the cell (the window's form cache opens
    // it). suffix: the answer commands' suffix to give the form, empty when
    // the form opens locked and its answer is not taken.
    void LinkFormRequested(const qel::header::CellPtr& cell, const QString& suffix, bool locked);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    ILayoutProps& layoutDesigner() override;

private:
    // A queued message of the header's own (header::msg) or the host's.
    void handleMessage(int message);
    void bindHead(const SDObjectPtr& head, const Variant& bookmark);
    // A new row in the row-edit cache over the document's rows.
    void startNewRecord(const ds::CachePtr& edit);

    // The state and the collaborators (headercontext.h).
    std::unique_ptr<header::HeaderContext> m_c;
};

}  // namespace qel
