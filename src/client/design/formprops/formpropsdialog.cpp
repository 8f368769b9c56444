/*
 * Shows up to four pages on tabs and answers their signals through a FormPropsStore. The
 * constructor makes the connections, create() picks the tabs for a mode, and a page is filled the
 * first time it comes to the front, so one the user never opens is neither loaded nor read back.
 * Choices for the window reach the form descriptor in accepted(), while saving a filter or setting
 * and restoring defaults goes to the server at once, and Cancel does not undo it. Callers run
 * create() before exec() and read result() and flags() afterwards.
 */
#include "client/design/formprops/formpropsdialog.h"

#include "client/design/formprops/featurespage.h"
#include "client/design/formprops/filterpage.h"
#include "client/design/formprops/reportpage.h"
#include "client/design/formprops/shortcutpropsdialog.h"
#include "client/data/sessions.h"
#include "client/navigator/navigatorwindow.h"
#include "components/dataserver/server/server.h"
#include "client/document/dochooks.h"
#include "client/windows/commands/form_props.h"
#include "components/layout/cellinfo.h"
#include "platform/error.h"
#include "shared/closekey.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtGui/QScreen>
#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

constexpr int kNotStored = 2100;     // "The change was not stored: %1"
constexpr int kRefusedTerms = 2102;  // "These terms cannot be used: %1"

QString tx(int id)
{
    return UIStrings::GetUIString(id);
}

// The navigator reads its shortcuts' descriptors again (saved filters,
// defaults), so the next window opened from it starts with them.
void refreshNavigator()
{
    commandRegistry().Post(QStringLiteral("cmdRefreshNavigatorNode"));
}

bool yes(int text)
{
    return QELMsgBox(tx(text), (msgstyle::YesNo | msgstyle::Question)) == answer::Yes;
}

}  // namespace

FormPropsDialog::FormPropsDialog(std::shared_ptr<FormPropsStore> store, ObjectPtr cell, QWidget* parent)
    : QDialog(parent),
      m_store(std::move(store)),
      m_cell(std::move(cell)),
      m_tabs(new QTabWidget(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      m_filter(new FilterPage),
      m_order(new FilterPage),
      m_features(new FeaturesPage),
      m_report(new ReportPage)
{
    setWindowTitle(tx(182));
    installCloseKey(this);
    setObjectName(QStringLiteral("QELFrmProp"));
    m_filter->setObjectName(QStringLiteral("propFilter"));
    m_order->setObjectName(QStringLiteral("propOrder"));
    m_features->setObjectName(QStringLiteral("propFeatures"));
    m_report->setObjectName(QStringLiteral("propReport"));
    okButton()->setText(tx(4));
    cancelButton()->setText(tx(5));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &FormPropsDialog::accepted);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Fills a page when its tab is first chosen. With no tab left the index is -1 and widget()
    // gives null, which fillPage() ignores.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { fillPage(m_tabs->widget(index)); });

    connectFilterPage(m_filter, FormPropsStore::Kind::Filter);
    connectFilterPage(m_order, FormPropsStore::Kind::Order);

    // The page gets its answer through the reference argument, which works because the slot runs
    // inside the emit. The other connections that fill in a target, a list or a cancel flag rely
    // on the same.
    connect(m_features, &FeaturesPage::translate2QEL, this, [this](const QString& source, QString& target) {
        target = pathCaption(m_store->session(), source);
    });
    connect(m_features, &FeaturesPage::getFilterList, this,
            [this](const QString& expr, std::vector<std::pair<QString, int32_t>>& filters) {
                // A failing read ends in an empty list without a message, unlike the calls that go
                // through run().
                try {
                    for (const FormPropsStore::Saved& s : m_store->filtersForPath(expr))
                        filters.emplace_back(s.name, s.id);
                } catch (const Error&) {
                    filters.clear();
                }
            });
    connect(m_features, &FeaturesPage::setDefault, this, [this](const QString& source, bool& cancel) {
        // By the time cancel is set, run() has already told the user why, so the page only has to
        // drop the change.
        cancel = !run([&] { m_store->setUserFeatures(source); });
        if (!cancel)
            refreshNavigator();
    });
    connect(m_features, &FeaturesPage::setSCDefault, this, [this](const QString& source, bool& cancel) {
        // Set before the question, so that answering No also reaches the page as a cancel.
        cancel = true;
        if (!askForAllUsers())
            return;
        cancel = !run([&] { m_store->setAllUsersFeatures(source); });
        if (!cancel)
            refreshNavigator();
    });
    connect(m_features, &FeaturesPage::restoreDefault, this, [this] {
        if (run([&] { m_store->restoreUserFeatures(); })) {
            m_features->setItems(m_store->info()->RTFeatures);
            refreshNavigator();
        }
    });
    connect(m_features, &FeaturesPage::restoreSCDefault, this, [this] {
        if (!askForAllUsers())
            return;
        // In mode 2 the store deletes the option rows and returns without reading the descriptor
        // again, so RTFeatures would still give the page the old text. In the other modes the
        // restore ends with a fresh read, which the page then takes over.
        if (run([&] { m_store->restoreAllUsersFeatures(); }) && m_store->mode() != 2) {
            m_features->setItems(m_store->info()->RTFeatures);
            refreshNavigator();
        }
    });

    connect(m_report, &ReportPage::queryDescription, this, [this](int32_t id, QString& description) {
        const FormInfoPtr info = m_store->info();
        // The stored description belongs to the stored default report, so only that id gets it.
        // With a default of 12, id 12 is answered with URepDesc, while 0 or 15 gets RTRepDesc.
        description = id != 0 && id == info->stored().UReportID ? info->stored().URepDesc : info->RTRepDesc;
    });
    connect(m_report, &ReportPage::setDefaultReport, this, [this](int32_t id, const QString& description, bool& cancel) {
        cancel = !run([&] { m_store->setDefaultReport(id, description); });
    });

    // Opens on the screen of the window that asked for it, sized in pixels.
    QWidget* anchor = parent ? parent->window() : QApplication::activeWindow();
    QScreen* screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Takes 40% of the width and 50% of the height, at least 560 by 460 but no more than the
        // screen offers. An area of 1920 by 1040 gives 768 by 520; at 1200 wide the 40% would be
        // 480, so 560 is used. The outer min has the last word on a screen smaller than the
        // minimum.
        resize(std::min(area.width(), std::max(560, area.width() * 40 / 100)),
               std::min(area.height(), std::max(460, area.height() * 50 / 100)));
        move(area.center() - rect().center());
    }
}

// addTab() gives a page a parent that deletes it later, and QTabWidget::clear() takes the page off
// without removing that parent. If only mode 2 or 3 was set, the features page alone has a parent
// and the other three are deleted here.
FormPropsDialog::~FormPropsDialog()
{
    // A page the mode never put on a tab has no parent to delete it.
    for (QWidget* page : std::initializer_list<QWidget*>{m_filter, m_order, m_features, m_report})
        if (!page->parent())
            delete page;
}

QPushButton* FormPropsDialog::okButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* FormPropsDialog::cancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

// Modes 2, 3 and 4 concern the form, and so does a window without a shortcut (SCID 0). Mode 1 with
// SCID 12 asks text 194, while mode 4 with the same shortcut asks 197.
bool FormPropsDialog::askForAllUsers() const
{
    // The question of a shortcut's features (text 194) or of the form's (197).
    const bool shortcutLevel = m_store->mode() != 2 && m_store->mode() != 3 && m_store->mode() != 4
                               && m_store->info()->SCID() != 0;
    return yes(shortcutLevel ? 194 : 197);
}

// Only Error is caught; another exception passes through to the caller. The slots turn false into
// a cancel or an early return, so no follow-up step runs after a failed store call.
bool FormPropsDialog::run(const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const Error& e) {
        QELMsgBox(UIStrings::GetUIString(kNotStored, {Variant(e.description())}), msgstyle::Exclamation);
        return false;
    }
}

void FormPropsDialog::connectFilterPage(FilterPage* page, FormPropsStore::Kind kind)
{
    const bool filter = kind == FormPropsStore::Kind::Filter;
    connect(page, &FilterPage::checkDescription, this, [this, page, kind](QString& terms, bool& cancel) {
        // An empty fault means the terms were accepted. showFault() is called either way, so that
        // an earlier fault is cleared once the terms pass.
        const QString fault = m_store->checkTerms(terms, kind);
        cancel = !fault.isEmpty();
        page->showFault(cancel ? UIStrings::GetUIString(kRefusedTerms, {Variant(fault)}) : QString());
    });
    connect(page, &FilterPage::queryDescription, this, [this, kind](int32_t id, QString& terms) {
        try {
            terms = m_store->terms(id, kind);
        } catch (const Error&) {
            terms.clear();
        }
    });
    // The name is looked up first because it decides the rest: an existing entry needs ChangeRight
    // and a Yes before it is overwritten, a new one needs AddRight. On every early return id keeps
    // the value the page passed in; it is set only after save() has succeeded.
    connect(page, &FilterPage::saveCurrent, this, [this, filter, kind](QString& name, QString& terms, int32_t& id) {
        int32_t existing = 0;
        int32_t rights = 0;
        if (!run([&] {
                existing = m_store->findSaved(name, kind);
                // Rights are asked of the server for filters only. An order counts as having both,
                // so a refusal for it shows up when save() throws.
                rights = filter ? m_store->savedRights() : FormPropsStore::ChangeRight | FormPropsStore::AddRight;
            }))
            return;
        if (existing != 0) {
            if (!(rights & FormPropsStore::ChangeRight)) {
                QELMsgBox(UIStrings::GetUIString(168, {Variant(name)}), msgstyle::Exclamation);
                return;
            }
            if (QELMsgBox(UIStrings::GetUIString(filter ? 167 : 170, {Variant(name)}), (msgstyle::YesNo | msgstyle::Question)) != answer::Yes)
                return;
        } else if (!(rights & FormPropsStore::AddRight)) {
            QELMsgBox(tx(169), msgstyle::Exclamation);
            return;
        }
        int32_t stored = 0;
        try {
            stored = m_store->save(name, terms, kind, existing);
        } catch (const Error& e) {
            // The server refused: another user's filter, or no right at all.
            QELMsgBox(existing != 0 ? UIStrings::GetUIString(168, {Variant(name)})
                                    : UIStrings::GetUIString(kNotStored, {Variant(e.description())}),
                      msgstyle::Exclamation);
            return;
        }
        id = stored;
        refreshNavigator();
    });
    connect(page, &FilterPage::setDefault, this, [this, kind, filter](int32_t id, bool& cancel) {
        cancel = !run([&] { m_store->setDefault(id, kind); });
        if (!cancel && filter)
            refreshNavigator();
    });
    connect(page, &FilterPage::stateChanged, this, [this](bool) { updateOk(); });
}

bool FormPropsDialog::create(int mode, const QString& context)
{
    if (mode < 0 || mode > 5)
        return false;
    // The pages are filled when first shown, in the mode now set.
    const QSignalBlocker quiet(m_tabs);
    // Mode 5 is mode 1 opened on the features tab. It is kept as 1 so that later mode tests need
    // not know 5; the FormPropsStore constructor folds it the same way, and the two have to agree.
    m_mode = mode == 5 ? 1 : mode;
    m_context.clear();
    const QString filterTab = tx(161), orderTab = tx(162), featuresTab = tx(166), reportTab = tx(164);
    switch (mode) {
    case 0:
    case 1:
    case 4:
    case 5:
        // clear() removes the pages from the tabs but does not delete them, so the same widgets
        // can be added again by a later call.
        m_tabs->clear();
        m_tabs->addTab(m_filter, filterTab);
        m_tabs->addTab(m_order, orderTab);
        m_tabs->addTab(m_features, featuresTab);
        m_tabs->addTab(m_report, reportTab);
        if (mode == 5)
            m_tabs->setCurrentWidget(m_features);
        break;
    case 2:
    case 3:
        m_tabs->clear();
        m_tabs->addTab(m_features, featuresTab);
        m_context = context;
        break;
    default:
        break;
    }
    // With the tab widget's signals blocked, no currentChanged fills the front page. A visible
    // dialog must do it here; a hidden one gets it from showEvent().
    if (isVisible())
        fillPage(m_tabs->currentWidget());
    return true;
}

void FormPropsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fillPage(m_tabs->currentWidget());
}

// Fills a page once. It is noted in m_filled before the work starts, so a failed read is not
// repeated on each tab change and coming back to a tab keeps what the user entered. accepted()
// uses the same list to tell which pages hold real choices.
void FormPropsDialog::fillPage(QWidget* page)
{
    if (!page || m_filled.contains(page))
        return;
    m_filled << page;
    if (page == m_filter)
        fillFilterPage(m_filter, FormPropsStore::Kind::Filter);
    else if (page == m_order)
        fillFilterPage(m_order, FormPropsStore::Kind::Order);
    else if (page == m_features)
        fillFeaturesPage();
    else if (page == m_report)
        fillReportPage();
}

void FormPropsDialog::fillFilterPage(FilterPage* page, FormPropsStore::Kind kind)
{
    const bool filter = kind == FormPropsStore::Kind::Filter;
    const FormInfoPtr info = m_store->info();
    page->clear();
    page->setLimited(m_mode == 4);
    page->setLabel(QStringLiteral("Active"), tx(183));
    page->setLabel(QStringLiteral("Name"), tx(185));
    page->setLabel(QStringLiteral("Descr"), tx(186));
    page->setLabel(QStringLiteral("Saved"), tx(184));
    page->setLabel(QStringLiteral("btnSave"), tx(6));
    page->setLabel(QStringLiteral("btnCheck"), tx(11));
    page->setLabel(QStringLiteral("btnSelect"), tx(9));
    page->setLabel(QStringLiteral("btnSetDefault"), tx(8));
    page->add2Saved(tx(filter ? 171 : 172), 0);
    const int32_t defaultId = filter ? info->stored().UFilterID : info->stored().UOrderID;
    // saved() reads the whole list before the first entry is added, so a failed read leaves the
    // page with the id 0 entry alone. The user has seen the message by then, and the page is
    // disabled below.
    const bool ok = run([&] {
        for (const FormPropsStore::Saved& s : m_store->saved(kind))
            page->add2Saved(s.name, s.id);
    });
    page->setDefaultId(defaultId);
    const int32_t running = filter ? info->RTFilterID : info->RTOrderID;
    const QString runningTerms = filter ? info->RTFilter : info->RTOrder;
    // Running terms with an id are shown as that saved entry. Terms without an id belong to no
    // saved entry, so 0 stands for them, and the store's terms() answers id 0 with the running
    // text. With neither, no selection is made here.
    if (running != 0)
        page->setId(running);
    else if (!runningTerms.isEmpty())
        page->setId(0);
    page->setEnabled(ok);
    updateOk();
}

void FormPropsDialog::fillFeaturesPage()
{
    const FormInfoPtr info = m_store->info();
    m_features->setLabel(QStringLiteral("btnSetDefault"), tx(8));
    m_features->setLabel(QStringLiteral("btnRestore"), tx(193));
    const bool forAllText = m_mode == 2 || m_mode == 3 || m_mode == 4;
    m_features->setLabel(QStringLiteral("btnSetSCDefault"), tx(forAllText ? 195 : 191));
    m_features->setLabel(QStringLiteral("btnSCRestore"), tx(forAllText ? 196 : 192));
    m_features->setDocument(info->fType() > 1);
    QString cellFeature;
    // The cell is optional: a null pointer or an object of another type fails the cast and leaves
    // the feature empty.
    if (const auto cell = std::dynamic_pointer_cast<layout::CellInfo>(m_cell))
        cellFeature = cell->feature();
    m_features->setItems(info->RTFeatures, cellFeature);
    // The buttons for all users need a target and the right to write. The target is a shortcut
    // outside mode 2, or a context, which create() keeps only for modes 2 and 3. Mode 1 with SCID
    // 0 has neither, so the buttons are hidden without asking the server; with SCID 12 the answer
    // of mayWriteForAll() decides.
    const bool forAll = ((m_mode != 2 && info->SCID() != 0) || !m_context.isEmpty()) && m_store->mayWriteForAll();
    m_features->setForAllVisible(forAll);
    // Mode 2 stores its features under the context's name, so without a context there is no row to
    // set or restore.
    const bool own = m_mode != 2 || !m_context.isEmpty();
    m_features->setSetDefaultEnabled(own);
    m_features->setRestoreEnabled(own);
    // The category of the mode 2 rows contains the form id, and the store writes nothing for form
    // 0.
    if (info->FormID() == 0 && m_mode == 2)
        m_features->setButtonsEnabled(false);
}

void FormPropsDialog::fillReportPage()
{
    const FormInfoPtr info = m_store->info();
    m_report->setLabel(QStringLiteral("Active"), tx(183));
    m_report->setLabel(QStringLiteral("Name"), tx(185));
    m_report->setLabel(QStringLiteral("Data"), tx(187));
    m_report->setLabel(QStringLiteral("Printer"), tx(188));
    m_report->setLabel(QStringLiteral("Default"), tx(189));
    m_report->setLabel(QStringLiteral("DefReport"), tx(185));
    m_report->setLabel(QStringLiteral("DefPrn"), tx(188));
    m_report->setLabel(QStringLiteral("btnUseDefault"), tx(9));
    m_report->setLabel(QStringLiteral("btnSetDefault"), tx(8));
    m_report->setDataObject(tableCaption(m_store->session(), info->QelID()));
    m_report->setPrinters(tx(190), QPrinterInfo::availablePrinterNames());
    m_report->add2Saved(QString(), 0);
    const bool ok = run([&] {
        for (const FormPropsStore::Saved& s : m_store->reports())
            m_report->add2Saved(s.name, s.id);
    });
    m_report->setDefault(info->stored().UReportID, info->stored().URepDesc);
    // The running report goes before the stored default: with RTReportID 0 and a stored 12, the
    // page is set to 12.
    m_report->setId(info->RTReportID != 0 ? info->RTReportID : info->stored().UReportID);
    m_report->setEnabled(ok);
}

// Invalid terms on either page lock OK and the tab bar together, so the user has to correct them
// on the page where they stand or cancel. It runs on each stateChanged and at the end of a filter
// or order fill.
void FormPropsDialog::updateOk()
{
    const bool valid = m_filter->valid() && m_order->valid();
    okButton()->setEnabled(valid);
    m_tabs->tabBar()->setEnabled(valid);
}

// Copies only pages that were both filled and changed; an unopened page has nothing loaded and
// must not replace the running values. OK without a change still closes as accepted, but result()
// is false and flags() is 0. A changed filter and changed features give 1 and 0x10, so 0x11.
void FormPropsDialog::accepted()
{
    const FormInfoPtr info = m_store->info();
    if (m_filled.contains(m_filter) && m_filter->changed()) {
        info->RTFilterID = m_filter->id();
        info->RTFilter = m_filter->description();
        m_flags |= wincmd::formprops::Filter;
    }
    if (m_filled.contains(m_order) && m_order->changed()) {
        info->RTOrderID = m_order->id();
        info->RTOrder = m_order->description();
        m_flags |= wincmd::formprops::Order;
    }
    if (m_filled.contains(m_features) && m_features->changed()) {
        m_features->apply();
        info->RTFeat_Changed = true;
        m_flags |= wincmd::formprops::Features;
    }
    if (m_filled.contains(m_report) && m_report->changed()) {
        info->RTReportID = m_report->id();
        info->RTRepDesc = m_report->description();
        m_flags |= wincmd::formprops::Report;
    }
    m_result = m_flags != 0;
    accept();
}

void installFormProps()
{
    nav::shortcutEditor() = [](int16_t serverId, int32_t folderId, int32_t shortcutId, bool isNew, bool locked) {
        const DataGlobalsPtr session = Sessions::item(serverId);
        const ds::ServerPtr server = session ? session->Server() : nullptr;
        ShortcutPropsDialog::Request request;
        request.connection = server ? server->Connection() : nullptr;
        request.folderId = folderId;
        request.shortcutId = shortcutId;
        request.isNew = isNew;
        request.locked = locked;
        // The lambda holds the session by value, so the session stays alive as long as the request
        // can still call it.
        request.translate = [session](const QString& type) { return tableCaption(session, type); };
        ShortcutPropsDialog dialog(request, QApplication::activeWindow());
        dialog.loadObjects();
        // saveShortcut() runs only after OK. A cancelled dialog and a save that answers false look
        // the same to the navigator.
        return dialog.exec() == QDialog::Accepted && dialog.saveShortcut();
    };
    wincmd::formPropsDialog() = [](const wincmd::FormPropsRequest& request) {
        // The request's mode is passed on unchanged, 5 included: store and dialog each turn it
        // into 1, but create() needs the 5 to bring the features tab to the front.
        auto store = std::make_shared<FormPropsStore>(request.session, request.info, request.mode, request.context);
        FormPropsDialog dialog(store, request.cell, QApplication::activeWindow());
        dialog.create(request.mode, request.context);
        dialog.exec();
        return wincmd::FormPropsOutcome{dialog.result(), dialog.flags()};
    };
}

}  // namespace qel::design
