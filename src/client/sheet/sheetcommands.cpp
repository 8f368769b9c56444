// The sub-commands of the document sheet (IQELDoc::Execute): one table of
// names in the order they are tested, each passing the command on to its
// parts (list, header, rows) or handling it here. A name the table does not
// hold answers false and changes nothing.
#include "client/sheet/qeldocsheet.h"

#include "client/sheet/sheetconst.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/params.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>

namespace qel {

namespace {

using namespace sheet;
using Handler = bool (*)(QELDocSheet&, Variant&);

QString partName(const char* p)
{
    return QString::fromLatin1(p);
}

}  // namespace

bool QELDocSheet::passTo(IQELDoc* part, const QString& command, Variant& param)
{
    return part ? part->Execute(command, param) : false;
}

bool QELDocSheet::passAlone(IQELDoc* part, const QString& command)
{
    Variant none = Variant::missing();
    return passTo(part, command, none);
}

bool QELDocSheet::passToActive(const QString& command, Variant& param, bool quietly)
{
    const QString active = ActiveControlName();
    m_lastFilterPart = active;
    if (IQELDoc* part = partDoc(active))
        return passTo(part, command, param);
    if (!quietly)
        return false;
    return false;
}

bool QELDocSheet::Execute(const QString& command, Variant& param)
{
    struct Entry {
        const char* name;
        Handler handler;
    };
    // In the order the names are tested.
    static const Entry table[] = {
        {"setHeadRequiredFieldsExist",
         [](QELDocSheet& s, Variant&) { s.m_head.ops->setRequiredFieldsExist(true); return true; }},
        {"clearHeadRequiredFieldsExist",
         [](QELDocSheet& s, Variant&) { s.m_head.ops->setRequiredFieldsExist(false); return true; }},
        {"setBrowRequiredFieldsExist",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("setRequiredFieldsExist"), p); return true; }},
        {"clearBrowRequiredFieldsExist",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("clearRequiredFieldsExist"), p); return true; }},
        {"cmdEditCopyHeaderToHTML",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_head.doc, QStringLiteral("cmdEditCopyHeaderToHTML"), p); return true; }},
        {"getSelRowCount",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("getSelRowCount"), p); return true; }},
        {"SetFilterIcon",
         [](QELDocSheet& s, Variant& p) {
             if (IQELDoc* part = s.partDoc(s.ActiveControlName()))
                 part->Execute(QStringLiteral("SetFilterIcon"), p);
             return true;
         }},
        {"SelectAllRecords",
         [](QELDocSheet& s, Variant&) {
             if (s.ActiveControlName() == QLatin1String(sheetpart::Rows))
                 s.passAlone(s.m_rows.doc, QStringLiteral("SelectAllRecords"));
             return true;
         }},
        {"listSelectRecords",
         [](QELDocSheet& s, Variant& p) {
             if (s.ActiveControlName() != QLatin1String(sheetpart::Rows))
                 return false;
             s.passTo(s.m_rows.doc, QStringLiteral("listSelectRecords"), p);
             return true;
         }},
        {"SetFocusToHeader", [](QELDocSheet& s, Variant&) { s.setFocusToHeader(); return true; }},
        {"SetFocusToActiveCtrl", [](QELDocSheet& s, Variant&) { s.setFocusToActiveCtrl(); return true; }},
        {"Initialize", [](QELDocSheet& s, Variant&) { return s.initializeCommand(); }},
        {"cmdSelectRecordID", [](QELDocSheet& s, Variant& p) { return s.selectRecordCommand(p); }},
        {"cmdOnAddNew", [](QELDocSheet& s, Variant&) { return s.cmdOnAddNew(); }},
        {"cmdDocListRebind", [](QELDocSheet& s, Variant&) { s.m_list->Rebind(); return true; }},
        {"cmdViewRefreshAll",
         [](QELDocSheet& s, Variant&) { return s.passAlone(s.m_list, QStringLiteral("cmdViewRefreshAll")); }},
        {"CheckOpenCombos",
         [](QELDocSheet& s, Variant&) {
             bool open = s.m_head.ops->checkOpenCombos();
             if (!open && s.m_layout && s.m_layout->flag(layout::DSInfo::Browser))
                 open = s.m_rows.ops->checkOpenCombos();
             return open;
         }},
        {"Show",
         [](QELDocSheet& s, Variant&) {
             // The form script is compiled once the sheet shows, so that a
             // text that does not compile is told at once.
             if (s.m_doc)
                 docCompileScript(*s.m_doc);
             if (s.m_layout && s.m_layout->flag(layout::DSInfo::List))
                 s.passAlone(s.m_list, QStringLiteral("Show"));
             s.passAlone(s.m_head.doc, QStringLiteral("Show"));
             if (s.m_layout && s.m_layout->flag(layout::DSInfo::Browser))
                 s.passAlone(s.m_rows.doc, QStringLiteral("Show"));
             return true;
         }},
        {"AddFirst",
         [](QELDocSheet& s, Variant&) {
             const bool list = s.m_layout && s.m_layout->flag(layout::DSInfo::List);
             if (list) {
                 s.passAlone(s.m_list, QStringLiteral("cmdGridDisable"));
                 s.passAlone(s.m_list, QStringLiteral("AddFirst"));
             }
             s.passAlone(s.m_head.doc, QStringLiteral("AddFirst"));
             if (s.m_layout && s.m_layout->flag(layout::DSInfo::Browser))
                 s.passAlone(s.m_rows.doc, QStringLiteral("AddFirst"));
             s.m_doc->setLocked(false);
             s.m_doc->isBlank = true;
             s.setListEnabled(false);
             return true;
         }},
        {"setBookmark", [](QELDocSheet& s, Variant& p) { return s.setBookmarkCommand(p); }},
        {"setCurrencyMode",
         [](QELDocSheet& s, Variant&) {
             if (s.m_lister)
                 s.passAlone(s.m_list, QStringLiteral("setCurrencyMode"));
             s.passAlone(s.m_head.doc, QStringLiteral("setCurrencyMode"));
             s.passAlone(s.m_rows.doc, QStringLiteral("setCurrencyMode"));
             return true;
         }},
        {"cmdDocCurrency",
         [](QELDocSheet& s, Variant&) { return s.passAlone(s.m_head.doc, QStringLiteral("cmdDocCurrency")); }},
        {"setRowBookmark",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("setRowBookmark"), p); return false; }},
        {"getActiveCell",
         [](QELDocSheet& s, Variant& p) { s.passToActive(QStringLiteral("getActiveCell"), p, true); return false; }},
        {"getFilterBySel",
         [](QELDocSheet& s, Variant& p) { s.passToActive(QStringLiteral("getFilterBySel"), p, true); return true; }},
        {"clearLastFilterBySel", [](QELDocSheet& s, Variant& p) { return s.clearLastFilterBySel(p); }},
        {"clearFilterBySel",
         [](QELDocSheet& s, Variant&) {
             for (IQELDoc* part : {static_cast<IQELDoc*>(s.m_list), s.m_head.doc, s.m_rows.doc})
                 s.passAlone(part, QStringLiteral("clearFilterBySel"));
             return true;
         }},
        {"getRowFilterStatus", [](QELDocSheet& s, Variant& p) { return s.rowFilterStatus(p); }},
        {"setRowFilter",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("setRowFilter"), p); return true; }},
        {"setExRowFilter",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("setExRowFilter"), p); return true; }},
        {"clearRowFilter",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("clearRowFilter"), p); return true; }},
        {"noDocRefresh",
         [](QELDocSheet& s, Variant& p) {
             s.m_noDocRefresh = p.isTrue();
             return true;
         }},
        {"funcQueryIDs",
         [](QELDocSheet& s, Variant& p) {
             const ds::CachePtr c = s.sheetCache();
             p = c && !c->isBOF() && !c->isEOF() ? c->Field(QStringLiteral("ID")) : Variant();
             return true;
         }},
        {"getFieldsList",
         [](QELDocSheet& s, Variant& p) {
             Variant list{QString()};
             if (s.m_lister)
                 s.passTo(s.m_list, QStringLiteral("getFieldsList"), list);
             const bool answer = s.passTo(s.m_head.doc, QStringLiteral("getFieldsList"), list);
             // The record is read with these fields only: the rows links the
             // browser shows go with them, or the document would come without rows.
             if (answer && s.m_browser && !list.toText().isEmpty()) {
                 QStringList fields = list.toText().split(QLatin1Char(','));
                 for (const QString& link : s.m_browser->headLinks())
                     if (!fields.contains(link, Qt::CaseInsensitive))
                         fields << link;
                 list = Variant(fields.join(QLatin1Char(',')));
             }
             p = list;
             return answer;
         }},
        {"cmdRefreshLayout",
         [](QELDocSheet& s, Variant&) {
             if (s.m_lister)
                 s.passAlone(s.m_list, QStringLiteral("cmdRefreshLayout"));
             s.passAlone(s.m_head.doc, QStringLiteral("cmdRefreshLayout"));
             s.passAlone(s.m_rows.doc, QStringLiteral("cmdRefreshLayout"));
             return true;
         }},
        {"AfterDataSaveEx", [](QELDocSheet& s, Variant&) { return s.afterDataSaveEx(); }},
        {"getActiveObject",
         [](QELDocSheet& s, Variant& p) {
             const QString active = s.ActiveControlName();
             if (active == QLatin1String(sheetpart::List))
                 p = s.m_doc->DataOB() ? Variant(ObjectPtr(s.m_doc->DataOB())) : Variant::nothing();
             else if (IQELDoc* part = s.partDoc(active))
                 part->Execute(QStringLiteral("getActiveObject"), p);
             return true;
         }},
        {"getActiveContext",
         [](QELDocSheet& s, Variant& p) {
             if (s.ActiveControlName() == QLatin1String(sheetpart::Rows))
                 s.passTo(s.m_rows.doc, QStringLiteral("getActiveContext"), p);
             return true;
         }},
        {"setUserFieldsSource",
         [](QELDocSheet& s, Variant& p) {
             s.m_userFieldsSource = p.kind() == Variant::Kind::Object
                                        ? std::dynamic_pointer_cast<SDObject>(p.toObject())
                                        : nullptr;
             return true;
         }},
        {"cmdAfterNewByOld",
         [](QELDocSheet& s, Variant& p) { s.passTo(s.m_rows.doc, QStringLiteral("cmdAfterNewByOld"), p); return true; }},
        {"cmdBeforeNewByOld",
         [](QELDocSheet& s, Variant& p) {
             s.passTo(s.m_head.doc, QStringLiteral("cmdBeforeNewByOld"), p);
             s.passTo(s.m_rows.doc, QStringLiteral("cmdBeforeNewByOld"), p);
             return true;
         }},
        {"cmdNewAmountByOld",
         [](QELDocSheet& s, Variant&) {
             s.passAlone(s.m_rows.doc, QStringLiteral("cmdNewAmountByOld"));
             s.m_head.ops->refreshData(QString());
             return true;
         }},
        {"cmdNewAmountByQuantity",
         [](QELDocSheet& s, Variant&) {
             s.passAlone(s.m_rows.doc, QStringLiteral("cmdNewAmountByQuantity"));
             s.m_head.ops->refreshData(QString());
             return true;
         }},
        {"cmdNewCreditByOld",
         [](QELDocSheet& s, Variant&) {
             s.passAlone(s.m_head.doc, QStringLiteral("cmdNewCreditByOld"));
             s.passAlone(s.m_rows.doc, QStringLiteral("cmdNewCreditByOld"));
             s.m_head.ops->refreshData(QString());
             return true;
         }},
        {"cmdRecomputeAmounts",
         [](QELDocSheet& s, Variant&) {
             try {
                 const QString option = s.m_doc->ReadUserOption(QStringLiteral("GDocument"), QStringLiteral("TemplatePriceCalc"));
                 const bool on = option.isEmpty() || Variant(option).isTrue() || option == QLatin1String("1");
                 if (on)
                     s.runScript(QStringLiteral("@RecomputeDocAmounts"), true);
             } catch (const Error&) {
                 qel::reportIgnoredError();   // a missing function is no error
             }
             return true;
         }},
        {"onDataEdit",
         [](QELDocSheet& s, Variant&) {
             s.passAlone(s.m_head.doc, QStringLiteral("ReloadCell"));
             s.passAlone(s.m_rows.doc, QStringLiteral("onDataEdit"));
             return true;
         }},
        {"ClearData",
         [](QELDocSheet& s, Variant&) {
             s.passAlone(s.m_head.doc, QStringLiteral("ClearHeaderData"));
             s.passAlone(s.m_rows.doc, QStringLiteral("ClearData"));
             return true;
         }},
        {"ClearHeaderData",
         [](QELDocSheet& s, Variant&) { s.passAlone(s.m_head.doc, QStringLiteral("ClearHeaderData")); return true; }},
        {"setLanguage",
         [](QELDocSheet& s, Variant& p) {
             QString exportOld;
             try {
                 exportOld = s.m_doc->ReadUserOption(QStringLiteral("QELForms"), QStringLiteral("ExportOldForms"));
             } catch (const Error&) {
                 exportOld.clear();   // without a database the option is off
             }
             // The option is a stored text ("1", "-1", "True"; anything else is off).
             const QString oldForms = exportOld.trimmed();
             if (oldForms == QLatin1String("1") || oldForms == QLatin1String("-1")
                 || oldForms.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                 return true;
             if (s.m_lister)
                 s.passTo(s.m_list, QStringLiteral("setLanguage"), p);
             s.passTo(s.m_head.doc, QStringLiteral("setLanguage"), p);
             s.passTo(s.m_rows.doc, QStringLiteral("setLanguage"), p);
             return true;
         }},
        {"ForceEdit", [](QELDocSheet& s, Variant& p) { s.passTo(s.m_head.doc, QStringLiteral("ForceEdit"), p); return true; }},
        {"cmdAttachPropH",
         [](QELDocSheet& s, Variant& p) {
             const QString active = s.ActiveControlName();
             if (active == QLatin1String(sheetpart::List))
                 s.attachListProps();
             else if (active == QLatin1String(sheetpart::Head) || active == QLatin1String(sheetpart::Rows))
                 s.partDoc(active)->Execute(QStringLiteral("cmdAttachPropH"), p);
             return true;
         }},
    };
    Proc p(m_bug, QStringLiteral("QELDocSheet.IQELDoc_Execute"));
    return p.run(false, [&] {
        for (const Entry& e : table)
            if (sheet::sameName(command, e.name))
                return e.handler(*this, param);
        return false;
    });
}

// --- the longer sub-commands ---------------------------------------------------------------------------------------

bool QELDocSheet::initializeCommand()
{
    m_doc->ISDObject = IQELDoc::ref();
    m_doc->MainOB = m_head.doc->ref();
    m_doc->AddLO(*m_head.doc, this);
    m_doc->AddLO(*m_rows.doc, this);
    m_doc->AddLO(*m_list, this);
    // Designer calls the header and the rows do not answer reach the sheet.
    if (m_header)
        m_header->setSheetILP(this);
    if (m_browser)
        m_browser->setSheetILP(this);
    m_list->setVisible(false);
    m_lister = false;
    return true;
}

bool QELDocSheet::selectRecordCommand(const Variant& param)
{
    const SDObjectPtr data = m_doc->DataOB();
    if (!data || m_doc->DataBKM.isNull() || m_doc->DataBKM.isEmpty())
        return false;
    const Variant id = data->Data()->Field(QStringLiteral("ID"));
    QString name = QStringLiteral("cmdSelectRecordID");
    Args args{id, Variant(id.toText())};
    if (param.kind() == Variant::Kind::Array) {
        const std::vector<Variant>& a = param.array().items();
        name += a.empty() ? QString() : a[0].toText();
        args.push_back(Variant(a.size() > 1 && a[1].isTrue()));
    } else {
        name += param.toText();
    }
    commandRegistry().Execute(name, args);
    return true;
}

bool QELDocSheet::cmdOnAddNew()
{
    m_doc->EnableCommands(true, doc::category::Functions);
    bool result = true;
    if (!OnAddNew.isEmpty()) {
        result = runScript(OnAddNew).isTrue();
        // The header shows what the script filled in (date, currency, ...).
        m_head.ops->refreshData(QString());
    }
    if (dataProgramValues().NoAutoEdit) {
        Variant on(true);
        passTo(m_rows.doc, QStringLiteral("onDataEdit"), on);
    }
    passAlone(m_head.doc, QStringLiteral("cmdOnAddNew"));
    passAlone(m_rows.doc, QStringLiteral("cmdOnAddNew"));
    setFocusToHeader();
    return result;
}

bool QELDocSheet::setBookmarkCommand(const Variant& bookmark)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.setBookmark"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        if (m_bookmarkDepth == 0) {
            p.step([&] { docStatusMessage(UIStrings::textOr(textid::LoadingData, QStringLiteral("Loading data..."))); });
            p.step([&] { passAlone(m_rows.doc, QStringLiteral("cmdCloseGrids")); });
        }
        ++m_bookmarkDepth;
        struct Depth {
            QELDocSheet& s;
            ~Depth()
            {
                if (--s.m_bookmarkDepth == 0) {
                    try {
                        docStatusMessage(QString());
                    } catch (...) {
                        qel::reportIgnoredError();
                    }
                }
            }
        } depth{*this};
        m_chosenBookmark = bookmark;
        m_doc->DataBKM = bookmark;
        m_doc->setLockState(doc::lock::Unstable, true);
        p.step([&] {
            if (const ds::CachePtr c = sheetCache()) {
                c->setBookmark(bookmark);
                c->Refresh(false, m_rows.ops->hasDeepLinks());
            }
        });
        if (m_lister) {
            p.step([&] { passTo(m_list, QStringLiteral("SetBookmarkFromList"), m_chosenBookmark); });
            if (m_bookmarkDepth > 2)
                return true;
            p.step([&] { QELDoEvents(); });
        }
        p.step([&] { passTo(m_head.doc, QStringLiteral("setBookmark"), m_chosenBookmark); });
        if (m_bookmarkDepth > 1)
            return true;
        p.step([&] { passTo(m_rows.doc, QStringLiteral("setBookmark"), m_chosenBookmark); });
        p.step([&] { passTo(m_rows.doc, QStringLiteral("cmdReOpenGrids"), m_chosenBookmark); });
        if (m_bookmarkDepth == 1 && !m_editCheckPending) {
            m_editCheckPending = true;
            postToSelf(3);
        }
        return true;
    });
}

bool QELDocSheet::clearLastFilterBySel(Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.clearLastFilterBySel"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (!param.isMissing() && !param.isNull() && !param.isEmpty()) {
            auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(param.toObject());
            if (!bag)
                return false;
            const bool list = bag->text(QStringLiteral("Context")).isEmpty();
            passTo(list ? static_cast<IQELDoc*>(m_list) : m_rows.doc, QStringLiteral("clearLastFilterBySel"), param);
            return true;
        }
        if (m_lastFilterPart.isEmpty())
            m_lastFilterPart = ActiveControlName();
        passAlone(partDoc(m_lastFilterPart), QStringLiteral("clearLastFilterBySel"));
        return true;
    });
}

bool QELDocSheet::rowFilterStatus(Variant& param)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.getRowFilterStatus"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        m_lastFilterPart.clear();
        QString status;
        m_lastFilterPart = ActiveControlName();
        if (m_lastFilterPart == QLatin1String(sheetpart::Rows))
            status = QStringLiteral("E");
        if (partVisible(partName(sheetpart::Rows))) {
            Variant filter;
            passTo(m_rows.doc, QStringLiteral("getRowFilter"), filter);
            const QString f = filter.toText();
            if (f.left(4).compare(QLatin1String("(NOT"), Qt::CaseInsensitive) == 0)
                status.prepend(QLatin1Char('X'));
            else if (!f.isEmpty())
                status.prepend(QLatin1Char('A'));
        }
        param = Variant(status);
        return true;
    });
}

bool QELDocSheet::afterDataSaveEx()
{
    const ds::CachePtr cache = sheetCache();
    const QString table = cache ? cache->TypeName() : QString();
    auto oneOf = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (sheet::sameName(table, n))
                return true;
        return false;
    };
    if (oneOf({"SDInvoice", "PDInvoice", "SDConsignmD", "PDReceiptD", "SDOrder", "PDOrder"})) {
        if (!m_salesDialog)
            m_salesDialog = newCompletionDialog();
        if (!m_salesDialog || !m_salesDialog->Create(m_doc))
            return true;
        m_salesDialog->showModal();
        if (m_salesDialog && m_salesDialog->Changed()) {
            // What the dialog did (a payment, an invoice) shows in the document.
            runScript(QStringLiteral("*Doc_AfterSalesDialog"), true);
            Refresh(nullptr, m_doc->DataBKM, Variant::missing());
        }
        return true;
    }
    if (oneOf({"BQStatement", "BQList", "BQBudget", "WQStatement", "WQList"})) {
        if (!m_layout || !m_layout->linkInfo())
            return false;
        Args args{Variant(table), cache->Field(QStringLiteral("ID"))};
        return commandRegistry().Execute(QStringLiteral("cmdBQForceEdit"), args) || true;
    }
    if (oneOf({"WDAccount", "WDHoldback", "CDAmortizing"}))
        return true;
    return false;
}

void QELDocSheet::setFocusToHeader()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.SetFocusToHeader"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!m_head.widget || m_head.widget->isHidden())
            return;
        p.step([&] { focusPart(partName(sheetpart::Head)); });
        p.step([&] { passAlone(m_head.doc, QStringLiteral("setFocusToFirst")); });
    });
}

void QELDocSheet::setFocusToActiveCtrl()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.SetFocusToActiveCtrl"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        QString name = ActiveControlName();
        if (name.isEmpty())
            name = m_lastFocusedPart;
        if (name.isEmpty()) {
            setFocus();
            return;
        }
        if (!partVisible(name))
            return;
        p.step([&] { focusPart(name); });
        if (name == QLatin1String(sheetpart::Head))
            p.step([&] { passAlone(m_head.doc, QStringLiteral("RestoreFocus")); });
    });
}

}  // namespace qel
