// A page of the administration main window: a widget on one tab that loads
// its data when its tab is chosen and only when a database was opened since
// its last load, and that hears the database events through the command
// registry ("cmdOpenDatabase" marks it stale, "cmdCloseDatabase" makes it let
// go of what it holds, "cmdAddUser" and "cmdDeleteUser" tell it of users).
// It answers every event as not handled, so each page hears each event.
#pragma once

#include "shared/commands.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

namespace qel::admin {

// The database events.
namespace adminevent {
inline const QString OpenDatabase = QStringLiteral("cmdOpenDatabase");
inline const QString CloseDatabase = QStringLiteral("cmdCloseDatabase");
inline const QString AddUser = QStringLiteral("cmdAddUser");
inline const QString DeleteUser = QStringLiteral("cmdDeleteUser");
// A question to every page before the database closes: a page holding
// changes not saved answers it as handled.
inline const QString UnsavedChanges = QStringLiteral("icmdUnsavedChanges");
}  // namespace adminevent

// Which events a page hears, beyond "cmdOpenDatabase", which every page hears.
namespace pagehears {
constexpr int CloseDatabase = 1;
constexpr int Users = 2;   // cmdAddUser and cmdDeleteUser
}  // namespace pagehears

// A control given the name it is known by (tests and the look reach the
// pages' controls by name).
template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

class AdminPage : public QWidget, public IQELCommands {
    Q_OBJECT
public:
    // hears: pagehears:: bits. The page registers with the program's command
    // registry at once.
    explicit AdminPage(int hears, QWidget* parent = nullptr);
    ~AdminPage() override;

    // Called each time the page's tab is chosen, before it is shown: the
    // page reads its data when a database was opened since its last load.
    bool LoadContents();
    bool stale() const { return m_stale; }

    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

    // The page's texts in the program's language.
    virtual void setLanguage() {}
    // Changes typed on the page and not saved yet (asked before the database closes).
    virtual bool unsavedChanges() const { return false; }

protected:
    // The page's own load, run by LoadContents when the page is stale.
    virtual void load() = 0;
    // cmdCloseDatabase: let go of the record caches the page holds.
    virtual void release() {}
    // cmdAddUser (the name and ID) and cmdDeleteUser (the name).
    virtual void userAdded(const QString& name, int32_t id) { Q_UNUSED(name) Q_UNUSED(id) }
    virtual void userDeleted(const QString& name) { Q_UNUSED(name) }

private:
    int32_t m_targetId = 0;
    bool m_stale = false;
};

}  // namespace qel::admin
