// What the database page keeps between runs, under the settings application
// "QELAdmin": the kind of the last database ("DatabaseType"), its entry
// ("LastDB"), the user ("LastUser", "\" for none) and the history of opened
// entries ("1", "2", ...; "HistoryLen" bounds how many are read). Never a
// password. Entries compare exactly: on Linux "/data/A.sqlite" and
// "/data/a.sqlite" are two files.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qel {
class QELSettings;
}

namespace qel::admin {

namespace dbhistory {
constexpr int Kept = 20;       // entries a save keeps
constexpr int MostRead = 100;  // "HistoryLen" above this reads this many
}  // namespace dbhistory

struct StoredChoice {
    int kind = 1;              // the stored number as it is (a kind the list lacks stays)
    QString lastEntry;
    QString lastUser;          // "" when none was stored
    QStringList history;       // newest first
};

class DatabaseSettings {
public:
    // The program's settings ("QELAdmin"), or another store (tests).
    DatabaseSettings();
    explicit DatabaseSettings(QELSettings& store);

    StoredChoice load() const;
    // How many history entries are read: "HistoryLen", 20 when missing,
    // unreadable or 0, at most 100.
    int historyLength() const;
    // After a successful open: the kind, the trimmed entry, the trimmed user
    // (kept when not empty, or always for a database server, whose login
    // may be the user of the open).
    void saveOpened(int kind, const QString& entry, const QString& user);
    // The entry first, then the stored entries that differ from it, the
    // list written whole: the keys after the last written are removed.
    QStringList saveHistory(const QString& entry);

    // The history as a save would leave it (the rule, for the page's list).
    static QStringList withEntry(const QStringList& history, const QString& entry);

private:
    QStringList readHistory(int limit) const;
    QELSettings& m_store;
};

}  // namespace qel::admin
