#include "client/shell/refresh.h"

namespace qel {

QELRefreshHandler& QELRefreshHandler::instance()
{
    static QELRefreshHandler handler;
    return handler;
}

QELRefreshHandler::QELRefreshHandler()
{
    m_clock.start();
}

void QELRefreshHandler::Update(const QString& table)
{
    m_stamps.insert(table.toCaseFolded(), Timestamp());
}

uint32_t QELRefreshHandler::Last(const QString& table) const
{
    return m_stamps.value(table.toCaseFolded(), 0);
}

uint32_t QELRefreshHandler::Timestamp() const
{
    // Counted from 1, so that a stamp is never the "never saved" 0.
    return uint32_t(m_clock.elapsed()) + 1;
}

}  // namespace qel
