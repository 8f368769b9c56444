// The header's named sub-commands (IQELDoc.Execute, the handlers in
// headersubcommands.cpp) and the commands it is a target of
// (IQELCommands.Execute): link answers, the view-all-fields switch, the
// statement link.
#include "client/header/qelheader.h"

#include "client/header/headercontext.h"
#include "client/header/headerlayout.h"
#include "client/header/headerlinks.h"
#include "client/header/headersubcommands.h"
#include "client/header/headerview.h"

namespace qel {

namespace {
bool same(const QString& a, const char* b)
{
    // QLatin1String wraps the literal without copying it, and the case-insensitive compare makes
    // "ICMDREFETCH" match "icmdRefetch".
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The frame of the header's sub-commands and typed requests.
template <class F>
void headerRequest(QELBug& bug, F&& body)
{
    // The typed requests below share this frame name with Execute, so an error raised in
    // focusFirst is recorded under the name of the string command.
    Proc p(bug, QStringLiteral("QELHeader.IQELDoc_Execute"));
    p.run(std::forward<F>(body));
}

}  // namespace

bool QELHeader::Execute(const QString& command, Variant& param)
{
    // Starts false and is set inside the body, so a command without a handler, or a body left
    // early, answers false.
    bool answer = false;
    headerRequest(m_c->bug, [&] {
        const header::SubCommands::Handler run = header::SubCommands::find(command);
        answer = run && run(*m_c, param);
    });
    return answer;
}

void QELHeader::clearCacheAddNew()
{
    headerRequest(m_c->bug, [&] { header::SubCommands::clearCacheAddNew(*m_c); });
}

void QELHeader::focusFirst()
{
    headerRequest(m_c->bug, [&] { header::SubCommands::focusFirst(*m_c); });
}

void QELHeader::focusLast()
{
    headerRequest(m_c->bug, [&] { header::SubCommands::focusLast(*m_c); });
}

void QELHeader::restoreFocus()
{
    headerRequest(m_c->bug, [&] { header::SubCommands::restoreFocus(*m_c); });
}

void QELHeader::applyLanguage(const Variant& language)
{
    headerRequest(m_c->bug, [&] { header::SubCommands::applyLanguage(*m_c, int(language.toLongOr(0))); });
}

bool QELHeader::Execute(const QString& command, Args& params)
{
    Proc p(m_c->bug, QStringLiteral("QELHeader.IQELCommands_Execute"), Proc::LocalTop);
    return p.run(false, [&] {
        bool handled = false;
        // The link forms are asked first. The separate handled flag is needed because a false
        // answer may be their real answer; without it the command would fall through to the names
        // below.
        const bool answered = m_c->links->answer(command, params, handled);
        if (handled)
            return answered;
        // This command and the next return false after doing their work, so false does not tell
        // the caller that the command was unknown.
        if (same(command, "icmdToggleTetrisMode")) {
            m_c->layoutWork->refreshAll();
            return false;
        }
        if (same(command, "icmdRefetch")) {
            m_c->model->changedAll();
            return false;
        }
        if (same(command, "cmdBQForceEdit"))
            return m_c->links->forceEditAnswer(params);
        return false;
    });
}


}  // namespace qel
