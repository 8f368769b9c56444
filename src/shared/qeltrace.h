// Tracing: a program-wide trace mask and the line sink that the trace window
// attaches to. A line is written only when its flags meet the mask.
#pragma once

#include <QtCore/QString>

#include <cstdint>
#include <functional>

namespace qel {

// Kinds of trace lines (the flags a line carries).
namespace traceflag {
// A procedure the event loop called (a local top frame: a slot, an event, a command handler) begins.
constexpr int32_t Handler = 0x2;
}  // namespace traceflag

class QELTrace {
public:
    using Sink = std::function<void(const QString& objectName, const QString& procName, const QString& comment,
                                    int32_t flags, int depth)>;

    static void SetTraceFlags(int32_t mask);
    static int32_t TraceFlags();
    // The trace window installs itself here; an empty sink drops the lines.
    static void setSink(Sink sink);
    static void TraceLine(const QString& objectName, const QString& procName, const QString& comment,
                          int32_t flags);
};

}  // namespace qel
