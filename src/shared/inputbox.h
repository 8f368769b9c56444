// The program's input box: one modal box that asks for the values of a
// parameters object at once (the scripts' Doc.InputBox, server functions,
// the grid's tree properties, the rows browser's new total, ...).
//
// Every item of the parameters object is one labelled input, in the order
// the items were added: a text (the item's value the start text), or, when
// the value is an array, a choice among its entries. Keys of an item:
// "Label" the prompt (else the item's name), "DefaultValue" the entry chosen
// first (else the array's first), "SelectOnly" only the entries may be
// chosen, "MultiSelect" a check-box list (the answer an array of the checked
// entries and "SelectionCount"), "ReadOnly" shown without being changed,
// "Password" hidden characters, "DateFormat" a date in the program's date
// pattern, "NumericFormat" a number, "IsMemo" several lines, "mustexist" OK
// refused while empty. Option items, read and removed: "NoIco", "NoDefault",
// "NoCancel", "InputWidth" (twips added to every input), "CallBack"
// (taken off; the box sends no change notices). Every item gets "Index", its
// row. OK writes the typed or chosen texts into the items; Cancel writes
// nothing.
#pragma once

#include "platform/object.h"

#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <memory>
#include <vector>

class QDialogButtonBox;
class QLabel;

namespace qel {

namespace ds {
class IQELParamsImpl;
}

namespace inputbox {
// The buttons: the low bits 0 OK alone, 1 OK and Cancel; bits 0xF0 the icon
// (16 error, 32 question, 48 exclamation, 64 information, else question).
constexpr int32_t OkOnly = 0;
constexpr int32_t OkCancel = 1;
constexpr int32_t IconMask = 0xF0;
}  // namespace inputbox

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
    QDialogButtonBox* buttons() const { return m_buttons; }
    bool hasIcon() const { return m_icon != nullptr; }
    // True after an accepted OK.
    bool result() const { return m_result; }

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row;
    void addRow(const std::shared_ptr<ds::IQELParamsImpl>& item, int index, int extraWidth);
    // The text or choice of an input as the item takes it.
    Variant answerOf(const Row& row) const;
    bool isEmptyInput(const Row& row) const;

    std::shared_ptr<ds::IQELParamsImpl> m_params;
    std::vector<Row> m_rows;
    QDialogButtonBox* m_buttons = nullptr;
    QLabel* m_icon = nullptr;
    bool m_result = false;
    bool m_escCancels = true;
};

// UIGlobal.ShowInputBox: the box over the parameters object, modal over the
// main window (without an owner while it is minimised or missing); true when
// confirmed, the values written into the object. In silent mode true at
// once; false for an object that is no parameters object.
bool showInputBox(const ObjectPtr& params, int32_t buttons, const QString& title);

}  // namespace qel
