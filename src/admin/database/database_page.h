// The database page (tab 1 of the administration program): the kind of
// database, the entry (an SQLite file, a connection file, or a database on
// a PostgreSQL server, with the history of opened entries in its list), the
// user and the password, Open, Close and New at any time (the open database
// closes first, database_close.h); the maintenance frame
// (maintenance_frame.h) serves the open database.
// Opening goes through openEntry (database_logon.h), the one path of the
// program; the page follows every open through "cmdOpenDatabase".
#pragma once

#include "admin/database/maintenance_frame.h"
#include "admin/database/sql_window.h"
#include "admin/shell/admin_page.h"
#include "admin/shell/database_open.h"

#include <QtCore/QPointer>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qel {
class clsPlugMan;
}

namespace qel::admin {

class AdminDatabase;

class DatabasePage : public AdminPage, public DatabaseEntryTarget {
    Q_OBJECT
public:
    explicit DatabasePage(AdminDatabase& db, QWidget* parent = nullptr);
    ~DatabasePage() override;

    void setLanguage() override;
    // The command line's database, user and password (when given) and -l u.
    void presetEntry(const OpenRequest& request) override;
    bool Execute(const QString& command, Args& params) override;

    // Opens what the page shows (the Open button; others that open again;
    // quiet: without the warning about backups).
    bool openChosen(bool quiet = false);
    // New: a database made from the template at the entry, then opened.
    bool newDatabase();
    // Close: the open database closed; false when it stays open.
    bool closeOpened();
    // The kind the list shows (ds::dbkind::).
    int kind() const;
    bool busy() const { return m_busy; }

    QComboBox* kindList() const { return m_kindList; }
    QComboBox* entryBox() const { return m_entry; }
    QToolButton* browseButton() const { return m_browse; }
    QLineEdit* userBox() const { return m_user; }
    QLineEdit* passwordBox() const { return m_password; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* openSqlButton() const { return m_openSql; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* importButton() const { return m_import; }
    // Backup, Restore, Repair and Lock.
    MaintenanceFrame* maintenance() const { return m_maintenance; }
    // Import: a data package chosen in the file dialog (or the file given)
    // imported under the progress window, then the pages read the database
    // anew. True when it was imported; a refusal or failure is told.
    bool importData(const QString& file = QString());
    // The plug-in types of the open database's kind: "@Admin," and
    // "@DAOEnabled" (a file database) or "@SQLServerEnabled" (on a server).
    QString plugInTypes() const;
    // The import plug-ins' manager; nothing: the program's.
    void setPlugInManager(clsPlugMan* manager) { m_plugMan = manager; }
    // The SQL window while it is open.
    SqlWindow* sqlWindow() const { return m_sqlWindow; }

protected:
    void load() override {}
    void showEvent(QShowEvent* event) override;

private:
    // Runs an import plug-in (the one of that description, or for a server
    // file the one reading its type), then opens the database again.
    bool importThroughPlugIn(clsPlugMan& manager, const QString& types, const QString& description);
    void build();
    void initialize();
    void setKind(int kind);
    void showState();
    // After an open from the page: the entry as opened and the history.
    void showOpened(int kind, const QString& entry, bool opened);
    static bool overrideHeld();
    void browse();
    // With a database server open: a connection file for it (Browse).
    void saveConnectionFile();
    void openSqlWindow();

    AdminDatabase& m_db;
    bool m_busy = false;
    clsPlugMan* m_plugMan = nullptr;
    bool m_withoutUpdates = false;
    QGroupBox* m_databaseFrame = nullptr;
    MaintenanceFrame* m_maintenance = nullptr;
    QLabel* m_kindLabel = nullptr;
    QComboBox* m_kindList = nullptr;
    QLabel* m_entryLabel = nullptr;
    QComboBox* m_entry = nullptr;
    QToolButton* m_browse = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_openSql = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_import = nullptr;
    QPointer<SqlWindow> m_sqlWindow;
};

}  // namespace qel::admin
