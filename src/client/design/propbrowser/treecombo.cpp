/*
 * Runs the tree drop-down of the path combo and derives the rules its tree is built by. The tree
 * sits in a popup frame of its own, which showPopup places and opens instead of the combo's list.
 * A choice by click or Enter writes the node's path into the edit text, closes the popup and then
 * emits nodeChosen. Rules have to be set before build, and build restarts the counter that limits
 * how many nested folders are read.
 */
#include "client/design/propbrowser/treecombo.h"

#include "client/design/propbrowser/proptable.h"

#include "components/dataserver/cache/record_cache.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {
// The three link kinds a picker offers as folders.
constexpr int32_t kRefs = 0x1000;
constexpr int32_t kRows = ds::fieldattr::RowsLink;
constexpr int32_t kThird = ds::fieldattr::Reference;
}  // namespace

// The group is compared as a whole number, not as bits, so a mix such as 10 takes the last branch.
// For group 2 a Link item gets depth 2 and so one level of folders, an NNLink item depth 3 and two
// levels; the other cases keep 1000, which becomes -1.
PickerRules pickerRules(int32_t group, int32_t itemType)
{
    PickerRules r;
    header::PathRules& p = r.rules;
    p.lastFoldersShown = false;
    if (group == 2 || group == 8) {
        p.plainFields = true;
        if (itemType == itemtype::Link) {
            r.depthLimit = 2;
            p.linkMask = kRefs | kThird;
        } else if (itemType == itemtype::MultiLink) {
            r.depthLimit = 2;
            p.linkMask = kRows;
            p.topFields = false;
        } else if (itemType == itemtype::NNLink) {
            r.depthLimit = 3;
            p.linkMask = kRows | kThird;
            p.topFields = false;
        } else {
            p.linkMask = kRefs | kThird;
        }
    } else if (group == 4 || group == 16) {
        p.plainFields = false;
        p.linkMask = kRefs | kRows | kThird;
    } else {
        p.plainFields = false;
        p.linkMask = kRows;
    }
    // Depth d reaches d - 1 levels of folders; the open-ended picker any.
    p.levels = r.depthLimit < 1000 ? r.depthLimit - 1 : -1;
    return r;
}

TreeCombo::TreeCombo(QWidget* parent)
    : GatedCombo(parent), m_popup(new QFrame(this, Qt::Popup)), m_tree(new header::FieldPathTree(m_popup))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    m_popup->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(m_popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    // Both are watched because the tree holds the focus while the popup is open, and key events
    // then do not reach keyPressEvent.
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);
    // Every expansion comes through here, whether by the arrow, a key or clickNode's setExpanded,
    // so the counter sees them all.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) { expandFolder(item); });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { clickNode(item); });
}

TreeCombo::~TreeCombo() = default;

void TreeCombo::setRules(const PickerRules& rules)
{
    m_tree->setRules(rules.rules);
    // This replaces whatever setExpandOnClick set before. Pickers that offer plain fields open
    // folders on a click; the others let a folder itself be chosen.
    m_expandOnClick = rules.rules.plainFields;
    m_depthLimit = rules.depthLimit;
}

bool TreeCombo::expandFolder(QTreeWidgetItem* node)
{
    using header::FieldPathTree;
    // A folder already read counts as shown and gives true; a null node or a leaf gives false.
    if (!node || FieldPathTree::tagOf(node) != header::PathTag::FolderNotExp)
        return node && FieldPathTree::tagOf(node) == header::PathTag::Folder;
    if (node->parent()) {
        // The counter counts folders, not depth. With a limit of 2 the first nested folder is read
        // and raises it from 1 to 2; the second, at whatever depth, is refused.
        if (m_scanCount >= m_depthLimit) {
            // Past the limit: the folder stays empty until the tree is built again.
            qDeleteAll(node->takeChildren());
            return false;
        }
        ++m_scanCount;
    }
    return m_tree->openFolder(node);
}

void TreeCombo::build(const std::vector<ds::FieldDef>& fields)
{
    m_tree->build(fields);
    m_scanCount = 1;
}

void TreeCombo::setText(const QString& text)
{
    m_hostText = text;
    setEditText(text);
}

bool TreeCombo::treeOpen() const
{
    return m_popup->isVisible();
}

// Works as a toggle: a second call closes the popup. mayDrop is asked only for opening, so an open
// tree can be closed at any time.
void TreeCombo::showPopup()
{
    if (treeOpen()) {
        hidePopup();
        return;
    }
    if (!mayDrop())
        return;
    const QString current = currentText();
    // Cleared first, so a text that is no path in the tree leaves no earlier choice marked.
    m_tree->setCurrentItem(nullptr);
    if (QTreeWidgetItem* node = m_tree->findPath(current))
        m_tree->setCurrentItem(node);
    // Room for fourteen text lines but at least 160 pixels: a font height of 10 gives 160, one of
    // 16 gives 224.
    const int height = std::max(160, fontMetrics().height() * 14);
    m_popup->setGeometry(dropDownRectOf(*this, height, 200));
    m_popup->show();
    m_tree->setFocus();
    setEditText(current);
}

void TreeCombo::hidePopup()
{
    m_popup->hide();
    QComboBox::hidePopup();
    // showPopup moved the focus into the tree, so it has to be brought back here.
    setFocus();
}

void TreeCombo::clickNode(QTreeWidgetItem* node)
{
    if (!node || header::FieldPathTree::tagOf(node) == header::PathTag::NoField)
        return;
    const bool folder = m_tree->isFolder(node);
    // Opening goes through itemExpanded and so through expandFolder; no path is written and the
    // popup stays open.
    if (folder && m_expandOnClick) {
        node->setExpanded(!node->isExpanded());
        return;
    }
    setEditText(m_tree->pathOf(node));
    hidePopup();
    Q_EMIT nodeChosen(currentText());
}

bool TreeCombo::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_tree || watched == m_tree->viewport()) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            hidePopup();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QTreeWidgetItem* node = m_tree->currentItem();
            // Enter on a folder does nothing: only a leaf is chosen by it.
            if (node && node->childCount() == 0 && !m_tree->isFolder(node)) {
                setEditText(m_tree->pathOf(node));
                hidePopup();
                Q_EMIT nodeChosen(currentText());
            }
            // Enter is consumed even when nothing was chosen, so the tree does not act on it as
            // well.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TreeCombo::keyPressEvent(QKeyEvent* event)
{
    // Only the text given by setText is restored; paths chosen in the tree since then are dropped
    // with the typing.
    if (event->key() == Qt::Key_Escape && !treeOpen()) {
        setEditText(m_hostText);
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Down && event->modifiers() & Qt::AltModifier) || event->key() == Qt::Key_F4) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

}  // namespace qel::design
