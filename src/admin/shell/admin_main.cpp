#include "admin/shell/admin_main.h"

#include "admin/shell/admin_database.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "admin/shell/database_close.h"
#include "admin/shell/standin_pages.h"
#include "components/dataserver/server/connection.h"
#include "shared/helppages.h"
#include "shared/languagesetting.h"
#include "shared/msgbox.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/screenplace.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QShortcut>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <QtWidgets/QVBoxLayout>

namespace qel::admin {

namespace {

// The caption of each tab, in tab order.
constexpr int kTabTexts[admintab::Count] = {
    admintext::TabDatabase, admintext::TabUsers,   admintext::TabNavigator,
    admintext::TabUserRights, admintext::TabTables, admintext::TabOptions,
    admintext::TabArchive,  admintext::TabConnected, admintext::TabExtras,
};

// Twips per pixel at 96 dots per inch: stored positions are in twips.

QELSettings& adminSettings()
{
    static QELSettings settings(QStringLiteral("QELAdmin"));
    return settings;
}

// The hourglass while a page loads.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

QString adminHelpPage(int tab)
{
    switch (tab) {
    case admintab::Database: return QStringLiteral("admin-database");
    case admintab::Users:
    case admintab::Navigator:
    case admintab::UserRights: return QStringLiteral("admin-users");
    case admintab::Archive: return QStringLiteral("admin-archive");
    default: return QStringLiteral("admin");
    }
}

AdminMainWindow::AdminMainWindow(AdminDatabase& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setObjectName(QStringLiteral("QELAdminMain"));
    m_targetId = QELCommands::instance().tID();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabAdmin"));
    m_tabs->tabBar()->setUsesScrollButtons(true);
    layout->addWidget(m_tabs);
    for (int tab = 1; tab <= admintab::Count; ++tab) {
        AdminPage* p = tab == admintab::Database ? static_cast<AdminPage*>(new DatabaseInfoPage(db))
                                                 : static_cast<AdminPage*>(new EmptyPage);
        m_pages[std::size_t(tab - 1)] = p;
        m_tabs->addTab(p, QString());
    }
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { tabChosen(index); });
    m_helpOpener = [](const QString& page) {
        if (FindHelpFile())
            help::showPage(page);
    };
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        if (m_helpOpener)
            m_helpOpener(adminHelpPage(currentTab()));
    });
    setLanguage();
    resize(820, 560);
}

AdminMainWindow::~AdminMainWindow() = default;

void AdminMainWindow::setPage(int tab, AdminPage* page)
{
    if (tab < 1 || tab > admintab::Count || !page)
        return;
    const int index = tab - 1;
    const bool current = m_tabs->currentIndex() == index;
    QSignalBlocker block(m_tabs);
    AdminPage* old = m_pages[std::size_t(index)];
    m_tabs->removeTab(index);
    m_tabs->insertTab(index, page, adminText(kTabTexts[index]));
    m_pages[std::size_t(index)] = page;
    delete old;
    m_tabs->setCurrentIndex(current ? index : m_remembered - 1);
}

AdminPage* AdminMainWindow::page(int tab) const
{
    return tab >= 1 && tab <= admintab::Count ? m_pages[std::size_t(tab - 1)] : nullptr;
}

int AdminMainWindow::currentTab() const
{
    return m_tabs->currentIndex() + 1;
}

void AdminMainWindow::chooseTab(int tab)
{
    m_tabs->setCurrentIndex(tab - 1);
}

bool AdminMainWindow::allowed(int tab) const
{
    if (tab == admintab::Database)
        return true;
    if (!m_db.isOpen())
        return false;
    return !(tab == admintab::Archive && m_db.limitedAccess());
}

void AdminMainWindow::tabChosen(int index)
{
    const int tab = index + 1;
    if (m_switching || tab == m_remembered)
        return;
    if (!allowed(tab)) {
        // The choice is refused without a word: back to the tab shown before.
        m_switching = true;
        m_tabs->setCurrentIndex(m_remembered - 1);
        m_switching = false;
        return;
    }
    WaitCursor wait;
    if (tab != admintab::Database)
        m_pages[std::size_t(index)]->LoadContents();
    m_remembered = tab;
}

void AdminMainWindow::setLanguage()
{
    // " - " and the database, " (limited)" after it while it lacks its upgrade.
    QString shown;
    if (m_db.isOpen())
        shown = QStringLiteral(" - ") + m_db.displayName()
                + (m_db.limitedAccess() ? adminText(admintext::LimitedSuffix) : QString());
    // The caption's text ends in its placeholders: filled with nothing and its
    // blanks cut, so the title neither ends with one nor doubles the one of " - ".
    setWindowTitle(adminText(admintext::Caption, {QString()}).trimmed() + shown);
    for (int i = 0; i < admintab::Count; ++i) {
        m_tabs->setTabText(i, adminText(kTabTexts[i]));
        m_pages[std::size_t(i)]->setLanguage();
    }
    fitTabs();
}

void AdminMainWindow::fitTabs()
{
    // Every tab in view: the window is at least as wide as the tabs' row (within the screen's 1280).
    // Counted from the texts: the bar lays its tabs out only when shown.
    QTabBar* bar = m_tabs->tabBar();
    const QFontMetrics fm(font());
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar) + 8;
    int tabs = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
        tabs += fm.horizontalAdvance(m_tabs->tabText(i)) + space;
    const int needed = std::min(1280, tabs + 8);
    if (width() < needed)
        resize(needed, height());
}

void AdminMainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        fitTabs();
}

int AdminMainWindow::storedLanguage(int systemLanguage)
{
    // The language chosen in the client (its last user's), else the one of
    // this program's last end, else the system's (a first start); English
    // for a language the program has no texts in.
    const QELSettings client;
    const int language = languagesetting::read(
        client, languagesetting::read(adminSettings(), systemLanguage > 0 ? systemLanguage : UIStrings::systemLanguage()));
    return AdminUIStrings::table().cell(language, admintext::TabDatabase).size() > 0 ? language : lang::English;
}

void AdminMainWindow::restorePosition()
{
    QELSettings& s = adminSettings();
    bool okTop = false;
    bool okLeft = false;
    const int top = s.Value(QStringLiteral("Top")).toInt(&okTop);
    const int left = s.Value(QStringLiteral("Left")).toInt(&okLeft);
    if (okTop && okLeft)
        move(left / TwipsPerPixel, top / TwipsPerPixel);
}

bool AdminMainWindow::Execute(const QString& command, Args&)
{
    return command.compare(QLatin1String("cmd"), Qt::CaseInsensitive) == 0;
}

void AdminMainWindow::setTabStripEnabled(QWidget* inside, bool on)
{
    for (QWidget* w = inside; w; w = w->parentWidget())
        if (auto* main = qobject_cast<AdminMainWindow*>(w)) {
            main->m_tabs->tabBar()->setEnabled(on);
            return;
        }
}

void AdminMainWindow::closeEvent(QCloseEvent* event)
{
    // Not while a database opens, nor when the administrator keeps its changes.
    if (!closeDatabase(m_db)) {
        event->ignore();
        return;
    }
    storeSettings();
    event->accept();
}

void AdminMainWindow::databaseClosed()
{
    m_switching = true;
    m_tabs->setCurrentIndex(admintab::Database - 1);
    m_switching = false;
    m_remembered = admintab::Database;
    setLanguage();
}

void AdminMainWindow::storeSettings()
{
    QELSettings& s = adminSettings();
    try {
        s.setValue(QStringLiteral("Top"), Variant(int32_t(pos().y() * TwipsPerPixel)));
        s.setValue(QStringLiteral("Left"), Variant(int32_t(pos().x() * TwipsPerPixel)));
        languagesetting::store(s, AdminUIStrings::UILanguage());
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A store that cannot be written keeps what it had; the program still ends.
    }
}

}  // namespace qel::admin
