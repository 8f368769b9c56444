/*
 * Connects a page to the program-wide command registry and delays its reading of data. Opening a
 * database only marks the page stale; the next LoadContents() then calls load(), so pages that are
 * not visited read nothing. Closing and user events go straight to the page's own handlers.
 */
#include "admin/shell/admin_page.h"

namespace qel::admin {

AdminPage::AdminPage(int hears, QWidget* parent) : QWidget(parent)
{
    QELCommands& commands = QELCommands::instance();
    m_targetId = commands.tID();
    commands.AddTarget(adminevent::OpenDatabase, *this);
    commands.AddTarget(adminevent::UnsavedChanges, *this);
    if (hears & pagehears::CloseDatabase)
        commands.AddTarget(adminevent::CloseDatabase, *this);
    // The hears bits decide which further events arrive; a page without them never gets the
    // matching calls in Execute().
    if (hears & pagehears::Users) {
        commands.AddTarget(adminevent::AddUser, *this);
        commands.AddTarget(adminevent::DeleteUser, *this);
    }
}

AdminPage::~AdminPage()
{
    // The registry was given this object by reference, so the entries must go before the page
    // does.
    QELCommands::instance().RemoveTargets(*this);
}

bool AdminPage::LoadContents()
{
    if (m_stale) {
        m_stale = false;
        load();
    }
    return true;
}

bool AdminPage::Execute(const QString& command, Args& params)
{
    // A parameter that is absent or marked missing reads as empty text.
    auto text = [&](std::size_t i) { return i < params.size() && !params[i].isMissing() ? params[i].toText() : QString(); };
    if (command.compare(adminevent::UnsavedChanges, Qt::CaseInsensitive) == 0)
        return unsavedChanges();   // handled: the walk ends at the first page with changes
    if (command.compare(adminevent::OpenDatabase, Qt::CaseInsensitive) == 0)
        m_stale = true;
    else if (command.compare(adminevent::CloseDatabase, Qt::CaseInsensitive) == 0)
        release();
    else if (command.compare(adminevent::AddUser, Qt::CaseInsensitive) == 0)
        userAdded(text(0), params.size() > 1 ? params[1].toLongOr(0) : 0);
    else if (command.compare(adminevent::DeleteUser, Qt::CaseInsensitive) == 0)
        userDeleted(text(0));
    // Not handled: the registry passes the event on to every page.
    return false;
}

}  // namespace qel::admin
