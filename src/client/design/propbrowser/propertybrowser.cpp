/*
 * Shows the properties of the layout object bound to PropHandler, one property group to a tab, and
 * writes edits back to it. Init builds the tabs, and tabChanged then loads the rows, the item
 * list, the buttons and the values, in that order. An edit goes from the sheet's change check to
 * afterEdit, while the buttons add, remove and shift items in the bound object. These steps share
 * m_curGroup, m_rows and m_masterSDO, which describe the tab loaded last. BrowserLink passes
 * outside calls on to a window of its own or to the program's.
 */
#include "client/design/propbrowser/propertybrowser.h"

#include "client/data/sessions.h"
#include "client/design/propbrowser/fieldeditor.h"
#include "client/design/propbrowser/linkinfodialog.h"
#include "client/design/propbrowser/linktarget.h"
#include "client/design/propbrowser/treecombo.h"
#include "client/data/sdobject.h"
#include "components/layout/linkinfo.h"
#include "shared/msgbox.h"
#include "shared/propsheet.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtGui/QAction>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

// The key of the property on the row above or below the current one; ""
// for none (or a category).
QString neighbourKey(const PropSheet& sheet, bool down)
{
    const QModelIndex at = sheet.currentIndex();
    // The current cell may be in the value column, so the neighbour is moved to column 0, the
    // column in which the properties are looked up below.
    const QModelIndex next = (down ? sheet.indexBelow(at) : sheet.indexAbove(at)).siblingAtColumn(0);
    for (const PropItem* item : sheet.properties())
        if (sheet.indexOf(item->key, 0) == next)
            return item->key;
    return QString();
}

QString tx(int id)
{
    return UIStrings::GetUIString(id);
}

// The groups' tabs in the order they are made: group, caption, the lower-case
// name the delete question uses.
struct GroupTab {
    // One bit, so that Init can test it against its mask of wanted tabs.
    int32_t group;
    int captionId;
    const char* lowerName;
};
constexpr GroupTab kTabs[] = {
    {8, 65, "field"}, {2, 28, "column"}, {32, 68, ""}, {1, 66, "group"}, {16, 34, "list"}, {4, 67, "page"}, {64, 34, "list"},
};

const GroupTab* tabOf(int32_t group)
{
    for (const GroupTab& t : kTabs)
        if (t.group == group)
            return &t;
    return nullptr;
}

constexpr int kNewText = 160;
constexpr int kDeleteText = 370;
constexpr int kDeleteField = 469;
constexpr int kDeleteFieldEnd = 470;
constexpr int kLinkText = 33;
constexpr int32_t kNewLoid = 7;
// The settings keep the window's place in twips, fifteen to a pixel: a width of 320 pixels is
// stored as 4800.
constexpr int kTwips = 15;
// Bounds the loop in fillCombo, which otherwise ends only at an empty name, and stays within the
// int16_t index passed there.
constexpr int kMaxItems = 10000;
const QString kLinkKey = QStringLiteral("LinkInfo");

// Which buttons a group shows: new, delete, up, down, left, right.
struct ButtonRow {
    int32_t groups;
    bool shown[6];
};
// The masks share no bit, so at most one row applies to a group and the order of the rows does not
// matter.
constexpr ButtonRow kButtonRows[] = {
    {2 | 4 | 16, {true, true, false, false, true, true}},
    {1, {true, true, true, true, false, false}},
    {8, {false, true, true, true, true, true}},
    {64, {false, false, false, false, false, false}},
};

// Copied into the window when program() makes it, so a host set later reaches only a window made
// after that.
PropertyBrowserWindow::Host g_programHost;
// Turns null when the window is deleted, for example with its parent, and program() then makes a
// new one.
QPointer<PropertyBrowserWindow> g_program;

}  // namespace

PropertyBrowserWindow::PropertyBrowserWindow(Host host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      m_host(std::move(host)),
      m_toolBar(new QToolBar(this)),
      m_items(new QComboBox(this)),
      m_tabs(new QTabBar(this)),
      m_sheet(new PropSheet(this))
{
    setObjectName(QStringLiteral("QELPrBrowser"));
    setWindowTitle(tx(445));
    m_toolBar->setIconSize(QSize(16, 16));
    // The order must be that of the Button enum and of ButtonRow::shown: an action's position in
    // m_buttons becomes the value handed to press and the index toolBarInit uses.
    const struct {
        const char* name;
        QStyle::StandardPixmap icon;
        int tip;
    } buttons[] = {
        {"tbNew", QStyle::SP_FileDialogNewFolder, 128}, {"tbDelete", QStyle::SP_DialogDiscardButton, 129},
        {"tbMoveUp", QStyle::SP_ArrowUp, 130},          {"tbMoveDown", QStyle::SP_ArrowDown, 131},
        {"tbMoveLeft", QStyle::SP_ArrowLeft, 132},      {"tbMoveRight", QStyle::SP_ArrowRight, 133},
    };
    for (const auto& b : buttons) {
        QAction* action = m_toolBar->addAction(style()->standardIcon(b.icon), tx(b.tip));
        action->setObjectName(QLatin1String(b.name));
        action->setToolTip(tx(b.tip));
        const Button which = Button(m_buttons.size());
        connect(action, &QAction::triggered, this, [this, which] { press(which); });
        m_buttons.push_back(action);
    }
    QFont bold = m_items->font();
    bold.setBold(true);
    m_items->setFont(bold);
    m_items->setObjectName(QStringLiteral("ComboSPB"));
    m_items->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_items->setMinimumContentsLength(8);
    m_items->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_toolBar->addWidget(m_items);
    m_tabs->setObjectName(QStringLiteral("TabSPB"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(true);
    m_sheet->setObjectName(QStringLiteral("GridSPB"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 4);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_tabs);
    layout->addWidget(m_sheet, 1);

    connect(m_items, &QComboBox::currentIndexChanged, this, [this](int index) { itemChosen(index); });
    // Init sets m_filling while it removes and adds tabs, as each of these steps can signal a new
    // current tab before the set is complete. The index is -1 once the last tab has gone.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_filling && index >= 0)
            tabChanged(m_tabs->tabData(index).toInt());
    });
    m_sheet->setChangeCheck([this](const PropItem& item, const QString& text) {
        const PropEntry* entry = entryOf(item.key);
        return entry && afterEdit(*entry, text);
    });
    m_sheet->setEditorMaker([this](QWidget* parent, const PropItem& item) { return makeEditor(parent, item); });
    // The link row opens the link editor on a click, Enter or F2 (after the
    // click has ended, as the dialog is modal).
    connect(m_sheet, &PropSheet::propertyClicked, this, [this](const QString& key) {
        if (key == kLinkKey)
            QTimer::singleShot(0, this, [this] { editLink(); });
    });
    // Lets eventFilter see the sheet's key presses before the sheet handles them.
    m_sheet->installEventFilter(this);
    // A single click on a value opens its editor.
    m_sheet->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::CurrentChanged
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    resize(320, 360);
}

PropertyBrowserWindow::~PropertyBrowserWindow()
{
    // A window deleted while open must still leave design mode and store its place. The base class
    // destructor can no longer reach this class's hideEvent, so it is done here.
    if (m_loaded)
        unload();
}

// Null while the handler is disabled or has no object. Methods ask again on each call instead of
// keeping the pointer, since the binding can change between calls.
ILayoutProps* PropertyBrowserWindow::bound() const
{
    PropHandler& handler = PropHandler::instance();
    return handler.Enabled() ? handler.OB() : nullptr;
}

bool PropertyBrowserWindow::ask(const QString& question) const
{
    if (m_host.ask)
        return m_host.ask(question);
    return QELMsgBox(question, msgstyle::YesNo | msgstyle::Question | msgstyle::Default2, QStringLiteral("QEL"))
           == answer::Yes;
}

void PropertyBrowserWindow::load()
{
    // The place kept in the settings, pulled onto the main window's screen.
    QWidget* main = UIGlobal::hooks().mainWindow ? UIGlobal::hooks().mainWindow() : nullptr;
    const QScreen* screen = main && main->screen() ? main->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // The place is worked out in twips. An area of 1280 by 800 gives 19200 by 12000, so the
    // default width is 4800 (320 pixels) and the smallest allowed width 1200 (80 pixels).
    const int sw = area.width() * kTwips;
    const int sh = area.height() * kTwips;
    QELSettings& settings = QELSettings::instance();
    // A stored value that does not convert to a number gives way to the fallback.
    const auto stored = [&](const char* key, int fallback) {
        bool ok = false;
        const int v = settings.Value(QLatin1String(key), Variant(int32_t(fallback))).toInt(&ok);
        return ok ? v : fallback;
    };
    int top = stored("PBTop", sh * 65 / 100);
    int left = stored("PBLeft", sw * 65 / 100);
    int width = stored("PBWidth", sw * 25 / 100);
    int height = stored("PBHeight", sh * 25 / 100);
    // The size is limited before the position: as it is then no larger than the screen, the shifts
    // below cannot make left or top negative.
    width = std::clamp(width, sw * 25 / 400, sw);
    height = std::clamp(height, sh * 25 / 400, sh);
    top = std::max(top, 0);
    left = std::max(left, 0);
    if (left + width > sw)
        left = sw - width;
    if (top + height > sh)
        top = sh - height;
    setGeometry(area.left() + left / kTwips, area.top() + top / kTwips, width / kTwips, height / kTwips);
    // From here on hideEvent and the destructor have something to undo. It is set before the
    // window is shown, so that a hide at any later moment finds it.
    m_loaded = true;
    if (m_host.designMode)
        m_host.designMode(true);
    show();
    PropHandler::instance().setPBActive(true);
}

void PropertyBrowserWindow::unload()
{
    // Cleared first, so that a hide event arriving during the steps below does not run them a
    // second time.
    m_loaded = false;
    // The open editor's value is taken while design mode is still on and the master object is
    // still held.
    if (m_openEditor)
        m_openEditor->takeValue();
    if (m_host.designMode)
        m_host.designMode(false);
    PropHandler::instance().setPBActive(false);
    QELSettings& settings = QELSettings::instance();
    try {
        const QRect g = geometry();
        settings.setValue(QStringLiteral("PBTop"), Variant(int32_t(g.top() * kTwips)));
        settings.setValue(QStringLiteral("PBLeft"), Variant(int32_t(g.left() * kTwips)));
        settings.setValue(QStringLiteral("PBWidth"), Variant(int32_t(g.width() * kTwips)));
        settings.setValue(QStringLiteral("PBHeight"), Variant(int32_t(g.height() * kTwips)));
    } catch (const Error&) {
        qel::reportIgnoredError();
        // A store that cannot be written keeps the old place.
    }
    m_masterSDO.reset();
}

void PropertyBrowserWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}

void PropertyBrowserWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Closing the window ends design mode.
    if (m_loaded && !isVisible())
        unload();
}

// Locks or frees the sheet and the buttons together. toolBarInit is run again because freeing must
// also work out which moves the current item allows.
void PropertyBrowserWindow::setDisableEdit(bool on)
{
    m_disableEdit = on;
    m_sheet->setSheetReadOnly(on);
    toolBarInit(m_curGroup);
}

std::vector<int32_t> PropertyBrowserWindow::tabGroups() const
{
    std::vector<int32_t> groups;
    for (int i = 0; i < m_tabs->count(); ++i)
        groups.push_back(m_tabs->tabData(i).toInt());
    return groups;
}

// Goes through the tab bar, whose signal leads to tabChanged. A group without a tab changes
// nothing.
void PropertyBrowserWindow::selectGroup(int32_t group)
{
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabData(i).toInt() == group)
            m_tabs->setCurrentIndex(i);
}

// Rebuilds the tabs for the groups whose bits are in pbType. pbSelect works both ways: 0 is
// replaced by the group of the first tab made, so a pbType of 20 (16 and 4) sets it to 16, which
// comes first in kTabs. If pbSelect names a group that gets no tab, nothing is loaded and the
// sheet and the item list are emptied.
void PropertyBrowserWindow::Init(int16_t pbType, int32_t& pbSelect)
{
    m_filling = true;
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    int selectAt = -1;
    for (const GroupTab& t : kTabs) {
        if (!(pbType & t.group))
            continue;
        if (pbSelect == 0)
            pbSelect = t.group;
        const int at = m_tabs->addTab(tx(t.captionId));
        m_tabs->setTabData(at, t.group);
        if (t.group == pbSelect)
            selectAt = at;
    }
    if (selectAt >= 0)
        m_tabs->setCurrentIndex(selectAt);
    m_filling = false;
    if (selectAt >= 0) {
        // The tab signals were held back while filling, so the tab is loaded by a direct call. No
        // tab has group 0; without this reset, tabChanged would return early when the same group
        // is chosen again for another object.
        m_curGroup = 0;
        tabChanged(pbSelect);
    } else {
        m_curGroup = 0;
        m_rows.clear();
        m_sheet->clear();
        m_items->clear();
    }
}

void PropertyBrowserWindow::tabChanged(int32_t group)
{
    if (group == m_curGroup)
        return;
    // Must come before m_curGroup changes: afterEdit writes to the current group, and this value
    // still belongs to the old one.
    if (m_openEditor)
        m_openEditor->takeValue();
    m_curGroup = group;
    // The order matters: readValues walks the rows made here, and toolBarInit compares the combo's
    // index with the number of items fillCombo put in.
    initRows(group);
    fillCombo(group);
    toolBarInit(group);
    readValues();
}

void PropertyBrowserWindow::initRows(int32_t group)
{
    m_rows = PropTable::builtIn().rowsFor(group);
    m_sheet->clear();
    for (const PropEntry& e : m_rows) {
        // The sheet gets the kind offset by propkind::Owned, while makeEditor goes back to the
        // entry in m_rows for the plain kind.
        m_sheet->addTopLevel(e.key, e.label(), propkind::Owned + e.kind);
    }
}

// Upper and lower case are treated alike. The pointer leads into m_rows and is not valid after
// initRows has replaced the rows, so it must not be kept across a change of tab.
const PropEntry* PropertyBrowserWindow::entryOf(const QString& key) const
{
    for (const PropEntry& e : m_rows)
        if (e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

void PropertyBrowserWindow::fillCombo(int32_t group)
{
    ILayoutProps* ob = bound();
    if (!ob)
        return;
    // Clearing and filling the combo signals index changes to itemChosen. While this is off they
    // are not taken for choices, so the bound object keeps its selection, which is read below.
    m_comboLive = false;
    m_items->clear();
    // Lets the delete branch of press see whether the removal itself led to a new filling.
    m_comboRefilled = true;
    for (int i = 0; i < kMaxItems; ++i) {
        // No count is asked for: the first empty name ends the list.
        const QString name = ob->GetPropOBName(group, int16_t(i));
        if (name.isEmpty())
            break;
        m_items->addItem(name, i);
    }
    m_items->setCurrentIndex(ob->GetSelectedPropOB(group));
    m_comboLive = true;
    // Needed although itemChosen does the same on a signal. The first item added signals index 0
    // while the count is still 1, which disables Down and Right. If item 0 then stays selected, no
    // further signal comes to enable them.
    enableMoves(m_items->currentIndex());
}

void PropertyBrowserWindow::toolBarInit(int32_t group)
{
    for (const ButtonRow& row : kButtonRows)
        if (row.groups & group)
            for (int b = 0; b < 6; ++b)
                m_buttons[std::size_t(b)]->setVisible(row.shown[b]);
    // The Group tab's up and down move nothing: they are not offered.
    if (group == 1) {
        m_buttons[std::size_t(Button::MoveUp)]->setVisible(false);
        m_buttons[std::size_t(Button::MoveDown)]->setVisible(false);
    }
    // The buttons first get one common state, and enableMoves then narrows the four moves to what
    // the current item allows.
    for (QAction* a : m_buttons)
        a->setEnabled(!m_disableEdit);
    if (!m_disableEdit)
        enableMoves(m_items->currentIndex());
}

// A field moves by row and column, so its place in the list sets no limit. In the other groups the
// index decides: of three items, index 0 has no Up or Left and index 2 no Down or Right, while
// index -1 disables all four.
void PropertyBrowserWindow::enableMoves(int index)
{
    if (m_disableEdit)
        return;
    const bool field = m_curGroup == 8;
    const bool notFirst = field || index > 0;
    const bool notLast = field || (index >= 0 && index < m_items->count() - 1);
    m_buttons[std::size_t(Button::MoveUp)]->setEnabled(notFirst);
    m_buttons[std::size_t(Button::MoveLeft)]->setEnabled(notFirst);
    m_buttons[std::size_t(Button::MoveDown)]->setEnabled(notLast);
    m_buttons[std::size_t(Button::MoveRight)]->setEnabled(notLast);
}

// Takes over the state of the object's selected item: the layout id, the text of each row, the
// combo's index and the master object. afterEdit, loadPicker and editLink rely on the id and the
// master read here.
void PropertyBrowserWindow::readValues()
{
    ILayoutProps* ob = bound();
    if (!ob)
        return;
    const int32_t g = m_curGroup;
    m_layoutId = ob->GetLayoutID(g);
    for (const PropEntry& e : m_rows) {
        const Variant v = ob->ReadProp(g, e.key);
        QString text;
        // An object that is not link information leaves the text empty.
        if (v.isObject()) {
            // An object shows its own text (link information its display text).
            if (auto link = std::dynamic_pointer_cast<layout::LinkInfo>(v.toObject()))
                text = link->displayText();
        } else {
            text = e.textOf(v);
        }
        m_sheet->setValue(e.key, text);
    }
    const int i = ob->GetSelectedPropOB(g);
    // An index past the end of the list is left alone. m_comboLive is off because this selection
    // comes from the bound object: passing it back through itemChosen would select it again and
    // call this method once more.
    if (i < m_items->count()) {
        m_comboLive = false;
        m_items->setCurrentIndex(i);
        m_comboLive = true;
    }
    m_masterSDO = ob->GetMasterSDO(g);
}

void PropertyBrowserWindow::ReadSheets()
{
    // The list comes first, as readValues can only select an index that the combo already has.
    fillCombo(m_curGroup);
    readValues();
}

// Updates the shown text without writing to the bound object. A change for another group is
// dropped, since that group's values are read anew when its tab is opened.
void PropertyBrowserWindow::ChangeValue(int32_t pbGroup, const QString& propName, const Variant& value)
{
    if (pbGroup != m_curGroup || !bound() || !entryOf(propName))
        return;
    // Shown as the value's own text, not through the row's list.
    m_sheet->setValue(entryOf(propName)->key, value.isObject() || value.isArray() ? QString() : value.toString());
}

// Runs on each index change of the combo, whether made by the user or by code. m_comboLive tells
// the two fillings by code apart from a real choice. If the bound object refuses the choice or
// fails, the sheet keeps the values it shows.
void PropertyBrowserWindow::itemChosen(int index)
{
    ILayoutProps* ob = bound();
    if (m_comboLive && ob && index >= 0) {
        bool selected = false;
        try {
            selected = ob->SelectProbOB(m_curGroup, int16_t(index));
        } catch (const Error&) {
            selected = false;   // a failing choice is no choice
        }
        if (selected)
            readValues();
    }
    enableMoves(index);
}

// Has the effect of a choice by the user, through the combo's signal. Setting the index that is
// already current sends none.
void PropertyBrowserWindow::chooseItem(int index)
{
    m_items->setCurrentIndex(index);
}

void PropertyBrowserWindow::renameSelected()
{
    ILayoutProps* ob = bound();
    const int index = m_items->currentIndex();
    if (!ob || index < 0)
        return;
    // An edit may have changed the name the object gives for this item. Replacing just this
    // entry's text keeps the selection and signals no new index.
    const QString name = ob->GetPropOBName(m_curGroup, int16_t(index));
    m_items->setItemText(index, name);
}

QAction* PropertyBrowserWindow::button(Button b) const
{
    return m_buttons[std::size_t(b)];
}

void PropertyBrowserWindow::press(Button b)
{
    ILayoutProps* ob = bound();
    QAction* action = button(b);
    // A hidden or disabled button does nothing, also when press is called directly and not by a
    // click.
    if (!ob || !action->isVisible() || !action->isEnabled())
        return;
    const int32_t g = m_curGroup;
    switch (b) {
    case Button::New: {
        int32_t loid = kNewLoid;
        if (!ob->AddPropOB(g, loid))
            return;
        // The object has its new item by now. Making the new entry current selects it there
        // through itemChosen, so that the caption set below goes to the new item and not to the
        // one selected before.
        m_items->addItem(tx(kNewText), m_items->count());
        m_items->setCurrentIndex(m_items->count() - 1);
        if (g != 8) {
            ob->ChangeProp(g, QStringLiteral("Caption"), Variant(tx(kNewText)));
            ChangeValue(g, QStringLiteral("Caption"), Variant(tx(kNewText)));
        }
        if (g == 16)
            ChangeValue(16, QStringLiteral("Expr"), ob->ReadProp(16, QStringLiteral("Expr")));
        return;
    }
    case Button::Delete: {
        const int index = m_items->currentIndex();
        if (index < 0 || m_items->currentText().trimmed().isEmpty())
            return;
        const GroupTab* tab = tabOf(g);
        const QString question = tx(kDeleteText) + QLatin1Char(' ') + QLatin1String(tab ? tab->lowerName : "")
                                 + QStringLiteral(" \"") + m_items->currentText() + QStringLiteral("\" ?");
        if (!ask(question))
            return;
        // Must be reset before the removal: the bound object can call ReadSheets while it removes
        // the item, and fillCombo then sets the flag.
        m_comboRefilled = false;
        if (!ob->RemovePropOB(g) || g == 16)
            return;
        // Removing a field does not take its entry off the list. The name and the values are read
        // again to show what the place holds now.
        if (g == 8) {
            m_items->setItemText(index, ob->GetPropOBName(8, int16_t(index)));
            readValues();
            return;
        }
        // If the list was not filled again, its one entry is still the deleted item and is taken
        // out by hand.
        if (m_items->count() == 1 && !m_comboRefilled)
            m_items->removeItem(0);
        // Keeps the position where possible. If the last of three items (index 2) is deleted and
        // the refilled list has two, index 1 becomes current. An emptied list gives 0 - 1 = -1,
        // which is no selection.
        m_items->setCurrentIndex(index == m_items->count() ? index - 1 : index);
        return;
    }
    default: break;
    }
    // The moves: directions 0 up, 1 right, 2 down, 3 left.
    const int32_t direction = b == Button::MoveUp ? 0 : b == Button::MoveRight ? 1 : b == Button::MoveDown ? 2 : 3;
    if (g == 8) {
        // Whether a field has moved is judged by comparing its Row and Col before and after the
        // shift, and the window is read again only if they differ.
        const auto place = [&] {
            return std::make_pair(ob->ReadProp(8, QStringLiteral("Row")).toLongOr(0),
                                  ob->ReadProp(8, QStringLiteral("Col")).toLongOr(0));
        };
        const auto before = place();
        ob->ShiftPropOB(8, direction);
        if (place() != before) {
            readValues();
            fillCombo(g);
        }
        return;
    }
    // Outside the field group, items are shifted only by 1 (right) or 3 (left), so Up and Down end
    // here.
    if (direction != 1 && direction != 3)
        return;
    if (ob->ShiftPropOB(g, direction)) {
        readValues();
        fillCombo(g);
    }
}

// Empty for an unknown property as well as for an empty value, so the two cannot be told apart by
// the result.
QString PropertyBrowserWindow::valueText(const QString& key) const
{
    const PropItem* item = m_sheet->find(key);
    return item && entryOf(key) ? item->value : QString();
}

// Changes a value as an edit in the sheet would: the sheet's change check leads on to afterEdit.
// It refuses under the same conditions as makeEditor, and also when the text is exactly the one
// already shown.
bool PropertyBrowserWindow::editValue(const QString& key, const QString& text)
{
    const PropItem* item = m_sheet->find(key);
    if (!item || !entryOf(key) || m_disableEdit || !bound())
        return false;
    if (bound()->ReadProp(m_curGroup, QStringLiteral("_noedit_")).isTrue())
        return false;
    if (item->value == text)
        return false;
    return m_sheet->change(key, text);
}

// Writes one edited text to the bound object. The result is false when nothing was written: the
// text counts as unchanged, the user declined the deletion, or the object refused the value.
bool PropertyBrowserWindow::afterEdit(const PropEntry& entry, const QString& text)
{
    ILayoutProps* ob = bound();
    if (!ob)
        return false;
    const int32_t g = m_curGroup;
    const PropItem* item = m_sheet->find(entry.key);
    const QString old = item ? item->value : QString();
    const bool expr = entry.key.compare(QLatin1String("Expr"), Qt::CaseInsensitive) == 0;
    // A difference in case alone is not taken as a change: a caption edited from "Total" to
    // "TOTAL" ends here. The Expr of an Expression field is passed on even then.
    if (text.compare(old, Qt::CaseInsensitive) == 0
        && !(expr && ob->ReadProp(8, QStringLiteral("Type")).toLongOr(0) == itemtype::Expression))
        return false;
    // The first edit of a place holder makes it a field.
    if (g == 8 && m_layoutId < 0) {
        int32_t loid = kNewLoid;
        ob->AddPropOB(8, loid);
    }
    // Emptying the Expr of an existing field means deleting the field, so the user is asked first.
    // The test for an id above 0 keeps place holders out of this.
    if (g == 8 && text.isEmpty() && m_layoutId > 0 && expr) {
        const QString question
            = tx(kDeleteField) + QStringLiteral(" \"") + old + QLatin1Char('"') + tx(kDeleteFieldEnd) + QLatin1Char('?');
        if (!ask(question))
            return false;
        m_layoutId = ob->GetLayoutID(8);
        ob->RemovePropOB(8);
        renameSelected();
        return true;
    }
    // valueOf turns the shown text back into the property's value, as the counterpart of textOf in
    // readValues.
    if (!ob->ChangeProp(g, entry.key, entry.valueOf(text)))
        return false;
    renameSelected();
    return true;
}

void PropertyBrowserWindow::loadPicker(FieldEditor& editor, int32_t itemType)
{
    TreeCombo* combo = editor.treeCombo();
    combo->setRules(pickerRules(m_curGroup, itemType));
    // The callbacks below hold their own copies of the master object and the server id, because
    // m_masterSDO can be replaced by readValues while the tree is still in use.
    const SDObjectPtr master = m_masterSDO;
    const ds::CachePtr data = master ? master->Data() : nullptr;
    const int16_t serverId = master ? master->serverID() : 0;
    combo->tree()->setTranslate([this, serverId](const QString& name) {
        return m_host.caption ? m_host.caption(name, serverId) : name;
    });
    // The top level is built from the master's own fields below; further levels come from the host
    // by type name. A host without levelOf offers none.
    combo->tree()->setLevelSource([this, master](const QString& type) -> ds::CachePtr {
        return m_host.levelOf ? m_host.levelOf(master, type) : nullptr;
    });
    // No master object: an empty tree.
    combo->build(data ? data->fieldDefs() : std::vector<ds::FieldDef>());
}

// Returns null where the value may not be edited in place: nothing bound, an unknown row, editing
// switched off, an item that reports "_noedit_", or the link row.
QWidget* PropertyBrowserWindow::makeEditor(QWidget* parent, const PropItem& item)
{
    ILayoutProps* ob = bound();
    const PropEntry* entry = entryOf(item.key);
    if (!ob || !entry || m_disableEdit || ob->ReadProp(m_curGroup, QStringLiteral("_noedit_")).isTrue())
        return nullptr;
    const DocObjectPtr scriptOB = PropHandler::instance().ScriptOB();
    auto* editor = new FieldEditor(parent);
    editor->setFont(m_sheet->font());
    const int32_t itemType = ob->ReadProp(m_curGroup, QStringLiteral("Type")).toLongOr(0);
    switch (entry->kind) {
    case editkind::DataPath:
        // An Expression holds a script text and not a path, so there is no tree to pick from. The
        // script style needs a ScriptOB; without one the text is edited plainly.
        if (itemType == itemtype::Expression) {
            editor->setStyle(scriptOB ? FieldEditor::Style::Script : FieldEditor::Style::Text);
        } else {
            editor->setStyle(FieldEditor::Style::Tree);
            loadPicker(*editor, itemType);
        }
        break;
    case editkind::FieldType:
    case editkind::GivenList:
        editor->setStyle(FieldEditor::Style::List);
        editor->setEntries(entry->listTexts());
        break;
    case editkind::YesNo:
        editor->setStyle(FieldEditor::Style::YesNo);
        editor->setEntries(entry->listTexts());
        break;
    case editkind::Script: editor->setStyle(scriptOB ? FieldEditor::Style::Script : FieldEditor::Style::Text); break;
    case editkind::LinkInfo: delete editor; return nullptr;   // a dialog, opened by editLink
    default: editor->setStyle(FieldEditor::Style::Text); break;
    }
    editor->setScriptOB(scriptOB);
    // Up and Down take the value and go on to the property above or below
    // (found by its key: the sheet may be filled again by the edit).
    const auto step = [this, editor](bool down) {
        const QString next = neighbourKey(*m_sheet, down);
        editor->takeValue();
        if (!next.isEmpty())
            m_sheet->selectKey(next);
    };
    connect(editor->events(), &EditCycle::MoveUp, this, [step] { step(false); });
    connect(editor->events(), &EditCycle::MoveDown, this, [step] { step(true); });
    // Remembered so that startEdit can return it, and tabChanged and unload can take its value
    // before they go on.
    m_openEditor = editor;
    return editor;
}

FieldEditor* PropertyBrowserWindow::startEdit(const QString& key)
{
    const QModelIndex index = m_sheet->indexOf(key, 1);
    if (!index.isValid())
        return nullptr;
    m_sheet->setCurrentIndex(index);
    // The cast picks the base class's public edit with one argument. It leads to makeEditor, which
    // sets m_openEditor.
    static_cast<QAbstractItemView*>(m_sheet)->edit(index);
    return m_openEditor.data();
}

bool PropertyBrowserWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The link row has no editor in place, so the keys that would open one start the dialog
    // instead. Returning true keeps the sheet from handling the key as well.
    if (watched == m_sheet && event->type() == QEvent::KeyPress && !m_sheet->editing()
        && m_sheet->selectedKey() == kLinkKey) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) {
            editLink();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Follows a dotted path from the master object, one linking field at a time. For
// "Customer.Country" it finds Customer among the master's fields, loads the fields of the type it
// links to, finds Country there and returns that field's linked type. An empty path gives the
// master's own type. A part that is unknown or links to nothing gives an empty string.
QString PropertyBrowserWindow::typeAtPath(const QString& path) const
{
    // The path's parts are fields in the user's language or by their own names.
    const SDObjectPtr master = m_masterSDO;
    const ds::CachePtr data = master ? master->Data() : nullptr;
    if (!data)
        return QString();
    QString type = master->OType();
    std::vector<ds::FieldDef> fields = data->fieldDefs();
    const int16_t serverId = master->serverID();
    const QStringList parts = path.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const ds::FieldDef* found = nullptr;
        for (const ds::FieldDef& f : fields) {
            const QString caption = m_host.caption ? m_host.caption(f.name, serverId) : f.name;
            if (f.name.compare(parts[i], Qt::CaseInsensitive) == 0 || caption.compare(parts[i], Qt::CaseInsensitive) == 0) {
                found = &f;
                break;
            }
        }
        if (!found || found->linkedType.isEmpty())
            return QString();
        // found points into fields, which is replaced just below, so the type is copied out first.
        type = found->linkedType;
        // Fields are loaded only if another part follows, so the type at the end of the path need
        // not be available as a level.
        if (i + 1 < parts.size()) {
            const ds::CachePtr level = m_host.levelOf ? m_host.levelOf(master, type) : nullptr;
            if (!level)
                return QString();
            fields = level->fieldDefs();
        }
    }
    return type;
}

// Edits the link of the selected item in a dialog: planLink chooses the kind of target, the switch
// turns it into a type and a server, and the result goes straight to the bound object. True means
// that the object accepted the edited link.
bool PropertyBrowserWindow::editLink()
{
    ILayoutProps* ob = bound();
    const int32_t g = m_curGroup;
    if (!ob || m_disableEdit || !entryOf(kLinkKey) || ob->ReadProp(g, QStringLiteral("_noedit_")).isTrue())
        return false;
    std::shared_ptr<layout::LinkInfo> info;
    LinkPlan plan;
    QString type;
    int16_t serverId = 0;
    try {
        const Variant value = ob->ReadProp(g, kLinkKey);
        info = value.isObject() ? std::dynamic_pointer_cast<layout::LinkInfo>(value.toObject()) : nullptr;
        // An item without link information yet starts from an empty link.
        if (!info)
            info = layout::LinkInfo::make();
        const SDObjectPtr master = m_masterSDO;
        plan = planLink(g, ob->ReadProp(g, QStringLiteral("Type")).toLongOr(0),
                        ob->ReadProp(g, QStringLiteral("Expr")).toString(),
                        ob->ReadProp(g, QStringLiteral("ListShow")).toString(), master ? master->OType() : QString());
        // Without a master object the link is looked up on the bound object's own server.
        serverId = master ? master->serverID() : ob->GetServerID();
        switch (plan.source) {
        case LinkPlan::Source::None: break;
        case LinkPlan::Source::Master: type = master ? master->OType() : QString(); break;
        case LinkPlan::Source::Path: type = typeAtPath(plan.text); break;
        case LinkPlan::Source::TypeName: type = plan.text; break;
        case LinkPlan::Source::FirstServer:
            type = plan.text;
            serverId = 1;
            break;
        }
    } catch (const Error&) {
        return false;   // a link that cannot be prepared is not edited
    }
    LinkTarget target;
    // With no type, or no connection from the host, the target stays empty and the dialog still
    // opens.
    if (!type.isEmpty() && m_host.connection) {
        target.connection = m_host.connection(serverId);
        target.type = type;
    }
    LinkInfoDialog dialog(this);
    dialog.setNoLists(plan.noLists);
    dialog.setRepOnly(plan.repOnly);
    dialog.setLinkInfo(info);
    dialog.setTarget(target);
    if (m_host.runLinkDialog)
        m_host.runLinkDialog(dialog);
    else
        dialog.exec();
    // Events go on being handled while the dialog is open, so another object may be bound by the
    // time it closes. The link must not be written to an object it was not read from.
    if (dialog.canceled() || bound() != ob)
        return false;
    const std::shared_ptr<layout::LinkInfo> edited = dialog.linkInfo();
    if (!ob->ChangeProp(g, kLinkKey, Variant(ObjectPtr(edited))))
        return false;
    // This write does not pass through the sheet's own editing, so the row's text is set here.
    m_sheet->setValue(kLinkKey, edited->displayText());
    return true;
}

// Makes the window on first use, without loading or showing it. The main window, if there is one,
// becomes its parent and deletes it in the end.
PropertyBrowserWindow* PropertyBrowserWindow::program()
{
    if (!g_program)
        g_program = new PropertyBrowserWindow(g_programHost, UIGlobal::hooks().mainWindow ? UIGlobal::hooks().mainWindow()
                                                                                           : nullptr);
    return g_program;
}

PropertyBrowserWindow* PropertyBrowserWindow::existing()
{
    return g_program;
}

bool PropertyBrowserWindow::openProgram()
{
    PropertyBrowserWindow* window = program();
    // load is skipped for a visible window, as it would move the window back to its stored place
    // and report design mode a second time.
    if (!window->isVisible())
        window->load();
    window->raise();
    window->activateWindow();
    return true;
}

void PropertyBrowserWindow::setProgramHost(Host host)
{
    g_programHost = std::move(host);
}

// A window of this link's own comes first, then the program's. existing() makes none, so the calls
// forwarded below do nothing until a window has been made.
PropertyBrowserWindow* BrowserLink::window() const
{
    return m_window ? m_window.data() : PropertyBrowserWindow::existing();
}

void BrowserLink::Init(int16_t pbType, int32_t& pbSelect)
{
    if (PropertyBrowserWindow* w = window())
        w->Init(pbType, pbSelect);
}

void BrowserLink::ChangeValue(int32_t pbGroup, const QString& propName, const Variant& value, int32_t)
{
    if (PropertyBrowserWindow* w = window())
        w->ChangeValue(pbGroup, propName, value);
}

void BrowserLink::ReadSheets()
{
    if (PropertyBrowserWindow* w = window())
        w->ReadSheets();
}

}  // namespace qel::design
