// The archive page (tab 7): where the archive lies and when it was last
// brought up to date, its creation, a change of a stored location that no
// longer holds the archive, its update, and per deletion category the date up
// to which old records were deleted. The creation and the update run under
// the progress window; the page reads everything again after each database
// opened.
#pragma once

#include "admin/shell/admin_page.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qel::ds::archive {
class Link;
}
namespace qel::admin {

class AdminDatabase;

namespace archive {

// The cut-off limit of deletions: the day after the beginning of the third
// newest fiscal year; invalid with fewer than three years.
QDate deleteLimit(std::vector<QDate> yearBegins);
// The location proposed for a database file's archive: beside it, its name
// with ".archive" before the extension.
QString proposedLocation(const QString& databaseFile);

}  // namespace archive

class ArchivePage : public AdminPage {
    Q_OBJECT
public:
    explicit ArchivePage(AdminDatabase& db, QWidget* parent = nullptr);

    void setLanguage() override;

    // The deletion categories in the page's order (left column, then right).
    struct Category {
        const char* key;
        int label;
        QLabel* caption = nullptr;
        QLineEdit* date = nullptr;
        QPushButton* button = nullptr;
    };
    const std::vector<Category>& categories() const { return m_categories; }
    QLineEdit* locationField() const { return m_location; }
    QLineEdit* lastSyncField() const { return m_lastSync; }
    QLineEdit* limitField() const { return m_limit; }
    // Below the categories: what each would delete up to its date (the
    // typed one, else the last day allowed), or why nothing.
    QLabel* deleteNote() const { return m_deleteNote; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* updateButton() const { return m_update; }
    bool archiveFound() const { return m_found; }
    // On a server without postgres_fdw for the owner: the statement a
    // superuser runs, named on the page (hidden otherwise).
    QLabel* routeNote() const { return m_routeNote; }

    // The runs behind the buttons; true when they did their work.
    bool createArchive();
    bool changeLocation();
    bool updateArchive();
    // Deletes the category's old records up to the date typed in its field.
    bool deleteOldRecords(const QString& key);

protected:
    void load() override;

private:
    void showArchiveState();
    void showDeleteButtons();
    void showDeleteNote();
    QString categoryNote(std::size_t index);
    QString liveFile() const;
    std::unique_ptr<ds::archive::Link> openLink(int failedText, int noLocationText);
    QString proposal() const;

    AdminDatabase& m_db;
    QGroupBox* m_archiveFrame = nullptr;
    QGroupBox* m_deleteFrame = nullptr;
    QLabel* m_lastSyncLabel = nullptr;
    QLabel* m_locationLabel = nullptr;
    QLabel* m_limitLabel = nullptr;
    QLineEdit* m_lastSync = nullptr;
    QLineEdit* m_location = nullptr;
    QLineEdit* m_limit = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_create = nullptr;
    QLabel* m_routeNote = nullptr;
    QLabel* m_deleteNote = nullptr;
    QString m_missingRoute;   // the statement a superuser runs first ("" when none is missing)
    bool m_routeRefused = false;   // the login typed at Create may not make the route
    std::vector<Category> m_categories;
    std::vector<QDate> m_lastDeleted;   // per category
    // Per category: the day last counted and what it found (counted again
    // only when the day changes, and after each load).
    struct Counted {
        QDate day;
        QString note;
    };
    std::vector<Counted> m_counted;
    QDate m_deleteLimit;
    bool m_locationSet = false;
    bool m_found = false;
    bool m_busy = false;
};

}  // namespace qel::admin
