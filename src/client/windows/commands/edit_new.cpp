// Edit and new commands of the data windows: the edit toggle under "no
// automatic edit", an empty new record, a new record from the default-data
// menu (a saved set, or a copy of the current document), and a copy of the
// current document (the list window copies on the server).
#include "client/grid/qelgrid.h"
#include "client/scripting/defaultdata.h"
#include "client/sheet/docsheetapi.h"
#include "client/shell/mainwin/status.h"
#include "client/windows/commands/defaultdata_choosers.h"
#include "client/windows/commands/handlers.h"
#include "components/dataserver/core/database_kind.h"
#include "components/dataserver/server/params.h"
#include "shared/msgbox.h"
#include "shared/progress.h"
#include "shared/uistrings.h"

namespace qel::wincmd {

namespace {

bool edit(CommandWindow& w, QELDocObject& doc)
{
    if (!w.noAutoEdit())
        return true;
    if (doc.LockState(doc::lock::NoAutoEdit)) {
        doc.setLockState(doc::lock::NoAutoEdit, false);
        doc.EnableCommands(true, doc::category::EditToggle);
    } else if (!doc.isAddNew && !doc.isChanged) {
        // A document with pending changes cannot be locked again.
        doc.setLockState(doc::lock::NoAutoEdit, true);
        doc.EnableCommands(true, doc::category::EditToggle);
    }
    if (w.kindInfo().gridRows) {
        sendTo(w.grid(), QStringLiteral("onDataEdit"));
    } else if (IQELDoc* sheet = w.sheet()) {
        sendTo(sheet, QStringLiteral("onDataEdit"));
        sendTo(sheet, QStringLiteral("SetFocusToActiveCtrl"));
    }
    return true;
}

// Editing is open at once for a new record when the user turned automatic editing off.
void openForNewRecord(CommandWindow& w, QELDocObject& doc)
{
    if (w.noAutoEdit() && !doc.isReport())
        doc.setLockState(doc::lock::NoAutoEdit, false);
}

bool listNew(CommandWindow& w, QELDocObject& doc)
{
    QELGrid* grid = w.grid();
    if (!grid || doc.UnStable())
        return false;
    if (doc.useCustomEditFunctions) {
        if (grid->OnAddNew.isEmpty() || !docEvaluateScript(doc, window::handler(grid->OnAddNew)).isTrue())
            return false;
        sendTo(grid, QStringLiteral("cmdOnAddNew"));
        doc.isAddNew = true;
        openForNewRecord(w, doc);
        if (const DocObjectPtr gridDoc = grid->DocOB()) {
            gridDoc->isAddNew = true;
            gridDoc->setLocked(false);
        }
        doc.EnableCommands(true, doc::category::All);
        return true;
    }
    openForNewRecord(w, doc);
    if (doc.LockedForAddNew())
        return false;
    sendTo(grid, QStringLiteral("cmdOnAddNew"));
    return doc.AddNew();
}

void afterNewRecord(CommandWindow& w, QELDocObject& doc)
{
    doc.setLocked(false);
    if (w.kindInfo().oneSheet)
        doc.EnableCommands(w.activated(), doc::category::Functions);
}

bool documentNew(CommandWindow& w, QELDocObject& doc)
{
    if (doc.UnStable())
        return false;
    DocSheetApi* sheet = w.sheet();
    if (w.kindInfo().scriptEdits && doc.useCustomEditFunctions) {
        if (!sendTo(sheet, QStringLiteral("cmdOnAddNew")))
            return false;
        doc.isAddNew = true;
        doc.isChanged = true;
        if (w.noAutoEdit()) {
            doc.setLockState(doc::lock::NoAutoEdit, false);
            if (const std::shared_ptr<IQELDoc> container = doc.Container.lock())
                if (const DocObjectPtr containerDoc = container->DocOB())
                    containerDoc->setLockState(doc::lock::NoAutoEdit, false);
        }
        if (const DocObjectPtr sheetDoc = sheet->DocOB()) {
            sheetDoc->isAddNew = true;
            sheetDoc->setLocked(false);
        }
        doc.EnableCommands(true, doc::category::All);
        return true;
    }
    bool started = doc.AddNew();
    if (const DocObjectPtr fillDoc = sheetDocOf(w))
        scripting::fillCellsWithDefaultData(*fillDoc, false, QString());
    if (!sendTo(sheet, QStringLiteral("cmdOnAddNew"))) {
        // The sheet refused the new record and said why on the status line:
        // the record goes without a question and the reason stays shown.
        QELStatus& status = QELStatus::instance();
        const QString reason = status.MsgText();
        if (doc.isAddNew)
            doc.isChanged = true;   // a started record is a change to discard
        doc.CancelUpdate(false, false);
        status.Message(reason, 0);
        started = false;
    }
    if (w.kindInfo().sheetTabs)
        for (int32_t i = 1; i <= w.sheetCount(); ++i)
            if (i != w.curSheet())
                w.markSheetForReload(i);
    sendTo(sheet, QStringLiteral("cmdRecomputeAmounts"));
    afterNewRecord(w, doc);
    return started;
}

// A new record as a copy of the current document, with the sheet's copy
// sub-commands around it.
void copySequence(CommandWindow& w, QELDocObject& doc, const Variant& menuText, const QString& between,
                  bool flagAfterBefore)
{
    DocSheetApi* sheet = w.sheet();
    if (!sheet)
        return;
    if (flagAfterBefore) {
        sendTo(sheet, QStringLiteral("cmdBeforeNewByOld"), menuText);
        sheet->setIsItAddNewByOld(true);
    } else {
        sheet->setIsItAddNewByOld(true);
        sendTo(sheet, QStringLiteral("cmdBeforeNewByOld"), menuText);
    }
    doc.AddNew();
    sheet->setIsItAddNewByOld(false);
    sendTo(sheet, QStringLiteral("cmdOnAddNew"));
    if (!between.isEmpty())
        sendTo(sheet, between);
    sendTo(sheet, QStringLiteral("cmdAfterNewByOld"), menuText);
}

// The stock reservations of the current document's rows (a receipt with
// series cannot be credited by a copy).
int32_t stockReservations(QELDocObject& doc)
{
    const SDObjectPtr data = doc.DataOB();
    const DataGlobalsPtr session = doc.GData();
    if (!data || !session)
        return 0;
    // The document's ID is a number read from its own record.
    const int32_t id = data->Field(QStringLiteral("ID")).toLongOr(0);
    const SDObjectPtr count = session->QueryData(
        QStringLiteral("SELECT COUNT(S.ID) AS C FROM DDStoreDRow R, DRStockReserve S WHERE R.IDDoc=")
        + QString::number(id) + QStringLiteral(" AND R.ID=S.IDDDStoreDRow"));
    return count ? count->Field(QStringLiteral("C")).toLongOr(0) : 0;
}

bool documentNewFromMenu(CommandWindow& w, QELDocObject& doc)
{
    if (doc.UnStable() || !showDefaultDataList(doc, true))
        return false;
    const QString chosen = doc.DefaultDataFromMenu;
    const NewFromMenuEntry entry = newFromMenuEntry(chosen);
    bool started = true;
    switch (entry) {
    case NewFromMenuEntry::DefaultDataSet:
        started = doc.AddNew();
        if (const DocObjectPtr fillDoc = sheetDocOf(w))
            scripting::fillCellsWithDefaultData(*fillDoc, true, chosen);
        sendTo(w.sheet(), QStringLiteral("cmdOnAddNew"));
        sendTo(w.sheet(), QStringLiteral("cmdRecomputeAmounts"));
        break;
    case NewFromMenuEntry::CreditByOld:
        if (stockReservations(doc) > 0) {
            docMsgBox(UIStrings::GetUIString(text::CreditRefused), msgstyle::Exclamation);
            started = false;
            break;
        }
        copySequence(w, doc, Variant(chosen), newFromMenuSubCommand(entry), w.kindInfo().sheetTabs);
        break;
    default:
        copySequence(w, doc, Variant(chosen), newFromMenuSubCommand(entry), false);
        break;
    }
    if (started) {
        afterNewRecord(w, doc);
        started = doc.isAddNew;
    }
    return started;
}

bool documentNewByOld(CommandWindow& w, QELDocObject& doc)
{
    DocSheetApi* sheet = w.sheet();
    if (doc.UnStable() || !sheet)
        return false;
    // The flag stays up until the copy is complete.
    sheet->setIsItAddNewByOld(true);
    sendTo(sheet, QStringLiteral("cmdBeforeNewByOld"));
    doc.AddNew();
    sendTo(sheet, QStringLiteral("cmdOnAddNew"));
    sendTo(sheet, QStringLiteral("cmdAfterNewByOld"));
    sheet->setIsItAddNewByOld(false);
    afterNewRecord(w, doc);
    return doc.isAddNew;
}

// The list window copies the selected documents on the server.
bool listNewByOld(CommandWindow& w, QELDocObject& doc)
{
    const DataGlobalsPtr session = doc.GData();
    if (!session || ds::dbkind::isFile(session->DBType())) {
        docMsgBox(UIStrings::GetUIString(text::NotOnAccess), msgstyle::Exclamation);
        return false;
    }
    QELGrid* grid = w.grid();
    const SDObjectPtr data = doc.DataOB();
    if (doc.UnStable() || !grid || !data)
        return false;
    const std::vector<int32_t> ids = grid->MakeIDArray(QString());
    const ds::ParamsPtr params = ds::IQELParamsImpl::create();
    params->setItem(QStringLiteral("ShowDlg"), Variant(true));
    params->setItem(QStringLiteral("RefType"), data->Field(QStringLiteral("RefType")));
    for (size_t i = 0; i < ids.size(); ++i)
        params->setItem(QStringLiteral("ID"), QString::number(i + 1), Variant(int(ids[i])));
    const Variant document = data->Field(QStringLiteral("GDocument"));
    int32_t newId = 0;
    {
        Proc p(w.bug(), handlerSource(w, Command::DataNewByOld));
        p.setErrorAction(action::GoOn);   // a failed copy leaves the list as it is
        p.run([&] {
            p.step([&] {
                if (!document.isObject())
                    return;
                QelIProcessor processor;
                newId = processor
                            .FuncExecute(document.toObject(), QStringLiteral("CloneDocument"), params,
                                         UIStrings::GetUIString(text::NewByOldCaption).remove(QLatin1Char('&')))
                            .toLongOr(0);
            });
        });
    }
    if (newId == 0)
        return false;
    if (grid)
        grid->refreshAll();
    const ds::CachePtr cache = cacheOf(w);
    if (cache && cache->Find(QStringLiteral("ID=") + QString::number(newId)) && grid)
        grid->showBookmark(cache->Bookmark());
    return true;
}

}  // namespace

bool runEdit(CommandWindow& w, Command command)
{
    const DocObjectPtr doc = w.doc();
    if (!doc)
        return false;
    const bool list = w.kindInfo().gridRows;
    switch (command) {
    case Command::DataEdit:
        return edit(w, *doc);
    case Command::DataNew:
        return list ? listNew(w, *doc) : documentNew(w, *doc);
    case Command::DataNewFromMenu:
        return documentNewFromMenu(w, *doc);
    default:
        return list ? listNewByOld(w, *doc) : documentNewByOld(w, *doc);
    }
}

}  // namespace qel::wincmd
