// TreeCombo: a combo box whose drop-down is a tree of field paths
// (header::FieldPathTree) instead of a list. The tree's levels are read when
// a folder is first opened. Choosing a node writes its full path into the
// combo text; with expand-on-click a click on a folder only opens or closes
// it. Esc in the open tree closes it, Esc with the tree closed brings back the
// text the host wrote last.
//
// pickerRules gives the rules a property's path picker is built by, from the
// property group and the item's field type: how deep links open, whether plain
// fields are offered (at the top too) and which link kinds are folders.
//
// The scan counter bounds how many folders below the top level the user's
// expanding may read before the tree is built again: it stands at 1 after a
// build and each folder read raises it; a folder is read only while the
// counter is below the depth limit (so with 1000, 999 folders); later ones
// stay empty. The top level's folders are read freely.
#pragma once

#include "client/design/propbrowser/dropcombo.h"
#include "client/header/fieldpathtree.h"

class QFrame;

namespace qel::design {

struct PickerRules {
    header::PathRules rules;
    int depthLimit = 1000;   // 2 and 3 for link items: how far the tree reaches
};
PickerRules pickerRules(int32_t group, int32_t itemType);

class TreeCombo : public GatedCombo {
    Q_OBJECT
public:
    explicit TreeCombo(QWidget* parent = nullptr);
    ~TreeCombo() override;

    header::FieldPathTree* tree() const { return m_tree; }
    // Builds the tree's top level from the fields (the rules set before).
    void build(const std::vector<ds::FieldDef>& fields);
    void setRules(const PickerRules& rules);
    int scanCount() const { return m_scanCount; }
    int depthLimit() const { return m_depthLimit; }
    // A folder opened as the user's expanding does (see the scan counter);
    // true when its fields are shown.
    bool expandFolder(QTreeWidgetItem* node);

    // The host's text: shown and kept for Esc.
    void setText(const QString& text);
    QString text() const { return currentText(); }
    bool expandOnClick() const { return m_expandOnClick; }
    void setExpandOnClick(bool on) { m_expandOnClick = on; }
    bool treeOpen() const;

    void showPopup() override;
    void hidePopup() override;
    // A node chosen as a click does (folders only without expand-on-click).
    void clickNode(QTreeWidgetItem* node);

Q_SIGNALS:
    // A node was chosen (the combo text after it).
    void nodeChosen(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QFrame* m_popup;
    header::FieldPathTree* m_tree;
    QString m_hostText;
    bool m_expandOnClick = true;
    int m_depthLimit = 1000;
    int m_scanCount = 0;
};

}  // namespace qel::design
