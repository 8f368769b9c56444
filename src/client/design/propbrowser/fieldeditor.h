// FieldEditor: the in-place editor of one value in the styles the property
// browser's rows need: a text box (Text), a value list (List, entries with
// their values; a typed text that is no entry keeps as typed), yes/no (YesNo),
// a script procedure name with a "..." button that opens the script editor of
// the document object at that procedure (Script), and a field path chosen
// from a tree (Tree, a TreeCombo). Enter takes the value, Esc gives back the
// text the host wrote last, and the focus leaving the editor takes it too;
// the sheet hears both through PropOwnedEditor::finish.
#pragma once

#include "client/design/propbrowser/treecombo.h"
#include "client/document/docinterfaces.h"
#include "shared/propsheet.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace qel::design {

class FieldEditor : public QWidget, public PropOwnedEditor {
    Q_OBJECT
public:
    enum class Style { Text = 0, List = 1, YesNo = 2, Script = 6, Tree = 10 };

    explicit FieldEditor(QWidget* parent = nullptr);
    ~FieldEditor() override;

    Style style() const { return m_style; }
    // Writing the style it has changes nothing; another one rebuilds the list.
    void setStyle(Style style);

    // The list's entries (List, YesNo: "Yes" and "No" given by the host).
    void setEntries(const QStringList& texts);
    QStringList entries() const;

    QString text() const;
    // The host's text: shown, and given back by Esc.
    void setText(const QString& text);

    // Script: the document whose script editor "..." opens; the opener itself
    // (tests put their own in its place).
    void setScriptOB(const DocObjectPtr& owner) { m_scriptOB = owner; }
    using ScriptOpener = std::function<void(QELDocObject& owner, const QString& procedure)>;
    void setScriptOpener(ScriptOpener opener) { m_opener = std::move(opener); }
    // Presses "..." (Script): the script editor at the procedure of the text.
    void openScript();

    TreeCombo* treeCombo() const { return m_tree; }
    QLineEdit* textBox() const { return m_text; }
    QComboBox* comboBox() const { return m_combo; }
    QToolButton* dotsButton() const { return m_dots; }

    // Ends the edit as Enter does (the host stores the value).
    void takeValue() { end(true); }

    // PropOwnedEditor
    void setStoredValue(const QString& value) override { setText(value); }
    QString storedValue() const override { return text(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();
    QWidget* inner() const;
    void end(bool store);

    Style m_style = Style::Text;
    QLineEdit* m_text;
    QComboBox* m_combo;
    TreeCombo* m_tree;
    QToolButton* m_dots;
    QString m_hostText;
    DocObjectPtr m_scriptOB;
    ScriptOpener m_opener;
    bool m_ended = false;
};

}  // namespace qel::design
