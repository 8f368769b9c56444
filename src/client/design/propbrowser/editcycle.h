// EditCycle: the state of one edit in the field editor and the events that
// tell its host about it. An edit begins with the first key, change, list
// drop-down or "..." press the host did not refuse (BeforeEdit with cancel);
// every change marks the text changed and raises Change; an update raises
// Update (UpdateLink for a link list) and a refused one keeps the edit open;
// Esc raises CancelEdit. Moves to the neighbouring field (arrows, Enter, Tab)
// are events the host answers by moving the focus. While the host writes a
// value (HostWrite) no change is reported.
#pragma once

#include <QtCore/QObject>

namespace qel::design {

class EditCycle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool begun() const { return m_begun; }
    bool changed() const { return m_changed; }
    bool hostWriting() const { return m_hostWriting > 0; }
    // The last text typed into a list matched none of its entries.
    bool noMatch = false;
    // The focus is outside the control: its next arrival is an entry.
    bool away = true;

    // Asks BeforeEdit while no edit has begun; false when the host refused.
    // Asking does not begin the edit: the change the key causes does.
    bool mayBegin(int keyAscii);
    // Begins the edit without asking (a click into the text, F2).
    void markBegun() { m_begun = true; }
    // A change of the text or choice: marks it and raises Change (not while
    // the host writes).
    void noteChange();
    // Takes a changed value: Update (or UpdateLink); true when the host refused.
    bool update(bool link);
    // Forgets the change (CancelUpdate, a new entry into the control).
    void forget() { m_changed = m_begun = false; }
    // Esc or the same linked record: forgets (the miss too) and raises CancelEdit.
    void cancel();

    // Marks the host writing a value while it lives.
    class HostWrite {
    public:
        explicit HostWrite(EditCycle& c) : m_c(c) { ++m_c.m_hostWriting; }
        ~HostWrite() { --m_c.m_hostWriting; }
        HostWrite(const HostWrite&) = delete;
        HostWrite& operator=(const HostWrite&) = delete;

    private:
        EditCycle& m_c;
    };

Q_SIGNALS:
    void MoveLeft();
    void MoveUp();
    void MoveRight();
    void MoveDown();
    void MoveNext();
    void MovePrevious();
    // Every key pressed in the editor's parts, first; a host that sets the
    // key code to 0 drops the key.
    void KeyDown(int& keyCode, int shift);
    void BeforeEdit(int keyAscii, bool& cancel);
    void Change();
    void Update(bool& cancel);
    void UpdateLink(bool& cancel);
    void CancelEdit();

private:
    bool m_begun = false;
    bool m_changed = false;
    int m_hostWriting = 0;
};

}  // namespace qel::design
