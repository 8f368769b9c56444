// QELSettings: the per-user settings of the programs. Values are texts stored
// under an application name (App), a section (User) and a key, in one INI
// file per application in the user's configuration folder
// (<config>/Kovare/<App>.ini, through QSettings). The client uses the
// application "Kovare QEL 6.0", the administration program "QELAdmin".
//
// Section and key names are matched without regard to case and keep the
// spelling they were first written with. Any text is a valid name: "/", "\"
// and "%" are stored escaped ("%2F", "%5C", "%25") so that a name never turns
// into nested groups. Every write is flushed at once so that another
// settings object or process sees it.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <optional>

namespace qel {

class QELSettings {
public:
    static constexpr const char* DefaultApp = "Kovare QEL 6.0";

    // The process-wide settings object.
    static QELSettings& instance();

    // A separate settings object (tests, tools); App "Kovare QEL 6.0" unless
    // given, User read from the store.
    QELSettings();
    explicit QELSettings(const QString& app);

    QELSettings(const QELSettings&) = delete;
    QELSettings& operator=(const QELSettings&) = delete;

    const QString& App() const noexcept { return m_app; }
    // Selects the application and reads User anew: section "Users", key
    // "Default", "Default" when there is none.
    void setApp(const QString& app);

    const QString& User() const noexcept { return m_user; }
    // Selects the section; the store is not touched.
    void setUser(const QString& user) { m_user = user; }

    // The stored text of the key in section User, or the default as text
    // when the key does not exist (a stored empty text is returned as "").
    QString Value(const QString& key, const Variant& defaultValue = Variant()) const;
    // Stores the value as text. Throws qel::Error 5 for an empty key and 75
    // when the store cannot be written.
    void setValue(const QString& key, const Variant& value);
    // Removes the key from section User; a missing key is no error.
    void Delete(const QString& key);

    // The path of the store of the current application.
    QString fileName() const;

private:
    std::optional<QString> readValue(const QString& section, const QString& key) const;

    QString m_app;
    QString m_user;
};

}  // namespace qel
