/*
 * Keeps the recent user actions as stamped text lines in one process-wide queue and translates
 * such a line for display. LogAction appends and trims, lines() hands out a copy in the same
 * order, and readable() works on a single line without touching the queue, so the stored text is
 * translated only when it is shown.
 */
#include "shared/actionlog.h"

#include "shared/regional.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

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

QString ActionLog::readable(const QString& line)
{
    // Group 1 is the optional stamp of two words, group 2 the kind, group 3 the rest: "01.02.24
    // 10:20:30 frmActivate: QELMDIMain" gives "01.02.24 10:20:30 ", "frmActivate" and "
    // QELMDIMain".
    static const QRegularExpression shape(QStringLiteral("^(\\S+ \\S+ )?([A-Za-z]+):(.*)$"));
    const QRegularExpressionMatch m = shape.match(line);
    if (!m.hasMatch())
        return line;
    static const std::pair<const char*, int> kinds[] = {
        {"cmdExec", 2790},       {"frmOpen", 2791}, {"frmActivate", 2792}, {"frmDeactivate", 2793},
        {"frmHide", 2794},       {"frmClose", 2795}, {"statusMsg", 2796},
    };
    const QString kind = m.captured(2);
    QString what = m.captured(3).trimmed();
    for (const auto& [name, text] : kinds) {
        if (kind != QLatin1String(name))
            continue;
        if (text == 2790) {
            // A command that the registry does not find, or one with a blank caption, keeps its
            // logged name.
            if (const CommandPtr c = QELCommands::instance().Item(what)) {
                QString caption = c->Caption();
                caption.remove(QLatin1Char('&'));
                if (!caption.trimmed().isEmpty())
                    what = caption.trimmed();
            }
        } else if (what == QLatin1String("QELMDIMain")) {
            what = UIStrings::GetUIString(2797);
        }
        return m.captured(1) + UIStrings::GetUIString(text) + QStringLiteral(": ") + what;
    }
    return line;
}

void ActionLog::clear()
{
    log().clear();
}

}  // namespace qel
