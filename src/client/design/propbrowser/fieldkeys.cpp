// The keys of the field editor: moves to the neighbouring field by the
// arrows (at once while no edit has begun, else only from the first or after
// the last character; Up and Down always), F2, Enter, Tab and Esc; typing
// into a list finds the first entry that begins with what was typed; yes/no
// lists take the first letters of "Yes" and "No" and Space.
#include "client/design/propbrowser/fieldeditor.h"

#include "client/document/dochooks.h"
#include "components/layout/cellinfo.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace qel::design {

namespace {

using Style = FieldEditor::Style;

// The key's shift bits as hosts read them: 1 Shift, 2 Ctrl, 4 Alt.
int shiftBits(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The text box the caret moves in: the text's, or the editable list's.
QLineEdit* caretBox(FieldEditor& e)
{
    if (auto* combo = qobject_cast<QComboBox*>(innerOf(e)))
        return combo->lineEdit();
    return e.textBox();
}

bool dropDownOpen(FieldEditor& e)
{
    return e.treeCombo()->treeOpen() || e.memoCombo()->memoOpen() || e.comboBox()->view()->isVisible();
}

// Updates and, unless the host refused, raises the move.
void updateAndMove(FieldEditor& e, void (EditCycle::*move)())
{
    if (!e.doUpdate())
        Q_EMIT(e.events()->*move)();
}

// The arrows and F2 without Shift, Ctrl or Alt; true when the key was used.
bool moveKey(FieldEditor& e, int key, bool combo)
{
    EditCycle& c = *e.events();
    QLineEdit* box = caretBox(e);
    const int caret = box ? box->cursorPosition() : 0;
    const int length = box ? box->text().size() : 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool left = key == Qt::Key_Left;
        const auto move = left ? &EditCycle::MoveLeft : &EditCycle::MoveRight;
        if (!c.begun()) {
            Q_EMIT(c.*move)();
            return true;
        }
        if (box && box->hasSelectedText())
            return false;
        if (caret != (left ? 0 : length))
            return false;
        updateAndMove(e, move);
        return true;
    }
    case Qt::Key_Up: updateAndMove(e, &EditCycle::MoveUp); return true;
    case Qt::Key_Down: updateAndMove(e, &EditCycle::MoveDown); return true;
    case Qt::Key_F2:
        if (!c.begun()) {
            c.markBegun();
            if (box)
                box->setCursorPosition(length);
            return true;
        }
        if (!e.doUpdate()) {
            if (combo)
                c.forget();
            if (box)
                box->selectAll();
        }
        return true;
    default: return false;
    }
}

// Yes/no lists: the first letter of "Yes" or "No", or Space to turn it over.
void yesNoKey(FieldEditor& e, const QString& typed)
{
    const QString yes = UIStrings::GetUIString(buttontext::Yes);
    const QString no = UIStrings::GetUIString(buttontext::No);
    QComboBox& combo = *e.comboBox();
    QString show;
    if (typed == QLatin1String(" "))
        show = combo.currentText() == yes ? no : yes;
    else if (!yes.isEmpty() && typed.compare(yes.left(1), Qt::CaseInsensitive) == 0)
        show = yes;
    else if (!no.isEmpty() && typed.compare(no.left(1), Qt::CaseInsensitive) == 0)
        show = no;
    if (show.isEmpty()) {
        docBeep();
        return;
    }
    const int at = combo.findText(show, Qt::MatchFixedString);
    if (at >= 0)
        combo.setCurrentIndex(at);
}

// Typing into an editable list: the first entry (in list order) that begins
// with what stands before the caret and the key shows with the rest
// selected; a text no entry begins with stays as typed unless the list
// allows only its entries (a link list without a form, a cell's ListOnly).
bool listTyping(FieldEditor& e, QKeyEvent& key)
{
    QComboBox& combo = *e.comboBox();
    QLineEdit* box = combo.lineEdit();
    EditCycle& c = *e.events();
    const QString typed = key.text();
    const bool printable = !typed.isEmpty() && typed.at(0).isPrint();
    const bool back = key.key() == Qt::Key_Backspace;
    if (!box || (!printable && !back))
        return false;
    if (!c.mayBegin(printable ? typed.at(0).unicode() : 8))
        return true;
    const QString text = box->text();
    const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    QString prefix;
    if (printable) {
        prefix = text.left(caret) + typed;
    } else if (caret >= 2) {
        prefix = text.left(caret - 1);
    } else {
        if (caret == 1 && combo.count() > 0) {
            box->setText(combo.itemText(0));
            box->selectAll();
        }
        return true;
    }
    for (int i = 0; i < combo.count(); ++i) {
        const QString entry = combo.itemText(i);
        if (entry.startsWith(prefix, Qt::CaseInsensitive)) {
            box->setText(entry);
            box->setSelection(int(entry.size()), int(prefix.size() - entry.size()));
            c.noMatch = false;
            return true;
        }
    }
    const auto& cell = e.link().cell;
    const bool linkList = e.style() == Style::LinkList;
    if ((linkList && !e.link().hasForm()) || (!linkList && cell && cell->flag(layout::CellInfo::ListOnly))) {
        docBeep();
        return true;
    }
    box->setText(prefix);
    box->setCursorPosition(int(prefix.size()));
    // A link list beeps at the first miss of a run: Enter then opens the form.
    if (linkList && !c.noMatch)
        docBeep();
    c.noMatch = linkList;
    return true;
}

bool typing(FieldEditor& e, QObject* part, QKeyEvent& key)
{
    const QString typed = key.text();
    const bool character = !typed.isEmpty() && (typed.at(0).isPrint() || key.key() == Qt::Key_Backspace);
    if (e.style() == Style::YesNo && part == e.comboBox() && character) {
        if (e.events()->mayBegin(typed.at(0).unicode()))
            yesNoKey(e, typed);
        return true;
    }
    if (e.style() == Style::List || e.style() == Style::LinkList)
        return listTyping(e, key);
    // Elsewhere the key is typed once the host let the edit begin.
    return character && !e.events()->mayBegin(typed.at(0).unicode());
}

}  // namespace

bool fieldKey(FieldEditor& e, QObject* part, QKeyEvent& key)
{
    int code = key.key();
    const Qt::KeyboardModifiers mods = key.modifiers();
    Q_EMIT e.events()->KeyDown(code, shiftBits(mods));
    if (code == 0)
        return true;
    // In the memo only the host hears the keys; the drop-down parts take their own.
    if (part == e.memoBox() || dropDownOpen(e))
        return false;
    EditCycle& c = *e.events();
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    if (code == Qt::Key_Escape) {
        e.setText(e.hostText());
        if (QLineEdit* box = caretBox(e))
            box->selectAll();
        c.cancel();
        e.end(false);
        return true;
    }
    if (enter && e.style() == Style::LinkList && c.noMatch && e.link().hasForm()) {
        e.link().idList.clear();
        e.link().press(e.locked());
        return true;
    }
    if (enter || code == Qt::Key_Tab || code == Qt::Key_Backtab) {
        if (!e.doUpdate()) {
            Q_EMIT(code == Qt::Key_Backtab ? c.MovePrevious() : c.MoveNext());
            e.end(true);
        }
        return true;
    }
    if (code == Qt::Key_Down && mods == Qt::AltModifier && part == e.textBox()
        && (e.style() == Style::Link || e.style() == Style::LinkText)) {
        e.pressDots();
        return true;
    }
    const bool combo = part != e.textBox();
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) && moveKey(e, code, combo))
        return true;
    return typing(e, part, key);
}

}  // namespace qel::design
