/*
 * Shows the tree of a record type's fields and turns the node picked or the path typed into one
 * dotted path. Both faces share the tree, and a linked type is opened over m_server when its node
 * expands. The pop-up reports its result while hiding: hideEvent compares the current node's path
 * with the opening one and emits chosen. The tool window keeps the result in its path box, and
 * m_canceled tells how it closed. Box and tree drive each other, so m_updating marks the picker's
 * own changes and stops them from echoing back. Choices, flags and data must be set before the
 * tree is built.
 */
#include "client/header/fieldpathpicker.h"

#include "client/data/sdobject.h"
#include "platform/error.h"
#include "shared/closekey.h"
#include "shared/commands.h"
#include "shared/placesetting.h"
#include "shared/screenplace.h"
#include "shared/settings.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <optional>

namespace qel::header {

namespace {
const QString LeftKey = QStringLiteral("FPLeft");
const QString TopKey = QStringLiteral("FPTop");
const QString WidthKey = QStringLiteral("FPWidth");
const QString HeightKey = QStringLiteral("FPHeight");
// The tool window's size before the user gave it one, in twips.
constexpr int DefaultWidthTwips = 3900;
constexpr int DefaultHeightTwips = 4800;
}  // namespace

FieldPathPicker::FieldPathPicker(QWidget* parent, Face face) : QDialog(parent), m_face(face), m_tree(new FieldPathTree(this))
{
    m_bug.Register(QStringLiteral("FieldPathPicker"));
    // The popup goes as F4 hides it; the dialog is cancelled.
    installCloseKey(this, [this] {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_KeyDown"), Proc::LocalTop);
        p.run([&] {
            if (m_face == Face::Popup)
                hide();
            else
                reject();
        });
    });
    // The lambda looks at m_translate and m_globals on each call, so both may be set after
    // construction. An empty m_translate means the caption service.
    m_tree->setTranslate([this](const QString& name) -> QString {
        if (m_translate)
            return m_translate(name);
        // Each level by its caption in the user's language; the node keeps
        // the field's own name beside it, and the path box finds either.
        return pathCaption(m_globals, name);
    });
    m_tree->setLevelSource([this](const QString& type) { return levelOf(type); });
    // Expanding from code raises this signal too, so the setExpanded calls in setText and
    // selectQuietly pass through expandNode just as a mouse click does.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.Tree_Expand"), Proc::LocalTop);
        p.run([&] { expandNode(item); });
    });
    if (face == Face::Popup)
        buildPopupFace();
    else
        buildToolFace();
}

FieldPathPicker::~FieldPathPicker() = default;

void FieldPathPicker::buildPopupFace()
{
    setWindowFlags(Qt::Popup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_tree);
    m_tree->setMouseTracking(true);
    // The tree has the focus while the pop-up is open and would use up Enter, Esc, plus and minus
    // itself. The filter takes them first.
    m_tree->installEventFilter(this);
    resize(143, 156);   // 2145 x 2340 twips
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.Tree_NodeClick"), Proc::LocalTop);
        p.run([&] { chooseNode(item); });
    });
}

void FieldPathPicker::buildToolFace()
{
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Tree"));
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("txLink"));
    m_path->installEventFilter(this);
    m_tree->setObjectName(QStringLiteral("treeStruc"));
    m_ok = new QPushButton(UIStrings::GetUIString(buttontext::OK), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_cancel = new QPushButton(UIStrings::GetUIString(buttontext::Cancel), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in the path box presses OK. Cancel gives up autoDefault so that it does not become the
    // default button when it gets the focus.
    m_ok->setDefault(true);
    m_cancel->setAutoDefault(false);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_path);
    box->addWidget(m_tree, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    box->addLayout(buttons);
    setMinimumSize(MinWidthTwips / TwipsPerPixel, MinHeightTwips / TwipsPerPixel);
    connect(m_ok, &QPushButton::clicked, this, &FieldPathPicker::accept);
    connect(m_cancel, &QPushButton::clicked, this, &FieldPathPicker::reject);
    // textEdited is raised by edits in the box and not by setText. The del() call in pathBoxKey
    // does count as an edit, hence the check of m_updating.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& text) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.txLink_Change"), Proc::LocalTop);
        p.run([&] {
            if (!m_updating)
                walkTo(text);
        });
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.treeStruc_NodeClick"), Proc::LocalTop);
        p.run([&] { clickNode(item); });
    });
    // A click on the node that is already current does not raise currentItemChanged. This second
    // connection still puts its path back into the box, for instance after the text was edited.
    // When both signals come, the second call writes the same path again.
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.treeStruc_NodeClick"), Proc::LocalTop);
        p.run([&] { clickNode(item); });
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.treeStruc_DblClick"), Proc::LocalTop);
        p.run([&] {
            if (m_tree->choosable(item))
                accept();
        });
    });
    // Comes after setMinimumSize and the layout, so that the size read is applied to a finished
    // window.
    readPlace();
}

// ---------------------------------------------------------------- building

void FieldPathPicker::setTranslate(std::function<QString(const QString&)> translate)
{
    m_translate = std::move(translate);
}

// Takes effect at the next InitTree, which copies both values into the tree's rules; a tree
// already built is not changed. Link nodes and plain fields exclude each other here: folderSelect
// turns the one on and the other off.
void FieldPathPicker::setChoices(bool folderSelect, bool offerId)
{
    m_leafOnly = !folderSelect;
    m_offerId = offerId;
}

bool FieldPathPicker::CreateTree(const ds::ServerPtr& server, const QString& objectType, int32_t linkMask)
{
    if (objectType.trimmed().isEmpty() || !server)
        return false;
    try {
        // Only the fields are needed: no row is read.
        const ds::CachePtr cache = SDObject::openRecords(server, objectType, QString(), QStringLiteral("ID=0"),
                                                         QString(), QString());
        // Set before InitTree, which fills m_server from the cache only when it is still null. The
        // linked levels are therefore opened over the server given here, even if an earlier type
        // used another.
        m_server = server;
        return cache && InitTree(cache, linkMask);
    } catch (const Error&) {
        reportIgnoredError();
        return false;
    }
}

bool FieldPathPicker::InitTree(const ds::CachePtr& cache, int32_t linkMask)
{
    if (!cache)
        return false;
    if (!m_server)
        m_server = cache->Server();
    // Levels, top and emptyText are not set here, so the pop-up's tree keeps the values PathRules
    // starts with. BuildTree sets them from the tool window's options.
    PathRules rules;
    rules.linkMask = linkMask;
    rules.plainFields = m_leafOnly;
    rules.offerId = m_offerId;
    rules.foldersSelectable = !m_leafOnly;
    m_tree->setRules(rules);
    m_tree->build(cache->fieldDefs());
    return true;
}

// Opens a linked type for its field definitions, with the same condition as the first level. It
// needs m_server from CreateTree, InitTree, setDataOB or setQELType. An Error is not caught here
// as in CreateTree but goes on to the caller.
ds::CachePtr FieldPathPicker::levelOf(const QString& type) const
{
    return SDObject::openRecords(m_server, type, QString(), QStringLiteral("ID=0"), QString(), QString());
}

void FieldPathPicker::expandNode(QTreeWidgetItem* item)
{
    m_tree->openFolder(item);
}

void FieldPathPicker::setLinkKinds(int32_t kinds)
{
    // Bits of kinds outside the LinkKinds mask are dropped, so a caller cannot change ShowID or
    // FoldersSelectable by this way.
    m_flags = (m_flags & ~pathflag::LinkKinds) | (kinds & pathflag::LinkKinds);
}

void FieldPathPicker::setShowIDField(bool on)
{
    m_flags = on ? (m_flags | pathflag::ShowID) : (m_flags & ~pathflag::ShowID);
}

void FieldPathPicker::setFoldersSelectable(bool on)
{
    m_flags = on ? (m_flags | pathflag::FoldersSelectable) : (m_flags & ~pathflag::FoldersSelectable);
}

// Must be called before setQELType, which opens the type through this session and ends up without
// data when there is none.
void FieldPathPicker::setDataGlobals(const DataGlobalsPtr& globals)
{
    m_globals = globals;
}

// Null data also clears the server and the type remembered, so the next setQELType with a type
// name opens that type afresh.
void FieldPathPicker::setDataOB(const ds::CachePtr& data)
{
    m_data = data;
    m_server = data ? data->Server() : nullptr;
    m_type = data ? data->TypeName() : QString();
}

void FieldPathPicker::setQELType(const QString& type)
{
    Proc p(m_bug, QStringLiteral("FieldPathPicker.QELType"));
    p.setErrorAction(action::Quiet);
    p.run([&] {
        if (type == m_type)
            return;
        // The old type and data go before the new type is opened, and m_type is set only after
        // success. A failed opening thus leaves BuildTree without data, and asking for the same
        // type again tries once more instead of returning at the comparison above.
        m_type.clear();
        m_data.reset();
        if (!m_globals || !m_globals->Server())
            return;
        const ds::ServerPtr server = m_globals->Server();
        m_data = SDObject::openRecords(server, type, QString(), QStringLiteral("ID=0"), QString(), QString());
        if (!m_data)
            return;
        m_server = server;
        m_type = type;
    });
}

// Builds the first level from m_flags as they are now; changing the flags later needs another
// call. A negative m_levels counts as 0, and EmptyRoot wins when EmptyEntry is set as well.
bool FieldPathPicker::BuildTree()
{
    Proc p(m_bug, QStringLiteral("FieldPathPicker.BuildTree"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        PathRules rules;
        rules.linkMask = m_flags & pathflag::LinkKinds;
        rules.plainFields = true;
        rules.offerId = (m_flags & pathflag::ShowID) != 0;
        rules.foldersSelectable = (m_flags & pathflag::FoldersSelectable) != 0;
        rules.levels = std::max(0, m_levels);
        rules.top = (m_flags & pathflag::EmptyRoot)    ? PathRules::Top::EmptyRoot
                    : (m_flags & pathflag::EmptyEntry) ? PathRules::Top::EmptyEntry
                                                       : PathRules::Top::Fields;
        rules.emptyText = m_emptyText;
        m_tree->setRules(rules);
        // Cleared before the data is checked, so that a call without data leaves an empty tree and
        // not the one of the former type.
        m_tree->clear();
        if (!m_data)
            return false;
        m_tree->build(m_data->fieldDefs());
        // Puts the first node's path into the path box if that node can be chosen. The pop-up has
        // no box, and there the call does nothing.
        if (m_tree->topLevelItemCount() > 0)
            clickNode(m_tree->topLevelItem(0));
        if (m_fromDOrder) {
            // Later levels offer plain fields only, and no folder is chosen.
            m_flags = 0;
            // The first level was built under the caller's flags and stays as it is; the new rules
            // reach only what is opened afterwards. As m_flags is now 0, a caller who wants links
            // again must set the flags before the next BuildTree.
            m_tree->setLinkMask(0);
            PathRules later = m_tree->rules();
            later.offerId = false;
            later.foldersSelectable = false;
            m_tree->setRules(later);
        }
        return true;
    });
}

// ---------------------------------------------------------------- paths

void FieldPathPicker::setText(const QString& path)
{
    if (QTreeWidgetItem* item = m_tree->findPath(path)) {
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        // Not marked with m_updating: in the tool window the current-item signal runs clickNode,
        // so the box takes the path of a choosable node. Use selectQuietly where the box must keep
        // its text.
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
}

QString FieldPathPicker::Text() const
{
    return m_tree->pathOf(m_tree->currentItem());
}

QString FieldPathPicker::LinkPath() const
{
    // In the tool window this is the box's text as it stands, which need not be the path of a
    // node. The pop-up gives the current node's path.
    return m_path ? m_path->text() : Text();
}

// With a path box the tree is left alone; showEvent looks up the node for this text when the
// window appears.
void FieldPathPicker::setLinkPath(const QString& path)
{
    if (!m_path) {
        setText(path);
        return;
    }
    m_updating = true;
    m_path->setText(path);
    m_updating = false;
}

// Null clears both the current node and the selection. The former m_updating is put back rather
// than false, so that a caller already inside an update stays guarded after the call.
void FieldPathPicker::selectQuietly(QTreeWidgetItem* item)
{
    const bool was = m_updating;
    m_updating = true;
    if (item) {
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    } else {
        m_tree->setCurrentItem(nullptr);
        m_tree->clearSelection();
    }
    m_updating = was;
}

// Does nothing during the picker's own updates, in the pop-up, or for a node that cannot be
// chosen. In the last case the box keeps the former path although the tree's current node has
// moved on.
void FieldPathPicker::clickNode(QTreeWidgetItem* item)
{
    if (m_updating || !m_path || !m_tree->choosable(item))
        return;
    m_updating = true;
    m_path->setText(m_tree->pathOf(item));
    m_path->setCursorPosition(int(m_path->text().size()));
    m_updating = false;
}

void FieldPathPicker::walkTo(const QString& typed)
{
    const FieldPathTree::Walk w = m_tree->walk(typed);
    if (!w.found) {
        // Text that leads to no node stays in the box as typed; only the tree loses its selection.
        selectQuietly(nullptr);
        return;
    }
    selectQuietly(w.node);
    m_updating = true;
    if (w.text != m_path->text())
        m_path->setText(w.text);
    const int length = int(w.text.size());
    // The part from selStart on is marked so that the next character typed replaces it. If the
    // walk gives "Article" with selStart 3, the length is 7 and setSelection(3, 4) marks "icle".
    // With selStart 7 nothing is marked and the cursor goes to the end.
    if (w.selStart < length)
        m_path->setSelection(w.selStart, length - w.selStart);
    else
        m_path->setCursorPosition(length);
    m_updating = false;
}

void FieldPathPicker::moveInTree(bool down)
{
    QTreeWidgetItem* current = m_tree->currentItem();
    QTreeWidgetItem* next = down ? m_tree->below(current) : m_tree->above(current);
    if (!next)
        return;
    // The signal raised here already runs clickNode when the current node changes; the call below
    // repeats it without further effect. At either end of the tree next is null and nothing moves.
    m_tree->setCurrentItem(next);
    m_tree->scrollToItem(next);
    clickNode(next);
}

void FieldPathPicker::chooseNode(QTreeWidgetItem* item)
{
    if (!item || FieldPathTree::tagOf(item) == PathTag::NoField)
        return;
    // Must come before hide(), because hideEvent reads the chosen path from the current node. A
    // node that cannot be chosen becomes current too, but the pop-up stays open.
    m_tree->setCurrentItem(item);
    if (m_face == Face::Tool) {
        clickNode(item);
        return;
    }
    // Only fields close the pop-up, unless the cell takes link nodes too.
    if (!m_tree->choosable(item))
        return;
    hide();
}

// ---------------------------------------------------------------- showing

void FieldPathPicker::popup(const QPoint& at, int width, const QString& path)
{
    // hideEvent compares against this text, so closing on the same path emits nothing. Only the
    // width follows the cell, with 143 pixels as the least; the height stays.
    m_opening = path;
    m_restore = false;
    move(at);
    resize(std::max(width, 143), height());
    show();
    setText(path);
    m_tree->setFocus();
}

bool FieldPathPicker::showModal(QWidget* owner)
{
    // Cancelled is assumed until accept() says otherwise, so each other way of closing counts as a
    // cancel, also when the window was closed with OK the time before.
    m_canceled = true;
    // setParent without flags would reset the window flags and turn the tool window into a plain
    // child, so the present flags are passed on.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    setWindowModality(Qt::ApplicationModal);
    exec();
    return !m_canceled;
}

void FieldPathPicker::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_face != Face::Tool)
        return;
    Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_Activate"), Proc::LocalTop);
    p.run([&] {
        // The node of the current path (an empty one: the empty entry), the focus in the path box.
        QTreeWidgetItem* first = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
        // An empty path selects the empty entry if the tree starts with one, otherwise nothing. A
        // path that is not found clears the selection. In each case the box keeps its text, as the
        // selection is made quietly.
        const bool emptyEntry = FieldPathTree::tagOf(first) == PathTag::Empty;
        if (m_path->text().isEmpty())
            selectQuietly(emptyEntry ? first : nullptr);
        else
            selectQuietly(m_tree->findPath(m_path->text()));
        m_path->setFocus();
        m_path->selectAll();
    });
}

void FieldPathPicker::accept()
{
    m_canceled = false;
    QDialog::accept();
}

void FieldPathPicker::reject()
{
    if (m_face == Face::Tool)
        m_canceled = true;
    QDialog::reject();
}

void FieldPathPicker::readPlace()
{
    const QRect available = screenplace::availableAt(QPoint());
    // The lower limit is applied in twips before the division. At 15 twips to the pixel, a width
    // read as 3000 is raised to 3285 and gives 219 pixels, while no stored width gives 3900 / 15 =
    // 260.
    const int w = std::max(placesetting::read(WidthKey).value_or(DefaultWidthTwips), MinWidthTwips) / TwipsPerPixel;
    const int h = std::max(placesetting::read(HeightKey).value_or(DefaultHeightTwips), MinHeightTwips) / TwipsPerPixel;
    const std::optional<int> left = placesetting::read(LeftKey), top = placesetting::read(TopKey);
    QRect place(0, 0, w, h);
    // The stored position counts only when both parts are there; otherwise the window is centred
    // in the available area, or stays at 0, 0 when that area is empty.
    if (left && top)
        place.moveTopLeft(QPoint(*left, *top) / TwipsPerPixel);
    else if (!available.isEmpty())
        place.moveCenter(available.center());
    screenplace::place(this, place);
}

void FieldPathPicker::savePlace()
{
    // A minimized window would leave a place of no use for the next opening, so the former one is
    // kept.
    if (isMinimized())
        return;
    placesetting::write(LeftKey, x());
    placesetting::write(TopKey, y());
    placesetting::write(WidthKey, width());
    placesetting::write(HeightKey, height());
}

// ---------------------------------------------------------------- keys

void FieldPathPicker::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        // Keys the pop-up does not take, and all keys of the tool window that arrive here, go to
        // QDialog, where Esc rejects and Enter presses the default button.
        if (m_face == Face::Popup && popupKey(event))
            return;
        QDialog::keyPressEvent(event);
    });
}

bool FieldPathPicker::popupKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F4:
        hide();
        return true;
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier) {
            hide();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        // Set before hide(), which runs hideEvent at once; that is where the flag is read and
        // reset.
        m_restore = true;
        hide();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        // A node with children keeps the pop-up open. The key is used up either way, so QDialog
        // does not act on it.
        if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->childCount() == 0)
            hide();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        return true;   // levels open by the arrows and the mouse only
    default:
        return false;
    }
}

bool FieldPathPicker::pathBoxKey(QKeyEvent* event)
{
    const QString text = m_path->text();
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (event->modifiers() & Qt::AltModifier)
            return false;
        // The arrows work in the tree while the focus stays in the box, so typing can go on from
        // the path reached.
        moveInTree(event->key() == Qt::Key_Down);
        return true;
    case Qt::Key_Delete:
        if (!m_path->hasSelectedText())
            return false;
        // The selection goes; the tree stays where it is.
        m_updating = true;
        // Without the guard this edit would run walkTo, which could complete the name again and
        // bring back what was just deleted.
        m_path->del();
        m_updating = false;
        return true;
    case Qt::Key_Backspace: {
        if (!m_path->hasSelectedText())
            return false;
        // The completion and the last character typed go, then the tree is walked again.
        QString rest = text;
        // With "Article" in the box and "icle" marked, start is 3: removing 4 characters leaves
        // "Art", and chop(1) makes it "Ar". Without the chop the walk would complete "Art" to the
        // same name again, and Backspace would seem to do nothing. An empty rest stays empty.
        const int start = m_path->selectionStart();
        rest.remove(start, m_path->selectedText().size());
        rest.chop(1);
        m_updating = true;
        m_path->setText(rest);
        m_updating = false;
        walkTo(rest);
        return true;
    }
    case Qt::Key_F4:
        if (event->modifiers() & Qt::ControlModifier) {
            reject();
            return true;
        }
        return false;
    default:
        break;
    }
    // A point after a folder's name follows its whole name.
    if (event->text() == QLatin1String(".") && m_tree->isFolder(m_tree->findPath(text))) {
        // The key itself is left to the box, which inserts the point at the end. With "icle" still
        // marked in "Article" the point would replace it and give "Art." instead of "Article.".
        m_path->deselect();
        m_path->setCursorPosition(int(text.size()));
    }
    return false;
}

bool FieldPathPicker::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_tree && m_face == Face::Popup && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_F4:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            keyPressEvent(key);   // the key's own frame
            return true;
        case Qt::Key_Down:
            if (key->modifiers() & Qt::AltModifier) {
                keyPressEvent(key);
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (object == m_path && m_path) {
        if (event->type() == QEvent::KeyPress) {
            Proc p(m_bug, QStringLiteral("FieldPathPicker.txLink_KeyDown"), Proc::LocalTop);
            return p.run(false, [&] { return pathBoxKey(static_cast<QKeyEvent*>(event)); });
        }
        // The box handles the event first and selectAll follows, so its own focus handling cannot
        // undo the selection. Returning true keeps the event from reaching the box a second time.
        if (event->type() == QEvent::FocusIn) {
            // The whole path is selected on entering the box.
            static_cast<QObject*>(m_path)->event(event);
            m_path->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(object, event);
}

void FieldPathPicker::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_Hide"), Proc::LocalTop);
    p.run([&] {
        m_lastDeactivate = QDateTime::currentDateTimeUtc();
        if (m_face == Face::Tool) {
            savePlace();
            return;
        }
        // Any hiding except by Esc takes the current node, also F4, Alt+Down or a click outside.
        // Opened on "Article" and left on "Article.Name", the pop-up emits "Article.Name"; with no
        // current node the path is empty and nothing is emitted.
        const QString path = Text();
        const bool restore = m_restore;
        m_restore = false;
        if (!restore && !path.isEmpty() && path != m_opening)
            Q_EMIT chosen(path);
    });
}

// ---------------------------------------------------------------- the grids' picker

bool GridPathPicker::open(const grid::PathPickRequest& request)
{
    if (!m_picker) {
        m_picker = new FieldPathPicker(nullptr);
        FieldPathPicker* window = m_picker;
        // The window has no parent and must be gone before the QApplication is. The QPointer then
        // becomes null by itself.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
        QObject::connect(m_picker, &FieldPathPicker::chosen, m_picker, [this](const QString& path) {
            Proc p(Proc::Module, QStringLiteral("GridPathPicker.Tree_Chosen"), Proc::LocalTop);
            p.run([&] {
                // The text is written first, since the command that follows tells the grid to take
                // it.
                if (m_write)
                    m_write(path);
                QELCommands::instance().Execute(QStringLiteral("cmdTreeDataChanged"));
            });
        });
    }
    // Hiding emits chosen for the former cell, so it must happen while m_write still belongs to
    // that cell and the tree still holds its nodes.
    if (m_picker->isVisible())
        m_picker->hide();
    m_write = request.write;
    // Without a translation in the request the plain field names are shown. An empty function
    // would bring in the caption service instead.
    m_picker->setTranslate(request.translate ? request.translate : [](const QString& name) { return name; });
    m_picker->setChoices(request.folderSelect, request.offerId);
    if (!m_picker->CreateTree(request.server, request.objectType, request.linkMask))
        return false;
    m_picker->setFont(request.font);
    // Under the cell, or above it where the screen ends.
    QPoint at = request.cell.bottomLeft() + QPoint(-2, 1);
    // For a cell with top 700 and height 20, at.y() is 720. With a picker 156 high on a screen
    // whose bottom is 799, 876 lies beyond it, so the picker goes to 700 - 156 - 1 = 543 and ends
    // just above the cell.
    if (const QScreen* screen = QGuiApplication::screenAt(request.cell.center());
        screen && at.y() + m_picker->height() > screen->geometry().bottom())
        at.setY(request.cell.top() - m_picker->height() - 1);
    m_picker->popup(at, request.cell.width(), request.text);
    return true;
}

QDateTime GridPathPicker::lastDeactivate() const
{
    // Before the first opening, and after the window is deleted at quit, this is a null time.
    return m_picker ? m_picker->LastDeactivate() : QDateTime();
}

void installGridPathPicker()
{
    // Static because the grids keep only a pointer to it. A further call sets the same pointer
    // again.
    static GridPathPicker picker;
    grid::pathPicker() = &picker;
}

}  // namespace qel::header
