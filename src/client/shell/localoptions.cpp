/*
 * Reads, defaults and saves options kept in the settings, choosing the section by the option's
 * name. Colours and the history length are read in the section "Default", which inDefault()
 * selects for the length of one step; other names use whatever section is current.
 */
#include "client/shell/localoptions.h"

#include "client/shell/logon/history.h"
#include "client/shell/mainwin/mainlook.h"
#include "shared/settings.h"

#include <cmath>

namespace qel::options {

namespace {

// Runs the step in section "Default" and puts the user's section back.
template <typename Step>
auto inDefault(QELSettings& settings, Step step)
{
    const QString section = settings.User();
    settings.setUser(QString::fromLatin1(mainlook::kColorSection));
    // The destructor puts the section back after step() has produced its result, and also when
    // step() throws.
    struct Back {
        QELSettings& s;
        QString section;
        ~Back() { s.setUser(section); }
    } back{settings, section};
    return step();
}

bool sameKey(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool machineWide(const QString& name)
{
    return sameKey(name, kHistoryLen) || mainlook::defaultColour(name).has_value();
}

QString localValue(QELSettings& settings, const QString& name)
{
    if (machineWide(name))
        return inDefault(settings, [&] { return settings.Value(name, Variant(QString())); });
    return settings.Value(name, Variant(QString()));
}

QString localDefault(QELSettings& settings, const QString& name)
{
    // The default colour is given as decimal text. Names with neither a colour nor a fixed default
    // fall through to their stored value.
    if (const std::optional<uint32_t> colour = mainlook::defaultColour(name))
        return QString::number(*colour);
    if (sameKey(name, kSuperseek))
        return QStringLiteral("False");
    return localValue(settings, name);
}

std::optional<int> historyLength(const QString& text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    // The fraction goes before the range test: "-12.7" gives 12, and "32767.9" still passes as
    // 32767.
    const double whole = std::trunc(std::fabs(n));
    if (whole > 32767)
        return std::nullopt;
    return int(whole);
}

bool saveLocal(QELSettings& settings, const QString& name, const QString& value, bool colour)
{
    if (colour)
        return mainlook::setColour(settings, name, value);
    if (!sameKey(name, kHistoryLen)) {
        settings.setValue(name, Variant(value));
        return true;
    }
    // The text is checked before anything is touched, so a refused length leaves both the entries
    // and the old length in place.
    const std::optional<int> length = historyLength(value);
    if (!length)
        return false;
    inDefault(settings, [&] {
        // The entries beyond the new length go; 0 means the default length.
        bool ok = false;
        int old = settings.Value(name, Variant(QString())).trimmed().toInt(&ok);
        if (ok && old == 0)
            old = DataSourceHistory::DefaultLength;
        const int kept = *length == 0 ? DataSourceHistory::DefaultLength : *length;
        // The entries are keyed by their number: going from 20 to 5 deletes the keys 6 to 20.
        // Without a readable old length the upper end is unknown and nothing is deleted; a longer
        // new length makes the loop empty.
        if (ok)
            for (int key = kept + 1; key <= old; ++key)
                settings.Delete(QString::number(key));
        settings.setValue(name, Variant(QString::number(*length)));
    });
    return true;
}

}  // namespace qel::options
