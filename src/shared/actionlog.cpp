#include "shared/actionlog.h"

#include "shared/regional.h"

#include <QtCore/QDateTime>

#include <deque>

namespace qel {

namespace {
std::deque<QString>& log()
{
    static std::deque<QString> l;
    return l;
}
}  // namespace

void ActionLog::LogAction(const QString& text)
{
    auto& l = log();
    l.push_back(regional::dateTimeText(QDateTime::currentDateTime()) + QLatin1Char(' ') + text);
    while (l.size() > std::size_t(MaxLines))
        l.pop_front();
}

QStringList ActionLog::lines()
{
    QStringList out;
    for (const QString& s : log())
        out << s;
    return out;
}

void ActionLog::clear()
{
    log().clear();
}

}  // namespace qel
