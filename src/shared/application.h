// The application object of both programs. Every slot and event handler of
// the programs runs in an error frame of its own (a local top), so no error
// should ever reach Qt's event dispatch; should one still escape, this is the
// last net: it is handled like the error of a local top instead of ending the
// program.
#pragma once

#include <QtWidgets/QApplication>

namespace qel {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // What notify does with an exception that escaped a handler: the error
    // tracker's decision for a local top entered as "<receiver class>.event".
    static void handleStrayException(const QObject* receiver);
};

}  // namespace qel
