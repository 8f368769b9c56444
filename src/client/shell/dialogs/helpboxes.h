// The small boxes of the main window's commands: the about box, the support
// box and the change-password box.
//
// The support box shows the support company's contacts, read from the
// user's "UserSupport" settings through the data server, with the maker's
// own where a setting is empty. Its addresses open in the browser or mail
// program; its remote-help button opens a web address only and starts no
// program, whatever the database holds.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtWidgets/QDialog>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qel {

namespace ds {
class QELConnect;
}

// What the about box shows.
struct AboutFacts {
    QString user;
    QString database;       // the session's display name
    bool onServer = false;  // a database server, not a file: " (SQL)" follows the name
};

// The support company's contacts as the support box shows them.
struct SupportContacts {
    QString company;
    QString phone;
    QString web;
    QString mail;
    QString remoteHelp;     // the "RDesktop" setting as read
    bool makerSupport = false;

    // The maker's own contacts.
    static SupportContacts maker();
    // The user's settings, each empty one replaced by the maker's.
    static SupportContacts read(ds::QELConnect& connection, int32_t userId);
    // The address the remote-help button opens: the setting when it is a web
    // address; for the maker's support its download page when the setting is
    // empty; nullopt (the button disabled) otherwise.
    std::optional<QUrl> remoteHelpAddress() const;
};

class InfoBox : public QDialog {
    Q_OBJECT
public:
    static std::unique_ptr<InfoBox> about(const AboutFacts& facts, QWidget* parent = nullptr);
    // The database line reads the name and the structure version.
    static std::unique_ptr<InfoBox> support(const AboutFacts& facts, const QString& databaseVersion,
                                            const SupportContacts& contacts, QWidget* parent = nullptr);

    QLabel* versionLabel() const { return m_version; }
    QLabel* userLabel() const { return m_user; }
    QLabel* databaseLabel() const { return m_database; }
    // The support box's contact values (nullptr in the about box).
    QLabel* contact(const QString& name) const;
    QPushButton* remoteHelpButton() const { return m_remoteHelp; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit InfoBox(QWidget* parent);

    QLabel* m_version = nullptr;
    QLabel* m_user = nullptr;
    QLabel* m_database = nullptr;
    QPushButton* m_remoteHelp = nullptr;
};

// The three passwords the change-password box asks for.
struct PasswordEntry {
    QString current;
    QString fresh;
    QString again;
};

class PasswordBox : public QDialog {
    Q_OBJECT
public:
    explicit PasswordBox(QWidget* parent = nullptr);
    PasswordEntry entry() const;

    QLineEdit* currentBox() const { return m_current; }
    QLineEdit* newBox() const { return m_new; }
    QLineEdit* againBox() const { return m_again; }

private:
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_again = nullptr;
};

}  // namespace qel
