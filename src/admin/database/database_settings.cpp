/*
 * Keeps the database page's choices as text values in a settings store that the object refers to
 * but does not own, so the store must outlive it. Loading gathers the last kind, entry, user and
 * history into one struct, with a default for values that are missing or unreadable. The history
 * is a run of numbered keys from "1" that ends at the first empty value, so saving it rewrites the
 * run from the front and clears what lies beyond.
 */
#include "admin/database/database_settings.h"

#include "components/dataserver/core/database_kind.h"
#include "platform/error.h"
#include "shared/settings.h"

#include <algorithm>

namespace qel::admin {

namespace {

QELSettings& programSettings()
{
    // Built at the first call and shared by every DatabaseSettings made without a store.
    static QELSettings settings(QStringLiteral("QELAdmin"));
    return settings;
}

const QString kKind = QStringLiteral("DatabaseType");
const QString kLastEntry = QStringLiteral("LastDB");
const QString kLastUser = QStringLiteral("LastUser");
const QString kHistoryLength = QStringLiteral("HistoryLen");
// What "LastUser" holds for none.
const QString kNoUser = QStringLiteral("\\");

}  // namespace

DatabaseSettings::DatabaseSettings() : m_store(programSettings()) {}

DatabaseSettings::DatabaseSettings(QELSettings& store) : m_store(store) {}

int DatabaseSettings::historyLength() const
{
    bool ok = false;
    const int n = m_store.Value(kHistoryLength).trimmed().toInt(&ok);
    // "5" gives 5 and "500" gives 100, while "-3" and "abc" both fall back to 20.
    if (!ok || n <= 0)
        return dbhistory::Kept;
    return std::min(n, dbhistory::MostRead);
}

QStringList DatabaseSettings::readHistory(int limit) const
{
    QStringList out;
    for (int i = 1; i <= limit; ++i) {
        const QString value = m_store.Value(QString::number(i));
        if (value.isEmpty())
            break;
        out << value;
    }
    return out;
}

StoredChoice DatabaseSettings::load() const
{
    StoredChoice c;
    bool ok = false;
    const int kind = m_store.Value(kKind, Variant(QStringLiteral("1"))).trimmed().toInt(&ok);
    // Only text that is not a number becomes SQLite; an unknown number passes through unchanged.
    c.kind = ok ? kind : ds::dbkind::SQLite;
    c.lastEntry = m_store.Value(kLastEntry);
    const QString user = m_store.Value(kLastUser, Variant(kNoUser));
    c.lastUser = user == kNoUser ? QString() : user;
    c.history = readHistory(historyLength());
    return c;
}

void DatabaseSettings::saveOpened(int kind, const QString& entry, const QString& user)
{
    m_store.setValue(kKind, Variant(QString::number(kind)));
    m_store.setValue(kLastEntry, Variant(entry.trimmed()));
    if (!user.trimmed().isEmpty() || kind == ds::dbkind::PostgreSQL)
        m_store.setValue(kLastUser, Variant(user.trimmed()));
}

QStringList DatabaseSettings::withEntry(const QStringList& history, const QString& entry)
{
    QStringList out{entry};
    for (const QString& e : history) {
        // The new entry counts towards the 20: with 20 others stored, the oldest drops out.
        if (out.size() >= dbhistory::Kept)
            break;
        if (e != entry && !e.isEmpty())
            out << e;
    }
    return out;
}

QStringList DatabaseSettings::saveHistory(const QString& entry)
{
    const QString trimmed = entry.trimmed();
    if (trimmed.isEmpty())
        return readHistory(historyLength());
    // Reads up to 100 entries whatever "HistoryLen" says, so a small value there does not make a
    // save drop entries that are merely not shown.
    const QStringList before = readHistory(dbhistory::MostRead);
    const QStringList after = withEntry(before, trimmed);
    for (int i = 0; i < after.size(); ++i)
        m_store.setValue(QString::number(i + 1), Variant(after[i]));
    // Keys past a gap ("1", "2", "4") are not read but go too.
    for (int i = int(after.size()) + 1; i <= dbhistory::MostRead; ++i)
        if (!m_store.Value(QString::number(i)).isEmpty())
            m_store.Delete(QString::number(i));
    return after;
}

}  // namespace qel::admin
