/*
 * Wraps Qt's event delivery so that an exception from a handler is turned into a reported error
 * and the event counts as not handled.
 */
#include "shared/application.h"

#include "shared/qelbug.h"

#include <QtCore/QMetaObject>

namespace qel {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must be called inside the catch block, because Error::fromCurrentException picks up the
        // exception being handled.
        handleStrayException(receiver);
        return false;
    }
}

void Application::handleStrayException(const QObject* receiver)
{
    const QString className = receiver ? QString::fromLatin1(receiver->metaObject()->className())
                                       : QStringLiteral("Application");
    const Error e = Error::fromCurrentException();
    try {
        Proc p(Proc::Module, className + QStringLiteral(".event"), Proc::LocalTop);
        // Throwing the saved error again inside the frame lets the frame handle it as if it had
        // been raised there.
        p.run([&] { throw e; });
    } catch (...) {
        // Nothing may leave the event dispatch.
        qel::reportIgnoredError();
    }
}

}  // namespace qel
