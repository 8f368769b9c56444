/*
 * Gives a rows browser with neutral behaviour: its data, property and layout calls return fixed
 * answers, and its event handlers pass on to QWidget. What it does keep is a document object that
 * refers back to it, the master data and form number, the display mode and a weak link to layout
 * properties. The document sheet falls back on it when no other rows part was supplied.
 */
#include "client/sheet/qelbrowser.h"

#include "client/document/docobject.h"
#include "client/grid/qelgrid.h"

#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabBar>

namespace qel {

// The document object is made in the initializer list, so GetUID() can use it without a null test.
QELBrowser::QELBrowser(QWidget* parent) : QWidget(parent), m_doc(QELDocObject::create())
{
    m_bug.Register(QStringLiteral("QELBrowser"));
    m_doc->ISDObject = IQELDoc::ref();
}

QELBrowser::~QELBrowser() = default;

// Held weakly, so the browser does not prolong the life of the properties; null clears the link.
void QELBrowser::setSheetILP(ILayoutProps* props) { m_sheetILP = props ? props->ref() : std::weak_ptr<ILayoutProps>(); }
// Null once the properties are gone. The browser holds no share in the result, so ask again for
// each use instead of storing it.
ILayoutProps* QELBrowser::SheetILP() const { return m_sheetILP.lock().get(); }

// Steps with nothing to do, such as loading, adding or saving, answer true; requests for actual
// work, such as Refresh() and Execute(), answer false.
bool QELBrowser::Init(const SDObjectPtr&, const Variant&) { return true; }
bool QELBrowser::Refresh(const SDObjectPtr&, const Variant&, const Variant&) { return false; }
void QELBrowser::Cleanup() {}
bool QELBrowser::SetMaster(IQELDoc*) { return true; }
bool QELBrowser::ICallBack(IQELDoc*, const QString&) { return false; }
bool QELBrowser::Execute(const QString&, Variant&) { return false; }
bool QELBrowser::AddNew() { return true; }
bool QELBrowser::Update(bool, bool) { return true; }
bool QELBrowser::InitLayout(const Variant&) { return true; }
bool QELBrowser::SetContainer(IQELDoc*) { return true; }
int32_t QELBrowser::GetUID() { return m_doc->UID; }

// The empty, zero and null answers of this group tell a property caller that there is no object to
// name, select or shift.
Variant QELBrowser::ReadProp(int32_t, const QString&) { return Variant(); }
bool QELBrowser::ChangeProp(int32_t, const QString&, const Variant&) { return false; }
bool QELBrowser::AddPropOB(int32_t, int32_t&) { return false; }
bool QELBrowser::RemovePropOB(int32_t) { return false; }
int32_t QELBrowser::GetLayoutID(int32_t) { return 0; }
int16_t QELBrowser::GetServerID() { return 0; }
QString QELBrowser::GetPropOBName(int32_t, int16_t) { return QString(); }
bool QELBrowser::SelectProbOB(int32_t, int16_t) { return false; }
int16_t QELBrowser::GetSelectedPropOB(int32_t) { return 0; }
bool QELBrowser::ShiftPropOB(int32_t, int32_t) { return false; }
SDObjectPtr QELBrowser::GetMasterSDO(int32_t) { return nullptr; }

// A number as second argument picks this overload, a Variant the one above. It just records the
// pair and loads nothing.
void QELBrowser::Init(const SDObjectPtr& masterOB, int32_t formId)
{
    m_master = masterOB;
    m_formId = formId;
}
bool QELBrowser::ShiftFocus(const QString&) { return false; }
void QELBrowser::DiscardChanges() {}
void QELBrowser::CleanupAll() {}
void QELBrowser::Rebind() {}
void QELBrowser::RefreshData(const QString&) {}
void QELBrowser::RefreshRow() {}
void QELBrowser::EvaluateAllValidScripts() {}
QString QELBrowser::DefaultDataScript() { return QString(); }
void QELBrowser::setDispMode(int mode) { m_dispMode = mode; }
QString QELBrowser::ActiveSheetName() const { return QString(); }
QString QELBrowser::Text() const { return QString(); }
QString QELBrowser::SelText() const { return QString(); }
int QELBrowser::SelStart() const { return 0; }
int QELBrowser::SelLength() const { return 0; }
Variant QELBrowser::CellArray() const { return Variant(); }
// The document sheet gives the same nothing() when a part has no current cell, so callers can
// treat both alike.
Variant QELBrowser::CurrentCellInfo() const { return Variant::nothing(); }
bool QELBrowser::CheckOpenCombos() const { return false; }
SDObjectPtr QELBrowser::GetOB(bool) const { return nullptr; }
std::vector<std::pair<QString, Variant>> QELBrowser::ParametersCollection() { return {}; }
bool QELBrowser::CheckData(const QString&) const { return false; }
ds::CachePtr QELBrowser::GetObject(const QString&, int) { return nullptr; }
ds::CachePtr QELBrowser::DoGetCache(const QString&, const QString&) { return nullptr; }
bool QELBrowser::DoCheckCache(const QString&, const QString&) { return false; }
void QELBrowser::DoReleaseCache(const QString&, const QString&) {}
// nullopt is a third answer beside true and false: the browser takes no position on a new row.
std::optional<bool> QELBrowser::DoOnNewRow() const { return std::nullopt; }
// No tab has a sheet, grid or data here, so callers must test these pointers before use.
std::shared_ptr<layout::BrowInfo> QELBrowser::sheet(int) const { return nullptr; }
QELGrid* QELBrowser::grid(int) const { return nullptr; }
SDObjectPtr QELBrowser::sheetData(const QString&) const { return nullptr; }
std::vector<QString> QELBrowser::sheetDataKeys() const { return {}; }
void QELBrowser::selectTab(int) {}
bool QELBrowser::GridLoad(int) { return false; }
bool QELBrowser::BIDataLoad(int) { return false; }

void QELBrowser::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }
void QELBrowser::showEvent(QShowEvent* event) { QWidget::showEvent(event); }
void QELBrowser::focusInEvent(QFocusEvent* event) { QWidget::focusInEvent(event); }
// QWidget's filter answers false, which lets the watched object handle its event as usual.
bool QELBrowser::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

}  // namespace qel
