// The program's input box: one modal box that asks for the values of a
// parameters object at once (the scripts' Doc.InputBox, server functions,
// the grid's tree properties, the rows browser's new total, ...).
//
// Every item of the parameters object is one labelled input, in the order
// the items were added: a text (the item's value the start text), or, when
// the value is an array, a choice among its entries. Keys of an item:
// "Label" the prompt (else the item's name, translated from the identifiers'
// language while a session is logged on), "DefaultValue" the entry chosen
// first (else the array's first), "SelectOnly" only the entries may be
// chosen, "MultiSelect" a check-box list (the answer an array of the checked
// entries and "SelectionCount"), "ReadOnly" shown without being changed,
// "Password" hidden characters, "DateFormat" a date typed in the program's
// date pattern (OK disabled while a date field holds no date),
// "NumericFormat" a number in the user's locale, "IsMemo" several lines with
// a "..." button (and F4) for the memo editor, "Translate" values and
// entries shown in the user's language and answered in the identifiers',
// "mustexist" OK refused while empty, "SetFocus" (set by a change callback)
// the input that gets the focus next.
//
// Option items, read and removed: "NoIco", "NoDefault" (Enter moves to the
// next input instead of pressing OK), "NoCancel" (Esc does not cancel),
// "InputWidth" (twips added to every input), "CallBack" (an object with
// Notify: when the user leaves an input he changed, the box writes the
// values into the object and calls Notify(row, 7, item name, parameters);
// True reloads the inputs from the object). Every item gets "Index", its
// row. OK writes the typed or chosen texts into the items; Cancel writes
// nothing more.
#pragma once

#include "platform/object.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtWidgets/QDialog>

#include <functional>
#include <memory>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace qel {

namespace ds {
class IQELParamsImpl;
}

namespace inputbox {
// The buttons: the low bits 0 OK alone, 1 OK and Cancel; bits 0xF0 the icon
// (16 error, 32 question, 48 exclamation, 64 information, else question).
constexpr int32_t OkOnly = msgstyle::OKOnly;
constexpr int32_t OkCancel = msgstyle::OKCancel;
constexpr int32_t IconMask = 0xF0;
// The notification code of a changed input (IQELCallback.Notify).
constexpr int32_t NotifyChanged = 7;
}  // namespace inputbox

// What the box needs of the program around it.
struct InputBoxHooks {
    // The first logged-on session's translation of a text between two
    // languages (lang::), the text unchanged while none is logged on; empty
    // (a program without sessions): nothing is translated.
    std::function<QString(const QString& text, int fromLanguage, int toLanguage)> translate;
    // The colour of a date field that holds no date (the user's
    // ErrorColor); empty: yellow.
    std::function<QColor()> errorColour;
};
InputBoxHooks& inputBoxHooks();

class InputBox : public QDialog {
    Q_OBJECT
public:
    InputBox(const std::shared_ptr<ds::IQELParamsImpl>& params, int32_t buttons, const QString& title,
             QWidget* parent = nullptr);
    ~InputBox() override;

    // The input of an item (a QLineEdit, QPlainTextEdit, QComboBox or
    // QListWidget) and its prompt, by the item's name; null for none.
    QWidget* input(const QString& item) const;
    QLabel* prompt(const QString& item) const;
    // The "..." button of a memo item; null for another item.
    QPushButton* browseButton(const QString& item) const;
    QDialogButtonBox* buttons() const { return m_buttons; }
    QPushButton* okButton() const { return m_ok; }
    bool hasIcon() const { return m_icon != nullptr; }
    // Date fields that hold no date (shown in the error colour).
    int invalidDates() const;
    // True after an accepted OK.
    bool result() const { return m_result; }

    // Values2Params: the inputs' texts into the items (OK writes them last).
    void writeValues();
    // Params2Values: the inputs from the items (after a callback answered
    // True): texts, choices, ReadOnly, a "SetFocus" request.
    void readValues();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row;
    void addRow(const std::shared_ptr<ds::IQELParamsImpl>& item, int index, int extraWidth);
    void watch(Row& row);
    // The text or choice of an input as the item takes it.
    Variant answerOf(const Row& row) const;
    bool isEmptyInput(const Row& row) const;
    void showValue(Row& row, const ds::IQELParamsImpl& item, bool reload);
    // A text shown to the user and one given back (Translate).
    QString shown(const Row& row, const QString& text) const;
    QString answered(const Row& row, const QString& text) const;

    // The change callback when the user leaves a changed input.
    void changeCallback(const Row& row);
    // Enter without a default OK: on to the next input that takes the focus.
    void moveOn(const Row& row);
    // An input got the focus: a pending request moves it on, else the whole
    // text is selected.
    void gotFocus(const Row& row);
    void checkDate(Row& row);
    void openMemoEditor(const Row& row);
    Row* rowOf(const QObject* input);

    QELBug m_bug;
    std::shared_ptr<ds::IQELParamsImpl> m_params;
    std::vector<Row> m_rows;
    ObjectPtr m_callback;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_ok = nullptr;
    QLabel* m_icon = nullptr;
    int m_focusRequest = 0;   // the row whose input gets the focus next; 0 none
    bool m_result = false;
    bool m_escCancels = true;
    bool m_okDefault = true;
    bool m_changed = false;
    bool m_notifying = false;
};

// UIGlobal.ShowInputBox: the box over the parameters object, modal over the
// main window (without an owner while it is minimised or missing); true when
// confirmed, the values written into the object. In silent mode true at
// once; false for an object that is no parameters object.
bool showInputBox(const ObjectPtr& params, int32_t buttons, const QString& title);

}  // namespace qel
