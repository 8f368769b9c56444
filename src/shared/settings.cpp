/*
 * Keeps settings as text in INI files through QSettings, one file per application name and one
 * group in it per user. setApp chooses the file and reads from it which user is current; Value,
 * setValue and Delete then work in that user's group. The object holds only those two names, and
 * the file is opened anew for each access. Names are escaped when stored and compared without
 * regard to case.
 */
#include "shared/settings.h"

#include "platform/error.h"

#include <QtCore/QSettings>

#include <memory>
#include <optional>

namespace qel {

namespace {

// Part of the file's path: with another value the settings already stored are no longer found.
const QString kSettingsOrganisation = QStringLiteral("Kovare");
const QString kSettingsUsers = QStringLiteral("Users");
// Serves twice: as the key in the group "Users" that names the current user, and as the user's
// name when that key is missing.
const QString kSettingsDefault = QStringLiteral("Default");

// QSettings takes "/" and "\" as group separators; escape them (and the escape
// character itself) so that every name stays one group or key of its own.
QString settingsEscape(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        switch (c.unicode()) {
        case u'%': out += QLatin1String("%25"); break;
        case u'/': out += QLatin1String("%2F"); break;
        case u'\\': out += QLatin1String("%5C"); break;
        default: out += c;
        }
    }
    return out;
}

QString settingsUnescape(const QString& stored)
{
    // Names without the escape character need no decoding.
    if (!stored.contains(u'%'))
        return stored;
    QString out;
    out.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        // One pass only, so "%252F" becomes "%2F" and not "/". A "%" without a known code after it
        // stays as it is.
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            QStringView code = QStringView(stored).mid(i + 1, 2);
            if (code.compare(QLatin1String("25"), Qt::CaseInsensitive) == 0) { out += u'%'; i += 2; continue; }
            if (code.compare(QLatin1String("2F"), Qt::CaseInsensitive) == 0) { out += u'/'; i += 2; continue; }
            if (code.compare(QLatin1String("5C"), Qt::CaseInsensitive) == 0) { out += u'\\'; i += 2; continue; }
        }
        out += stored[i];
    }
    return out;
}

std::unique_ptr<QSettings> settingsStore(const QString& app)
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kSettingsOrganisation,
                                       settingsEscape(app));
}

// The stored spelling of `name` among the stored names (compared without
// regard to case), or the escaped name itself when it is not there yet.
QString settingsSpelling(const QStringList& stored, const QString& name, bool* found = nullptr)
{
    // The first match wins. Returning the stored spelling makes a write to "COLOR" replace an
    // existing "Color" instead of adding a second key.
    for (const QString& s : stored) {
        if (settingsUnescape(s).compare(name, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return s;
        }
    }
    if (found)
        *found = false;
    return settingsEscape(name);
}

// Enters the group of `section` when it exists (the empty section is the
// top level). False when there is no such group.
bool settingsEnterExisting(QSettings& s, const QString& section)
{
    // No group is opened here although the result is true, so a caller may call endGroup only for
    // a section that is not empty.
    if (section.isEmpty())
        return true;
    bool found = false;
    const QString group = settingsSpelling(s.childGroups(), section, &found);
    if (found)
        s.beginGroup(group);
    return found;
}

void settingsFlush(QSettings& s, const QString& source)
{
    // QSettings delays its writing, so the status tells of a failed write only after sync.
    s.sync();
    if (s.status() != QSettings::NoError)
        raise(75, source,
              standardDescription(75) + QStringLiteral(": the settings file \"") + s.fileName()
                  + QStringLiteral("\" cannot be written"));
}

}  // namespace

QELSettings& QELSettings::instance()
{
    // Created at the first call, which also reads the current user from the file.
    static QELSettings settings;
    return settings;
}

QELSettings::QELSettings() : QELSettings(QString::fromLatin1(DefaultApp)) {}

QELSettings::QELSettings(const QString& app)
{
    setApp(app);
}

void QELSettings::setApp(const QString& app)
{
    m_app = app;
    // m_app must be set first, since readValue opens the file by it. The user is read only here; a
    // later change in the file counts after the next setApp.
    m_user = readValue(kSettingsUsers, kSettingsDefault).value_or(kSettingsDefault);
}

std::optional<QString> QELSettings::readValue(const QString& section, const QString& key) const
{
    // No value means an empty key, a missing group or a missing key; a stored empty text is
    // returned as a value.
    if (key.isEmpty())
        return std::nullopt;
    std::unique_ptr<QSettings> s = settingsStore(m_app);
    if (!settingsEnterExisting(*s, section))
        return std::nullopt;
    bool found = false;
    const QString stored = settingsSpelling(s->childKeys(), key, &found);
    if (!found)
        return std::nullopt;
    const QVariant v = s->value(stored);
    // A hand-edited value with unquoted commas comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

QString QELSettings::Value(const QString& key, const Variant& defaultValue) const
{
    // The default stands in only for a missing key, not for one stored empty.
    if (std::optional<QString> v = readValue(m_user, key))
        return *v;
    return defaultValue.toText();
}

void QELSettings::setValue(const QString& key, const Variant& value)
{
    const QString source = QStringLiteral("QELSettings.Value");
    if (key.isEmpty())
        raise(err::InvalidProcedureCall, source,
              standardDescription(err::InvalidProcedureCall) + QStringLiteral(": empty settings key"));
    const QString text = value.toText();
    std::unique_ptr<QSettings> s = settingsStore(m_app);
    // Unlike reading, writing creates a missing group. The groups must be listed before entering
    // one, and the keys after it, because both lists cover the current level only.
    if (!m_user.isEmpty())
        s->beginGroup(settingsSpelling(s->childGroups(), m_user));
    s->setValue(settingsSpelling(s->childKeys(), key), text);
    if (!m_user.isEmpty())
        s->endGroup();
    settingsFlush(*s, source);
}

void QELSettings::Delete(const QString& key)
{
    // QSettings takes the removal of an empty key as removing the whole current group, so it must
    // not get that far.
    if (key.isEmpty())
        return;
    std::unique_ptr<QSettings> s = settingsStore(m_app);
    if (!settingsEnterExisting(*s, m_user))
        return;
    bool found = false;
    const QString stored = settingsSpelling(s->childKeys(), key, &found);
    // Deleting what is not there is no error and leaves the file unwritten.
    if (!found)
        return;
    s->remove(stored);
    if (!m_user.isEmpty())
        s->endGroup();
    settingsFlush(*s, QStringLiteral("QELSettings.Delete"));
}

QString QELSettings::fileName() const
{
    // The path is given even when the file does not exist yet.
    return settingsStore(m_app)->fileName();
}

}  // namespace qel
