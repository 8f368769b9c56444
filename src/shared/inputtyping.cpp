#include "shared/inputtyping.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

namespace qel {

namespace inputtyping {

// The keys that put a text into an editor without typing it.
bool isCutOrPaste(const QKeyEvent& event)
{
    return event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste);
}

}  // namespace inputtyping

// --- numbers ---------------------------------------------------------------------------------------------

NumberTyping::NumberTyping(QLineEdit& edit, const QLocale& locale)
    : QObject(&edit), m_edit(edit), m_locale(locale), m_separator(locale.decimalPoint())
{
    edit.installEventFilter(this);
    connect(&edit, &QLineEdit::textChanged, this, [this] { changed(); });
}

bool NumberTyping::isNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    locale.toDouble(text.trimmed(), &ok);
    return ok;
}

QString NumberTyping::numberText(double value, const QLocale& locale)
{
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

bool NumberTyping::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return key(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool NumberTyping::key(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Backspace || event.matches(QKeySequence::Copy) || inputtyping::isCutOrPaste(event))
        return false;
    // Keys without a character (the arrows, Home, Delete), Tab, Esc and Alt
    // chords stay the editor's and the dialog's.
    const QString typed = event.text();
    if (typed.isEmpty() || event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab
        || event.key() == Qt::Key_Escape || (event.modifiers() & Qt::AltModifier))
        return false;
    const QChar c = typed.at(0);
    if (typed.size() == 1
        && ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-')))
        return false;
    if (typed.size() == 1 && (c == QLatin1Char(',') || c == QLatin1Char('.'))) {
        if (!m_edit.text().contains(m_separator))
            m_edit.insert(m_separator);
        else
            QApplication::beep();
        return true;
    }
    // Letters, Enter and the other control keys (Ctrl+A, Ctrl+Z).
    QApplication::beep();
    return true;
}

void NumberTyping::changed()
{
    if (m_busy)
        return;
    const QString text = m_edit.text();
    if (text.isEmpty() || isNumber(text, m_locale) || text == m_separator || text == QLatin1String("-")
        || text == QLatin1String("+"))
        return;
    m_busy = true;
    m_edit.clear();
    m_busy = false;
}

// --- combo boxes -----------------------------------------------------------------------------------------

ComboCompletion::ComboCompletion(QComboBox& combo, bool selectOnly)
    : QObject(&combo), m_combo(combo), m_selectOnly(selectOnly)
{
    combo.installEventFilter(this);
}

bool ComboCompletion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress)
        return key(*static_cast<QKeyEvent*>(event));
    return QObject::eventFilter(watched, event);
}

bool ComboCompletion::key(const QKeyEvent& event)
{
    QLineEdit* edit = m_combo.lineEdit();
    if (!edit)
        return false;
    if (m_selectOnly && (event.key() == Qt::Key_Delete || inputtyping::isCutOrPaste(event)))
        return true;
    const Qt::KeyboardModifiers chord = event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool backspace = event.key() == Qt::Key_Backspace && !chord;
    const QString typed = event.text();
    if (!backspace && (chord || typed.size() != 1 || typed.at(0).unicode() < 32))
        return false;   // Enter, Esc, the arrows and the chords stay the combo's and the dialog's

    const QString text = edit->text();
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // The letters typed so far are the text before the caret when the rest
    // is selected or there is none (as a completion leaves it); a caret
    // inside the text with its rest not selected (clicked into) follows no
    // letters typed, and a select-only list begins again at the letter.
    const int restFrom = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
    const bool clickedInto = m_selectOnly && restFrom < text.size();
    const QString prefix = backspace     ? text.left(std::max(0, caret - 1))
                           : clickedInto ? typed
                                         : text.left(caret) + typed;
    auto choose = [&](const QString& begin) {
        for (int i = 0; i < m_combo.count(); ++i) {
            const QString entry = m_combo.itemText(i);
            if (entry.startsWith(begin, Qt::CaseInsensitive)) {
                m_combo.setCurrentIndex(i);
                edit->setText(entry);
                edit->setSelection(int(begin.size()), int(entry.size() - begin.size()));
                return true;
            }
        }
        return false;
    };
    if (choose(prefix))
        return true;
    // A list that takes no text of its own starts again at the letter typed
    // (its text was not selected: the caret after a click, or an entry
    // chosen before), as a list of choices does.
    if (m_selectOnly && !backspace && prefix != typed && choose(typed))
        return true;
    if (!m_selectOnly) {
        edit->setText(prefix);
        edit->setCursorPosition(int(prefix.size()));
    }
    return true;
}

}  // namespace qel
