// The focus of the document sheet: which part (list, header, rows) is
// active, the cycle between the parts (Tab at a part's end, the
// ToggleNext/Prev commands) and what a part's taking the focus starts (the
// other part's edits are committed, the window hears of it).
#pragma once

#include <QtCore/QString>

class QWidget;

namespace qel {

class QELBug;
struct SheetState;

class SheetFocus {
public:
    // host: the sheet's widget (takes the focus when no part can).
    SheetFocus(QWidget& host, SheetState& state, QELBug& bug);

    // The part holding the focus, else the one that had it last.
    QString activePart() const;
    QString lastFocusedPart() const { return m_lastFocused; }
    bool sheetHasFocus() const { return m_hasFocus; }
    void setSheetHasFocus(bool on) { m_hasFocus = on; }
    // Gives a part the focus and takes it for the active one.
    void focusPart(const QString& part);
    // A part took the focus.
    void partGotFocus(const QString& part);
    void toggleNext();
    void togglePrev();
    void focusHeader();
    void focusActive();
    // The form designer's property handler shows the list's columns.
    void attachListProps();

private:
    // The rows' first (or last) cell takes the focus, else the rows part.
    void enterRows(const char* where);

    QWidget& m_host;
    SheetState& m_state;
    QELBug& m_bug;
    QString m_lastFocused;
    bool m_hasFocus = false;
};

}  // namespace qel
