// Typing rules of single inputs, each a child of the input it watches: the
// input box gives them to its number fields and combo boxes.
//
// NumberTyping: a line editor that takes numbers in the user's locale.
// Digits, "+" and "-" are typed as they are; "," and "." become the
// locale's decimal separator, refused (a beep) when the text holds one
// already; Backspace, Ctrl+C, Ctrl+V, Ctrl+X and the keys without a
// character (arrows, Delete) are the editor's, Tab and Esc the dialog's; any
// other key, Enter too, is refused with a beep. A change that leaves a text that is no
// number empties the editor, unless the text is the separator or a sign
// alone (a number may start so).
//
// ComboCompletion: an editable combo box completes what is typed from its
// entries. A printable key or Backspace makes the typed prefix (the text
// before the caret with the key, or one character less); the first entry
// that begins with it (case ignored) is shown with the rest selected. No
// entry begins so: a free combo shows the prefix, a select-only one keeps
// its text, and it also refuses Delete, cut and paste, so it only ever holds
// one of its entries.
#pragma once

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QString>

class QComboBox;
class QKeyEvent;
class QLineEdit;

namespace qel {

class NumberTyping : public QObject {
public:
    explicit NumberTyping(QLineEdit& edit, const QLocale& locale = QLocale());

    // A number as the locale writes it (a sign, digits, one separator, group
    // separators where the locale puts them).
    static bool isNumber(const QString& text, const QLocale& locale);
    // A number as the field shows it: the locale's decimal separator, no
    // group separators, an ASCII sign ("-1234,5").
    static QString numberText(double value, const QLocale& locale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool key(const QKeyEvent& event);
    void changed();

    QLineEdit& m_edit;
    QLocale m_locale;
    QString m_separator;
    bool m_busy = false;
};

class ComboCompletion : public QObject {
public:
    ComboCompletion(QComboBox& combo, bool selectOnly);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool key(const QKeyEvent& event);

    QComboBox& m_combo;
    bool m_selectOnly;
};

}  // namespace qel
