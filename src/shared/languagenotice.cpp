/*
 * Passes a language change on through the Qt signal of one shared object, to which the callbacks
 * are connected.
 */
#include "shared/languagenotice.h"

namespace qel {

LanguageNotice& LanguageNotice::instance()
{
    static LanguageNotice notice;
    return notice;
}

QMetaObject::Connection LanguageNotice::follow(QObject* owner, std::function<void()> show)
{
    LanguageNotice& notice = instance();
    return connect(&notice, &LanguageNotice::changed, owner ? owner : &notice,
                   [show = std::move(show)](int) { show(); });
}

QMetaObject::Connection LanguageNotice::showAndFollow(QObject* owner, std::function<void()> show)
{
    // Called first, because the move below may leave `show` empty.
    show();
    return follow(owner, std::move(show));
}

void LanguageNotice::announce(int language)
{
    Q_EMIT changed(language);
}

}  // namespace qel
