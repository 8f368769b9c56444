// Command enabling of a document object: its state turned into enabled,
// disabled and checked commands of the registry (a table of rules in
// commandenabler.cpp). Keeps whether the data object's type has plug-ins,
// asked once.
#pragma once

#include "shared/qelbug.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>

namespace qel {

class QELDocObject;

namespace enabling {
struct EnableState;
// The commands some rule of the table can turn on (each once, in table order).
QStringList commandsRulesEnable();
}  // namespace enabling

class CommandEnabler {
public:
    explicit CommandEnabler(QELDocObject& doc);

    // Only a document object whose cmdControl is True enables anything.
    void enable(bool enabled, int32_t category);
    // True when an earlier call found plug-ins for the type.
    bool hasPlugIns() const { return m_plugInState == 1; }

private:
    void readPlugInState(const QString& objectType);
    void setFunctionMenu(const enabling::EnableState& s);
    void readRemovable(enabling::EnableState& s);
    void readPlugIns(enabling::EnableState& s);

    QELDocObject& m_doc;
    QELBug m_bug;
    int m_plugInState = 0;   // 0 not known, 1 plug-ins exist, -1 none
};

}  // namespace qel
