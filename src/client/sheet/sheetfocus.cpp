/*
 * Moves the keyboard focus between the sheet's list, header and rows, and remembers which part had
 * it last. The active part is worked out from Qt's focus widget, with the remembered name as the
 * fallback. A change made through focusPart ends in partGotFocus, which commits pending edits of
 * the header or the rows and then notifies the container. The cycle methods start from the active
 * part and pass over hidden parts and a disabled list.
 */
#include "client/sheet/sheetfocus.h"

#include "client/document/prophandler.h"
#include "client/grid/qelgrid.h"
#include "client/sheet/sheetconst.h"
#include "client/sheet/sheetstate.h"
#include "shared/qelbug.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace qel {

namespace {

QString named(const char* part)
{
    return QString::fromLatin1(part);
}

}  // namespace

SheetFocus::SheetFocus(QWidget& host, SheetState& state, QELBug& bug) : m_host(host), m_state(state), m_bug(bug) {}

// A part is active when the focus widget is the part itself or lies inside it in the same window.
// Focus in another window, such as a popup, matches no part, so the remembered name is answered;
// it is empty until a part has had the focus.
QString SheetFocus::activePart() const
{
    const QWidget* focus = QApplication::focusWidget();
    for (const char* name : {sheetpart::List, sheetpart::Head, sheetpart::Rows}) {
        const QWidget* w = m_state.parts.widget(named(name));
        if (focus && w && (focus == w || w->isAncestorOf(focus)))
            return named(name);
    }
    return m_lastFocused;
}

// Does nothing for a name without a widget. The name goes on as SheetPartSet spells it, because
// partGotFocus compares with case.
void SheetFocus::focusPart(const QString& part)
{
    if (QWidget* w = m_state.parts.widget(part)) {
        w->setFocus(Qt::OtherFocusReason);
        partGotFocus(SheetPartSet::spelled(part));
    }
}

void SheetFocus::partGotFocus(const QString& part)
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.Part_GotFocus"), Proc::LocalTop);
    p.setErrorAction(action::GoOn);
    p.run([&] {
        // The same part is skipped only while the sheet has the focus; without it, the steps below
        // run again even for an unchanged part.
        if (part == m_lastFocused && m_hasFocus)
            return;
        m_lastFocused = part;
        if (part == QLatin1String(sheetpart::Head) && m_state.browChanged)
            p.step([&] { m_state.parts.rows.doc->Update(true, false); });
        if (part == QLatin1String(sheetpart::Rows) && m_state.doc->isChanged)
            p.step([&] { m_state.parts.head.doc->Update(true, false); });
        p.step([&] { m_state.doc->NotifyContainer(QStringLiteral("ntfyActiveControlChanged")); });
        if (part == QLatin1String(sheetpart::List))
            p.step([&] { attachListProps(); });
    });
}

void SheetFocus::attachListProps()
{
    QELGrid* list = m_state.parts.list;
    if (PropHandler::instance().OB() != list->ILP())
        list->InitPropH();
}

// When the rows place the focus themselves, only the name is kept here; the fallback through
// focusPart also runs the partGotFocus steps.
void SheetFocus::enterRows(const char* where)
{
    if (!m_state.parts.rows.ops->shiftFocus(QString::fromLatin1(where)))
        focusPart(named(sheetpart::Rows));
    else
        m_lastFocused = named(sheetpart::Rows);
}

// The order is header, rows, list and header again. From the last place in the rows with the list
// disabled, for example, the focus goes to the header. With no active part nothing moves.
void SheetFocus::toggleNext()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.ToggleNextUserControl"));
    p.setErrorAction(action::Quiet);
    const bool done = p.run(false, [&] {
        const QString active = activePart();
        const QString list = named(sheetpart::List);
        const QString head = named(sheetpart::Head);
        const QString rows = named(sheetpart::Rows);
        const SheetPartSet& parts = m_state.parts;
        const bool listOpen = m_state.partVisible(list) && parts.list->isEnabled();
        if (active == head) {
            if (m_state.partVisible(rows)) {
                // If Update answers false, the focus stays in the header.
                if (parts.head.doc->Update(true, false))
                    enterRows("First");
            } else if (listOpen) {
                focusPart(list);
            }
        } else if (active == rows) {
            parts.rows.doc->Update(true, false);
            if (parts.rows.ops->shiftFocus(QStringLiteral("Next")))
                return true;
            if (listOpen)
                focusPart(list);
            else if (m_state.partVisible(head))
                focusPart(head);
        } else if (active == list) {
            if (m_state.partVisible(head))
                focusPart(head);
            else if (m_state.partVisible(rows) && !parts.rows.ops->shiftFocus(QStringLiteral("First")))
                focusPart(rows);
        }
        return true;
    });
    // The body returns true on each path, so false here is the fallback value given to run.
    if (!done)
        m_host.setFocus();
}

// Goes the opposite way to toggleNext: list, rows, header, list. The rows are entered at their
// last place, and this method calls no Update itself.
void SheetFocus::togglePrev()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.TogglePrevuserControl"));
    p.run([&] {
        const QString active = activePart();
        const QString list = named(sheetpart::List);
        const QString head = named(sheetpart::Head);
        const QString rows = named(sheetpart::Rows);
        const bool listOpen = m_state.partVisible(list) && m_state.parts.list->isEnabled();
        if (active == list) {
            if (m_state.partVisible(rows))
                enterRows("Last");
            else if (m_state.partVisible(head))
                focusPart(head);
        } else if (active == head) {
            if (listOpen)
                focusPart(list);
            else if (m_state.partVisible(rows))
                enterRows("Last");
        } else if (active == rows) {
            if (m_state.parts.rows.ops->shiftFocus(QStringLiteral("Prev")))
                return;
            if (m_state.partVisible(head))
                focusPart(head);
            else if (listOpen)
                focusPart(list);
        }
    });
}

void SheetFocus::focusHeader()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.SetFocusToHeader"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        const SheetPart& head = m_state.parts.head;
        // isHidden asks for the widget's own state, so a header whose parent is not shown yet
        // passes; Qt gives it the focus once it becomes visible.
        if (!head.widget || head.widget->isHidden())
            return;
        p.step([&] { focusPart(named(sheetpart::Head)); });
        p.step([&] { head.doc->focusFirst(); });
    });
}

void SheetFocus::focusActive()
{
    Proc p(m_bug, QStringLiteral("QELDocSheet.SetFocusToActiveCtrl"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        QString name = activePart();
        if (name.isEmpty())
            name = m_lastFocused;
        if (name.isEmpty()) {
            m_host.setFocus();
            return;
        }
        if (!m_state.partVisible(name))
            return;
        p.step([&] { focusPart(name); });
        if (name == QLatin1String(sheetpart::Head))
            p.step([&] { m_state.parts.head.doc->restoreFocus(); });
    });
}

}  // namespace qel
