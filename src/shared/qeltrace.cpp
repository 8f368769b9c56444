/*
 * Drops a trace line unless its flags share a bit with the mask and a sink is attached; otherwise
 * hands it to the sink with the current stack depth.
 */
#include "shared/qeltrace.h"

#include "shared/qelbug.h"

namespace qel {

namespace {
// Zero matches no flags, so nothing is traced until a mask is set.
int32_t g_mask = 0;

QELTrace::Sink& sink()
{
    static QELTrace::Sink s;
    return s;
}
}  // namespace

void QELTrace::SetTraceFlags(int32_t mask)
{
    g_mask = mask;
}

int32_t QELTrace::TraceFlags()
{
    return g_mask;
}

void QELTrace::setSink(Sink s)
{
    sink() = std::move(s);
}

void QELTrace::TraceLine(const QString& objectName, const QString& procName, const QString& comment,
                         int32_t flags)
{
    if ((flags & g_mask) == 0 || !sink())
        return;
    sink()(objectName, procName, comment, flags, QELBug::state().StackDepth);
}

}  // namespace qel
