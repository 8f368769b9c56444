// QELRefreshHandler: per table, the moment of the last change this client
// saved. Look-up lists remember Timestamp() when they load their rows and
// read them again when Last(table) is later than that.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <cstdint>

namespace qel {

class QELRefreshHandler {
public:
    static QELRefreshHandler& instance();
    QELRefreshHandler();

    // Stores the current time stamp under the table (names without regard to case).
    void Update(const QString& table);
    // The stored time stamp, 0 when the table was never saved.
    uint32_t Last(const QString& table) const;
    // Milliseconds since the program started, never 0.
    uint32_t Timestamp() const;

private:
    QElapsedTimer m_clock;
    QHash<QString, uint32_t> m_stamps;
};

}  // namespace qel
