/*
 * Reads and writes the list of recent data sources in the settings, each method switching to the
 * shared section through a guard object whose destructor restores the caller's section on return.
 * Reading collects numbered keys until the first gap; remembering rewrites them with the newest
 * source in front. The limit comes from one helper, which must run while the shared section is
 * current.
 */
#include "client/shell/logon/history.h"

#include "shared/settings.h"

namespace qel {

namespace {

constexpr const char* kHistorySection = "Default";

// Switches the settings to a section and back at the end of the scope.
class HistorySection {
public:
    HistorySection(QELSettings& settings, const QString& section) : m_settings(settings), m_previous(settings.User())
    {
        m_settings.setUser(section);
    }
    ~HistorySection() { m_settings.setUser(m_previous); }
    HistorySection(const HistorySection&) = delete;
    HistorySection& operator=(const HistorySection&) = delete;
    const QString& previous() const { return m_previous; }

private:
    QELSettings& m_settings;
    QString m_previous;
};

int historyLength(QELSettings& settings, bool capped)
{
    bool ok = false;
    // "250" gives 100 when capped and 250 when not; "0", "-3" and "abc" give 10.
    const int n = settings.Value(QStringLiteral("HistoryLen")).trimmed().toInt(&ok);
    if (!ok || n <= 0)
        return DataSourceHistory::DefaultLength;
    return capped ? qMin(n, int(DataSourceHistory::MaxLength)) : n;
}

}  // namespace

int DataSourceHistory::length(QELSettings& settings)
{
    HistorySection section(settings, QLatin1String(kHistorySection));
    return historyLength(settings, true);
}

QStringList DataSourceHistory::read(QELSettings& settings)
{
    HistorySection section(settings, QLatin1String(kHistorySection));
    QStringList entries;
    const int n = historyLength(settings, true);
    for (int i = 1; i <= n; ++i) {
        const QString v = settings.Value(QString::number(i));
        if (v.isEmpty())
            break;
        entries << v;
    }
    if (!entries.isEmpty())
        return entries;

    // An older history kept per user moves to the shared section.
    QStringList older;
    // The guard still holds the caller's section, so switching back and forth here does not
    // disturb what its destructor restores.
    settings.setUser(section.previous());
    for (int i = 1; i <= DefaultLength; ++i) {
        const QString v = settings.Value(QString::number(i));
        if (v.isEmpty())
            break;
        older << v;
    }
    // Must come before the writes, or the entries would land back in the user's section.
    settings.setUser(QLatin1String(kHistorySection));
    for (int i = 0; i < older.size(); ++i)
        settings.setValue(QString::number(i + 1), older[i]);
    return older;
}

void DataSourceHistory::remember(QELSettings& settings, const QString& dataSource, const QStringList& listed)
{
    HistorySection section(settings, QLatin1String(kHistorySection));
    const int n = historyLength(settings, false);
    settings.setValue(QStringLiteral("1"), dataSource);
    int key = 1;
    for (const QString& entry : listed) {
        // Listed B, A, C with A just opened become A, B, C.
        if (entry.compare(dataSource, Qt::CaseInsensitive) == 0)
            continue;
        settings.setValue(QString::number(++key), entry);
        if (key >= n)
            break;
    }
}

}  // namespace qel
