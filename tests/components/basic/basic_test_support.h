// Shared helpers of the Basic engine tests: a recording host and a runner
// that gives a program's Debug.Print output or its error.
#pragma once

#include "support/qstring_print.h"

#include "components/basic/engine.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <ostream>

namespace basictest {

using qel::basic::Engine;
using qel::basic::Host;

// Gives the engine tests a host that records its callbacks in lists and answers from preset
// values, and a runner that turns one program into a result that can be compared. runMain puts the
// host and the source on an engine, runs Main, copies the error fields only when the run fails,
// and joins the printed lines. A caller may lend a host, an engine or both; what it does not lend
// lives for that one call. The host is detached before returning, so a lent engine keeps no
// pointer to the local host.
class RecordingHost : public Host {
public:
    QStringList printed;
    QStringList messages;   // prompts of MsgBox
    QStringList events;     // begin, end, macro:<name>, alert
    QHash<QString, QString> modules;   // texts for readMacro
    int msgBoxAnswer = 1;
    std::optional<QString> inputAnswer;
    int doEventsCalls = 0;
    std::function<void()> onDoEvents;

    bool readMacro(const QString& module, QString& text, int& flags) override
    {
        auto it = modules.constFind(module);
        if (it == modules.cend())
            return false;
        // The stored text gets Chr(26) at its end, the mark at which the engine stops reading, so
        // modules pulled through this host pass that path too.
        text = *it + QChar(26);
        flags = 0;
        return true;
    }
    int msgBox(const QString& prompt, int, const QString&, const QString&, int) override
    {
        messages << prompt;
        return msgBoxAnswer;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&) override { return inputAnswer; }
    void doEvents() override
    {
        ++doEventsCalls;
        if (onDoEvents)
            onDoEvents();
    }
    void debugPrint(const QString& text) override { printed << text; }
    void begin() override { events << QStringLiteral("begin"); }
    void end() override { events << QStringLiteral("end"); }
    void macroBegin(const QString& name) override { events << QStringLiteral("macro:") + name; }
    void errorAlert() override { events << QStringLiteral("alert"); }
};

struct Outcome {
    QString output;        // Debug.Print lines joined by "|"
    int32_t error = 0;
    int line = 0;
    int offset = 0;
    QString text;
    QString member;        // the member or name the error is about
    qel::basic::ErrorKind kind = qel::basic::ErrorKind::None;
};

inline std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << "output=\"" << o.output.toStdString() << "\" error=" << o.error << " (" << o.line << ":" << o.offset
              << ") " << o.text.toStdString();
}

// Runs Main of the source in a fresh engine.
inline Outcome runMain(const QString& source, RecordingHost* externalHost = nullptr, Engine* externalEngine = nullptr)
{
    RecordingHost localHost;
    RecordingHost& host = externalHost ? *externalHost : localHost;
    std::shared_ptr<Engine> localEngine = externalEngine ? nullptr : Engine::create();
    Engine& engine = externalEngine ? *externalEngine : *localEngine;
    engine.setHost(&host);
    engine.setCode(source);
    Outcome o;
    if (!engine.run(QStringLiteral("Main"))) {
        o.error = engine.errorNumber();
        o.line = engine.errorLine();
        o.offset = engine.errorOffset();
        o.text = engine.errorText();
        o.member = engine.errorMember();
        o.kind = engine.errorKind();
    }
    // Joins everything the host has printed so far, so a lent host used for a second run must have
    // its list cleared first. Lines printed before an error are kept as well.
    o.output = host.printed.join(u'|');
    engine.setHost(nullptr);
    return o;
}

}  // namespace basictest
