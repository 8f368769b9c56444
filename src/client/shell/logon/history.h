// The data-source history of the logon window: the data sources logged on
// to, most recent first, as keys "1".."n" of the settings section "Default"
// (n = "HistoryLen": 0 or unreadable counts as 10, at most 100 are read).
#pragma once

#include <QtCore/QStringList>

namespace qel {

class QELSettings;

class DataSourceHistory {
public:
    static constexpr int DefaultLength = 10;
    static constexpr int MaxLength = 100;

    // InitBaseList: the stored entries up to the first empty key. When the
    // shared section has none, an older history of the current (user)
    // section moves there (keys 1..10). The current section stays as it was.
    static QStringList read(QELSettings& settings);
    // CheckBaseList, after a successful logon: the data source becomes entry
    // 1, followed by the listed entries that differ from it (without regard
    // to case) until the history's length is reached.
    static void remember(QELSettings& settings, const QString& dataSource, const QStringList& listed);

    static int length(QELSettings& settings);
};

}  // namespace qel
