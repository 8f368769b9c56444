// FieldLink: the linked record the field editor's link styles edit
// (LinkDataID, LinkIDList) and the link form "..." opens for it. The cell
// being edited names the form (its link's form index, else its form id), the
// window kind and the list filter; a cell that names none gets text 618.
// The form answers "cmdSelectRecordID" under a suffix only it is told; the
// field link registers for that answer when "..." is pressed (unless the
// host refused the edit), takes one answer and drops the registration: a
// record other than the current one is taken (Change, then UpdateLink and,
// unless refused, MoveNext), the same record ends the edit (CancelEdit).
#pragma once

#include "client/document/docinterfaces.h"
#include "shared/commands.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace qel::layout {
class CellInfo;
}

namespace qel::design {

class EditCycle;

class FieldLink : public IQELCommands {
public:
    explicit FieldLink(EditCycle& cycle);
    ~FieldLink() override;

    int32_t dataId = 0;   // LinkDataID
    QString idList;       // LinkIDList
    std::shared_ptr<layout::CellInfo> cell;
    FormCachePtr formCache;

    // The cell names a link form.
    bool hasForm() const;
    // "...": the cell's link form (text 618 when it names none), waiting for
    // its answer unless locked, already waiting or refused by the host.
    void press(bool locked);
    bool waiting() const { return !m_suffix.isEmpty(); }
    // Withdraws the registration (the control was hidden).
    void stopWaiting();

    // IQELCommands: the form's answer while waiting.
    bool Execute(const QString& command, Args& params) override;
    int32_t QueryID() override { return m_targetId; }

private:
    QString command() const;

    EditCycle& m_cycle;
    QString m_suffix;   // the answer's suffix while waiting
    int32_t m_targetId;
};

}  // namespace qel::design
