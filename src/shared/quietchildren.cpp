/*
 * Collects the descendants at every depth once, then cuts each one's signals to the owner and to
 * every descendant, itself included.
 */
#include "shared/quietchildren.h"

#include <QtCore/QObject>

namespace qel {

void quietChildren(QObject& owner)
{
    const QList<QObject*> children = owner.findChildren<QObject*>();
    for (QObject* child : children) {
        QObject::disconnect(child, nullptr, &owner, nullptr);
        for (QObject* receiver : children)
            QObject::disconnect(child, nullptr, receiver, nullptr);
        child->removeEventFilter(&owner);
    }
}

}  // namespace qel
