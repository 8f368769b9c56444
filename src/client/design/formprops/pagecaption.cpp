/*
 * Puts a text on the control a page lists under a key, choosing the title or the text property by
 * the kind of widget found.
 */
#include "client/design/formprops/pagecaption.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>

namespace qel::design {

void setPageCaption(std::initializer_list<PageCaption> captions, const QString& key, const QString& text)
{
    // Only the incoming key is lowered, so the keys in a page's list must be written in lower case
    // to match.
    const QString k = key.toLower();
    for (const PageCaption& c : captions) {
        if (k != QLatin1String(c.key))
            continue;
        if (auto* group = qobject_cast<QGroupBox*>(c.control))
            group->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(c.control))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(c.control))
            button->setText(text);
        return;
    }
}

}  // namespace qel::design
