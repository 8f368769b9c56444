/*
 * Opens the link form for a record under a one-time command name and turns the form's answer into
 * an edit. press() makes a fresh suffix and registers the name command() builds from it. The
 * answer arrives in Execute(), which drops the registration and tells the EditCycle either to
 * cancel or to note a change, update and move on. An empty m_suffix means that nothing is
 * registered.
 */
#include "client/design/propbrowser/fieldlink.h"

#include "client/design/propbrowser/editcycle.h"
#include "client/document/dochooks.h"
#include "client/document/formcache.h"
#include "client/header/headerconst.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

#include <QtCore/QRandomGenerator>

namespace qel::design {

using layout::CellInfo;

FieldLink::FieldLink(EditCycle& cycle) : m_cycle(cycle), m_targetId(QELCommands::instance().tID()) {}

FieldLink::~FieldLink()
{
    stopWaiting();
}

bool FieldLink::hasForm() const
{
    return cell && (cell->idLinkForm() != 0 || !cell->linkQELIndex().isEmpty());
}

QString FieldLink::command() const
{
    return QStringLiteral("cmdSelectRecordID") + m_suffix;
}

void FieldLink::stopWaiting()
{
    if (m_suffix.isEmpty())
        return;
    // The name is built from m_suffix, so the target has to be removed before the suffix is
    // cleared.
    QELCommands::instance().RemoveTarget(command(), *this);
    m_suffix.clear();
}

void FieldLink::press(bool locked)
{
    if (!hasForm()) {
        docMsgBox(UIStrings::GetUIString(header::textid::LinkFormNotDetermined), 0);
        return;
    }
    // Only the window shown now is told the suffix, so no other can answer.
    QString suffix;
    // mayBegin() stands last, so the host is not asked when the editor is locked or already
    // waiting. Without a new suffix the form is still opened, and an earlier registration stays
    // even if no form is shown.
    if (!locked && !waiting() && m_cycle.mayBegin(0)) {
        suffix = QStringLiteral("#E%1#%2").arg(m_targetId).arg(QString::number(QRandomGenerator::global()->generate64(), 16));
        m_suffix = suffix;
        QELCommands::instance().AddTarget(command(), *this);
    }
    // With dataId 5 and an empty list, idList becomes "5", so an answer of 5 with the list "5"
    // counts as unchanged in Execute().
    if (idList.isEmpty() && dataId != 0)
        idList = QString::number(dataId);
    const QString index = cell->linkQELIndex();
    const QString form = index.isEmpty() ? QString::number(cell->idLinkForm()) : index;
    const QString shown = formCache ? formCache->ShowLinkForm(form, cell->number(CellInfo::LinkFType), dataId, idList,
                                                              cell->text(CellInfo::ListFilter), QString(), nullptr,
                                                              suffix, nullptr, QString(), locked, nullptr)
                                    : QString();
    // No form shown: nothing will answer.
    if (shown.isEmpty() && !suffix.isEmpty())
        stopWaiting();
}

bool FieldLink::Execute(const QString& name, Args& params)
{
    if (!waiting() || name.compare(command(), Qt::CaseInsensitive) != 0)
        return false;
    // Dropped before the cycle is told, so a second answer finds nothing waiting and gets false.
    stopWaiting();
    const auto param = [&params](std::size_t i) { return i < params.size() && !params[i].isMissing() ? params[i] : Variant(); };
    const int32_t id = param(0).toLongOr(0);
    const QString list = param(1).isEmpty() || param(1).isNull() ? QString() : param(1).toText();
    if (id == dataId && list == idList) {
        m_cycle.cancel();
        return true;
    }
    dataId = id;
    idList = list;
    m_cycle.noteChange();
    if (!m_cycle.update(true))
        Q_EMIT m_cycle.MoveNext();
    return true;
}

}  // namespace qel::design
