// FieldEditor: the in-place editor of one value in one of twelve styles: a
// text box (Text), a value list whose entries carry a number (List), yes/no
// as a list (YesNo) or as a text (YesNoText), a linked record with a "..."
// button that opens the cell's link form (Link, LinkText) or a list of a link
// whose typed text may also search that form (LinkList), nothing (Nothing), a
// memo with "..." (Memo), a script procedure name whose "..." opens the
// script editor of the document object at that procedure (Script), a field
// path chosen from a tree (Tree, a TreeCombo) and a multi-line text shown by
// its first line with the whole text dropped down (MemoDrop, a MemoCombo).
//
// The host hears the edit through events() (EditCycle: BeforeEdit and Update
// with Cancel, Change, CancelEdit, the moves to the neighbouring field) and,
// as the property browser's editor, through PropOwnedEditor::finish: Enter
// and Tab take the value, Esc gives back the text the host wrote last, and
// the focus leaving the editor takes it too. The keys are fieldkeys.cpp's.
#pragma once

#include "client/design/propbrowser/dropcombo.h"
#include "client/design/propbrowser/editcycle.h"
#include "client/design/propbrowser/fieldlink.h"
#include "client/design/propbrowser/treecombo.h"
#include "client/document/docinterfaces.h"
#include "platform/variant.h"
#include "shared/propsheet.h"

#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qel::cellstyle {
class CellStyles;
}

namespace qel::design {

// The editor's child widgets; each style shows some of them.
struct FieldParts {
    QLineEdit* text;
    QPlainTextEdit* memo;
    GatedCombo* combo;
    TreeCombo* tree;
    MemoCombo* memoDrop;
    QToolButton* dots;
};

// The picture of an empty or a ticked check box, drawn once and kept.
QPixmap checkBoxImage(bool checked);

class FieldEditor : public QWidget, public PropOwnedEditor {
    Q_OBJECT
public:
    enum class Style {
        Text = 0, List = 1, YesNo = 2, Link = 3, Nothing = 4, Memo = 5,
        Script = 6, YesNoText = 7, LinkList = 8, LinkText = 9, Tree = 10, MemoDrop = 11
    };

    explicit FieldEditor(QWidget* parent = nullptr);
    ~FieldEditor() override;

    Style style() const { return m_style; }
    // Writing the style it has changes nothing; another one rebuilds the list
    // (YesNo's own entries: an empty one while the filter is visible, "Yes"
    // with the value -1 and "No" with 0).
    void setStyle(Style style);
    bool filterVisible() const { return m_filterVisible; }
    void setFilterVisible(bool on) { m_filterVisible = on; }

    // The list's entries: texts alone (value 0), one with its value, or a
    // script's array (one-dimensional: texts; two-dimensional: text and value
    // per row). AddItemArray clears the list and the linked record first.
    void setEntries(const QStringList& texts);
    QStringList entries() const;
    void addListItem(const QString& text, int32_t value);
    void addItemArray(const Variant& items);

    QString text() const;
    // The host's text: shown, and given back by Esc.
    void setText(const QString& text);
    const QString& hostText() const { return m_hostText; }
    // The value by style: yes/no as a Boolean, a list entry's number (-1 for
    // a text no numbered entry has), the linked record, else the text.
    Variant value() const;
    void setValue(const Variant& value);

    // Valid false paints the cell styles' error colour; true the normal one.
    bool valid() const { return !m_invalid; }
    void setValid(bool valid);
    void setCellStyles(const cellstyle::CellStyles* styles);
    void setLocked(bool locked);
    bool locked() const;

    // Takes a changed value (Update, UpdateLink for LinkList); true when the host refused.
    bool doUpdate();
    // Forgets the change; true.
    bool cancelUpdate();
    EditCycle* events() const { return m_cycle; }
    FieldLink& link() { return m_link; }

    // Script: the document whose script editor "..." opens; the opener itself
    // (tests put their own in its place).
    void setScriptOB(const DocObjectPtr& owner) { m_scriptOB = owner; }
    using ScriptOpener = std::function<void(QELDocObject& owner, const QString& procedure)>;
    void setScriptOpener(ScriptOpener opener) { m_opener = std::move(opener); }
    // Presses "...": the script editor (Script), the link form (Link,
    // LinkText, LinkList), nothing for the others.
    void pressDots();

    TreeCombo* treeCombo() const { return m_p.tree; }
    QLineEdit* textBox() const { return m_p.text; }
    GatedCombo* comboBox() const { return m_p.combo; }
    QPlainTextEdit* memoBox() const { return m_p.memo; }
    MemoCombo* memoCombo() const { return m_p.memoDrop; }
    QToolButton* dotsButton() const { return m_p.dots; }

    // Ends the edit as Enter does (the host stores the value), or as Esc does.
    void takeValue() { end(true); }
    void end(bool store);

    // PropOwnedEditor
    void setStoredValue(const QString& value) override { setText(value); }
    QString storedValue() const override { return text(); }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void layOut();
    void comboChanged();
    void focusArrived();
    void focusLeft();

    Style m_style;
    EditCycle* m_cycle;
    FieldLink m_link;
    FieldParts m_p;
    QString m_hostText;
    DocObjectPtr m_scriptOB;
    ScriptOpener m_opener;
    const cellstyle::CellStyles* m_styles = nullptr;
    bool m_ended = false;
    bool m_filterVisible = false;
    bool m_invalid = false;
};

// The editor's part with the focus in its style (nullptr for Nothing).
QWidget* innerOf(const FieldEditor& editor);
// A key pressed in one of the editor's parts; true when it is dropped.
bool fieldKey(FieldEditor& editor, QObject* part, QKeyEvent& key);

}  // namespace qel::design
