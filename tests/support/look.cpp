/*
 * Puts windows through a language and a font size and reports what a person would see wrong there.
 * A LookScope sets the process-wide language and font and puts them back when it ends; while it
 * lives, lookAt() takes a window, gathers lines of faults, saves a picture and turns the lines
 * into test failures. Faults of geometry come from the Inspector, faults of wording and access
 * keys from the Reader, and on large looks smallTexts() adds the texts whose font did not grow.
 * Known exceptions in kAllowed silence the Reader and smallTexts(), but not the Inspector. The
 * window is shown and its pending layouts are done before it is measured, as sizes mean nothing
 * earlier.
 */
#include "support/look.h"

#include "shared/qttexts.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <cmath>
#include <functional>
#include <map>

namespace qeltest::look {

namespace {

// The single character Qt puts in place of the cut part of a text. It marks an elided label in the
// Inspector, and comparable() takes it off the end of a caption.
const QChar kEllipsis(0x2026);

// The caption as shown: "&Save" shows "Save", "&&" one "&".
QString shownCaption(const QString& caption)
{
    // A "&" with a character after it is dropped and that next character is copied unseen, so
    // "Save && E&xit" gives "Save & Exit". A "&" at the very end has nothing after it and stays.
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        shown += caption[i];
    }
    return shown;
}

// The widest line of a text at a font.
qreal textWidth(const QString& text, const QFont& font)
{
    // Measured in fractions of a pixel, which is why the callers allow half a pixel before they
    // report. An empty text gives 0. The text is measured as given: a caption with "&" marks has
    // to go through shownCaption() first.
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

qreal textHeight(const QString& text, const QFont& font)
{
    // The first line takes the font's height, each line break one line spacing more: a text of
    // three lines needs the height plus two spacings.
    const QFontMetricsF fm(font);
    return fm.height() + fm.lineSpacing() * qreal(text.count(QLatin1Char('\n')));
}

// A label's text as read: rich text without its tags.
QString labelText(const QLabel* label)
{
    // With automatic format the label itself decides by Qt::mightBeRichText(), so the same
    // question is asked here. Otherwise tags would be measured and read as words.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// Whether the widget's content lies in a scrolled area (a scroll area's
// viewport): it may lie beyond the edge there, the user scrolls to it.
bool scrolledIn(const QWidget* parent)
{
    // The content of a scroll area is a child of its viewport, which is a child of the area, so
    // the area is looked for one step above the parent. The comparison with viewport() keeps the
    // area's other children, such as its scroll bars, under the normal check.
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

// Every cell of a list, tree or table in view: the rows of a tree under
// expanded parents, no hidden list row or tree column, none scrolled out of
// view up or down; each with the viewport's rectangle.
void forEachEntryInView(QAbstractItemView* view, const std::function<void(const QModelIndex&, const QRect&)>& take)
{
    // Walks the model with a stack of parents instead of recursion. The children of an expanded
    // row come after the rest of its level, so entries do not arrive from top to bottom; the
    // callers must not count on the order.
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    const QRect shown = view->viewport()->rect();
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const auto* list = qobject_cast<const QListView*>(view);
    std::vector<QModelIndex> parents{view->rootIndex()};
    while (!parents.empty()) {
        const QModelIndex parent = parents.back();
        parents.pop_back();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex first = model->index(row, 0, parent);
            // Asked before any test of visibility: a parent scrolled out above the view may still
            // have children in view. The tree is asked about the cell in column 0, which carries a
            // row's children.
            if (tree && tree->isExpanded(first))
                parents.push_back(first);
            if (list && list->isRowHidden(row))
                continue;
            for (int column = 0; column < model->columnCount(parent); ++column) {
                if (tree && tree->isColumnHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column, parent);
                const QRect at = view->visualRect(index);
                // Tests up and down alone. A cell that lies partly or wholly beyond the left or
                // right edge is still handed on, and Inspector::entry() works out how much of its
                // width can be seen.
                if (at.isEmpty() || at.bottom() < shown.top() || at.top() > shown.bottom())
                    continue;
                take(index, shown);
            }
        }
    }
}

// Looks at a window's geometry: whether each text has the room it needs. Used once per window:
// inspect() fills the list that faults() returns, and a second call would add the same lines
// again.
class Inspector {
public:
    explicit Inspector(QWidget* window) : m_window(window) {}

    QStringList faults() const { return m_faults; }

    void inspect()
    {
        window(m_window);
        widget(m_window);
        // A part of a window (a pane, a window inside the main window's
        // area) is looked at with all it holds but its own windows.
        for (QWidget* w : m_window->findChildren<QWidget*>()) {
            // isVisibleTo() asks whether the widget would show if the window did, so pages hidden
            // behind others are left out. The second test leaves out dialogs and menus that are
            // children of the window but windows of their own.
            if (!w->isVisibleTo(m_window) || w->window() != m_window->window())
                continue;
            widget(w);
        }
    }

private:
    void fault(const QWidget* w, const QString& what, const QString& text = QString())
    {
        // Gives lines such as: QLabel "lblName": label cut at the bottom "Some text". The three
        // values go in with one arg() call, so a percent sign in an object name is not taken for a
        // place to fill.
        QString line = QStringLiteral("%1 \"%2\": %3")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), what);
        if (!text.isEmpty())
            line += QStringLiteral(" \"") + text + QLatin1Char('"');
        m_faults << line;
    }

    // A window fits a 1280x800 screen and is wide enough for its title, with
    // room for its icon and close button at the ends of the title bar.
    void window(QWidget* w)
    {
        // A pane or other part handed in for inspection has no title bar and no place on the
        // screen of its own, so neither check applies.
        if (!w->isWindow())
            return;
        // The size with the window's frame, since the frame has to fit the screen too. The title
        // below is compared with the width without the frame.
        const QSize size = w->frameGeometry().size();
        if (size.width() > LargestWindow.width() || size.height() > LargestWindow.height())
            fault(w, QStringLiteral("window of %1x%2 larger than %3x%4")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(LargestWindow.width())
                         .arg(LargestWindow.height()));
        const QString title = w->windowTitle().trimmed();
        if (title.isEmpty())
            return;
        const int needed = qel::titleBarWidth(w, title);
        if (needed > w->width())
            fault(w, QStringLiteral("window narrower (%1) than its title (%2)").arg(w->width()).arg(needed),
                  title);
    }

    void widget(QWidget* w)
    {
        // A widget without any area shows nothing, so neither its place nor its text is judged.
        if (w->width() <= 0 || w->height() <= 0)
            return;
        insideParent(w);
        // The first branch that fits takes the widget; a type without a branch has had the check
        // against its parent and no more. A new branch for a class derived from one of these must
        // stand before its base.
        if (auto* header = qobject_cast<QHeaderView*>(w))
            sections(header);
        else if (auto* list = qobject_cast<QListView*>(w))
            entries(list);
        else if (auto* tree = qobject_cast<QTreeView*>(w))
            entries(tree);
        else if (auto* label = qobject_cast<QLabel*>(w))
            this->label(label);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            pushButton(button);
        else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            indicatorButton(static_cast<QAbstractButton*>(w));
        else if (auto* tool = qobject_cast<QToolButton*>(w))
            toolButton(tool);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            groupBox(box);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            tabs(bar);
        else if (auto* menus = qobject_cast<QMenuBar*>(w))
            menuBar(menus);
    }

    // A widget that shows its text whole at its size hint, and no smaller.
    void smallerThanItsHint(const QWidget* w, const QString& kind, const QString& text)
    {
        // The size hint includes the margins, indicator or icon the style adds around the text. A
        // label of 100x20 with a hint of 120x20 is reported as "label of 100x20 needs 120x20"; one
        // too small in either direction is enough.
        const QSize needed = w->sizeHint();
        if (needed.width() > w->width() || needed.height() > w->height())
            fault(w, QStringLiteral("%1 of %2x%3 needs %4x%5")
                         .arg(kind)
                         .arg(w->width())
                         .arg(w->height())
                         .arg(needed.width())
                         .arg(needed.height()),
                  text);
    }

    // A dock widget tabbed behind another: its main window parks it out of view.
    static bool tabbedAway(QWidget* w)
    {
        auto* dock = qobject_cast<QDockWidget*>(w);
        auto* main = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
        // All three conditions are needed: a dock beside others has no tabbed neighbours, and the
        // front one of a tabbed group lies within the main window. Just the one behind is both
        // tabbed and out of the main window's rectangle.
        return main && !main->tabifiedDockWidgets(dock).isEmpty() && !main->rect().intersects(dock->geometry());
    }

    void insideParent(QWidget* w)
    {
        QWidget* parent = w->parentWidget();
        // The exceptions are widgets that may rightly lie beyond the edge: windows, whose position
        // is on the screen, scrolled content, windows the user moves about in an MDI area, and
        // docks behind a tab. The test for a parent must come before parent is used below.
        if (w->isWindow() || !parent || scrolledIn(parent) || qobject_cast<QMdiSubWindow*>(w) || tabbedAway(w))
            return;
        // geometry() is in the parent's coordinates, as is rect(), which starts at 0,0. In a
        // parent 100 wide, a child at 90 with a width of 20 ends at 110 and is reported.
        if (!parent->rect().contains(w->geometry()))
            fault(w, QStringLiteral("lies outside its parent %1 \"%2\"")
                         .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName()));
    }

    void label(QLabel* l)
    {
        const QString text = labelText(l);
        if (text.trimmed().isEmpty())
            return;
        // A shortened text is accepted when a tool tip is there to tell the rest. Any ellipsis
        // character counts, also one that belongs to the text itself.
        if (text.contains(kEllipsis) && l->toolTip().isEmpty())
            fault(l, QStringLiteral("label elided without a tool tip"), text);
        if (l->wordWrap()) {
            // A wrapped label's hint says little about the width it really got, so the height is
            // asked for the present width. Too small a height loses the last lines.
            if (l->heightForWidth(l->width()) > l->height())
                fault(l, QStringLiteral("label cut at the bottom"), text);
            // Lines break between words only: a longer word is cut.
            const QFontMetricsF fm(l->font());
            // The width left for a line: the contents rectangle less the label's own margin on
            // both sides. A label 100 wide with a margin of 5 has room for 90, and a word of 90.5
            // still passes.
            const int room = l->contentsRect().width() - 2 * l->margin();
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (fm.horizontalAdvance(word) > room + 0.5)
                    fault(l, QStringLiteral("word wider than its label"), word);
            return;
        }
        // Without word wrap the text cannot adapt to the width, so the label has to be as large as
        // its hint.
        smallerThanItsHint(l, QStringLiteral("label"), text);
    }

    void pushButton(QPushButton* b)
    {
        // The caption is measured as shown, since a "&" takes no room on the button. A button with
        // an icon alone is passed over.
        const QString text = shownCaption(b->text());
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        // The style is asked for the room inside this very button instead of comparing with the
        // size hint: a button narrower than its hint is fine as long as the caption fits.
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        // Some styles keep room for a frame around a button that can become the default one, which
        // leaves less for the caption. The option has to say so or the room comes out too large.
        option.features = b->autoDefault() || b->isDefault() ? QStyleOptionButton::AutoDefaultButton
                                                               : QStyleOptionButton::None;
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        qreal needed = textWidth(text, b->font());
        // The icon stands beside the caption with a gap counted as 4 pixels. A caption of 60 with
        // an icon of 16 needs 80: contents 80 wide pass, contents 79 wide are reported, as 80 is
        // more than 79.5.
        if (!b->icon().isNull())
            needed += b->iconSize().width() + 4;
        if (needed > contents.width() + 0.5)
            fault(b, QStringLiteral("button caption (%1) wider than the button's room (%2)")
                         .arg(std::ceil(needed))
                         .arg(contents.width()),
                  text);
        if (textHeight(text, b->font()) > contents.height() + 0.5)
            fault(b, QStringLiteral("button lower than its caption"), text);
    }

    // A check box or radio button: the indicator, the gap and the caption.
    void indicatorButton(QAbstractButton* b)
    {
        // A box without a caption, such as one with its label elsewhere, has no text to cut.
        if (b->text().isEmpty())
            return;
        smallerThanItsHint(b, QStringLiteral("button"), shownCaption(b->text()));
    }

    void toolButton(QToolButton* b)
    {
        // A button set to show its icon alone falls back to its text when it has no icon, so the
        // caption counts then as well. With Qt::ToolButtonFollowStyle the style decides what is
        // shown, and the button is not judged.
        const bool captionShown = b->toolButtonStyle() != Qt::ToolButtonIconOnly || b->icon().isNull();
        if (!captionShown || b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonFollowStyle)
            return;
        smallerThanItsHint(b, QStringLiteral("tool button"), shownCaption(b->text()));
    }

    void groupBox(QGroupBox* box)
    {
        const QString title = shownCaption(box->title());
        if (title.isEmpty())
            return;
        const QFontMetricsF fm(box->font());
        // Worked out from the title instead of taken from the box's size hint, which also depends
        // on the controls inside. One blank's width is added to the title.
        qreal width = fm.horizontalAdvance(title) + fm.horizontalAdvance(QLatin1Char(' '));
        // A checkable box draws an indicator and a gap before its title. Say the title takes 80,
        // the blank 4, the indicator 13 and the gap 6: the style is then asked about contents 103
        // wide.
        if (box->isCheckable())
            width += box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                     + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = Qt::Alignment(box->alignment());
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        // The style adds its frame and margins to the title's size. The width alone is compared,
        // as the height depends on what the box holds.
        const QSize needed = box->style()->sizeFromContents(QStyle::CT_GroupBox, &option,
                                                            QSize(int(std::ceil(width)), int(fm.height())), box);
        if (needed.width() > box->width())
            fault(box, QStringLiteral("group box of width %1 has a title of %2").arg(box->width()).arg(needed.width()),
                  title);
    }

    void tabs(QTabBar* bar)
    {
        const QFontMetricsF fm(bar->font());
        for (int i = 0; i < bar->count(); ++i) {
            // A hidden tab keeps its index but takes no place in the bar, so its rectangle must
            // not be judged.
            if (!bar->isTabVisible(i))
                continue;
            const QString text = shownCaption(bar->tabText(i));
            const QRect at = bar->tabRect(i);
            // A bar with too many tabs for its width scrolls some of them past its edge. Such a
            // tab is reported once, and its caption is not measured as well.
            if (!bar->rect().contains(at)) {
                fault(bar, QStringLiteral("tab out of view"), text);
                continue;
            }
            if (text.isEmpty())
                continue;
            // The option must describe the tab as the bar draws it, for the style takes icon and
            // side buttons off the room for the text. Anything left out here makes the room look
            // larger than it is.
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = at;
            option.text = bar->tabText(i);
            option.icon = bar->tabIcon(i);
            option.iconSize = bar->iconSize();
            option.shape = bar->shape();
            option.documentMode = bar->documentMode();
            // Widgets set on either end of a tab, a close button for one, narrow the caption's
            // room by their size.
            if (const QWidget* button = bar->tabButton(i, QTabBar::LeftSide))
                option.leftButtonSize = button->size();
            if (const QWidget* button = bar->tabButton(i, QTabBar::RightSide))
                option.rightButtonSize = button->size();
            const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
            // Tabs at the left or right side have their captions turned, so the length of the text
            // runs along the height of the rectangle. A caption of 70 in a room of 20x80 at the
            // side fits.
            const bool across = bar->shape() == QTabBar::RoundedNorth || bar->shape() == QTabBar::RoundedSouth
                                || bar->shape() == QTabBar::TriangularNorth
                                || bar->shape() == QTabBar::TriangularSouth;
            const qreal needed = fm.horizontalAdvance(text);
            if (needed > (across ? room.width() : room.height()) + 0.5)
                fault(bar, QStringLiteral("tab caption cut"), text);
        }
    }

    // Every menu of the bar in view: none pushed into the bar's overflow.
    void menuBar(QMenuBar* bar)
    {
        for (QAction* action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator() || action->text().isEmpty())
                continue;
            const QRect at = bar->actionGeometry(action);
            // A menu that finds no place in the bar gets an empty rectangle or one outside the
            // bar; both mean the user has to open the overflow to reach it.
            if (at.isEmpty() || !bar->rect().contains(at))
                fault(bar, QStringLiteral("menu out of the bar's view"), shownCaption(action->text()));
        }
    }

    // Every section shown: its text within the label room the style leaves.
    void sections(QHeaderView* header)
    {
        const QAbstractItemModel* model = header->model();
        if (!model)
            return;
        const bool across = header->orientation() == Qt::Horizontal;
        for (int i = 0; i < header->count(); ++i) {
            // Sections are judged by their size, not by whether they are scrolled into view, so a
            // column beyond the right edge is checked as well.
            if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                continue;
            const QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
            // The model may give a section a font of its own, for example bold, that is wider than
            // the header's. Measuring with the header's font would miss a cut text.
            const QVariant fontData = model->headerData(i, header->orientation(), Qt::FontRole);
            const QFont font = fontData.isValid() ? fontData.value<QFont>() : header->font();
            QStyleOptionHeader option;
            option.initFrom(header);
            option.section = header->visualIndex(i);
            option.orientation = header->orientation();
            if (across)
                option.state |= QStyle::State_Horizontal;
            option.text = text;
            option.textAlignment = header->defaultAlignment();
            // The section's place in the viewport, across the full height of a horizontal header
            // or the full width of a vertical one. The label's room is worked out within it.
            option.rect = across ? QRect(header->sectionViewportPosition(i), 0, header->sectionSize(i), header->height())
                                 : QRect(0, header->sectionViewportPosition(i), header->width(), header->sectionSize(i));
            // The style keeps room for the arrow in the sorted section, so a caption that fits in
            // the others may be cut there.
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
                                           : QStyleOptionHeader::SortUp;
            QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
            // An icon stands beside the text, with a margin between them: of a room of 100, an
            // icon of 16 and a margin of 4 leave 80 for the text.
            if (!model->headerData(i, header->orientation(), Qt::DecorationRole).isNull()) {
                const int icon = header->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, header);
                room.setWidth(room.width() - icon - header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header));
            }
            const qreal width = textWidth(text, font);
            const qreal height = textHeight(text, font);
            if (width > room.width() + 0.5 || height > room.height() + 0.5)
                fault(header, QStringLiteral("section %1 of %2x%3 has a text of %4x%5")
                                  .arg(i)
                                  .arg(room.width())
                                  .arg(room.height())
                                  .arg(std::ceil(width))
                                  .arg(std::ceil(height)),
                      text);
        }
    }

    // The entries in view of a list or tree: each whole within the view's
    // visible width, or with a tool tip that shows its whole text.
    void entries(QAbstractItemView* view)
    {
        forEachEntryInView(view, [&](const QModelIndex& index, const QRect& shown) { entry(view, index, shown); });
    }

    void entry(QAbstractItemView* view, const QModelIndex& index, const QRect& shown)
    {
        const QRect at = view->visualRect(index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty())
            return;
        // Filled as far as the delegate needs it to work out the entry's size: font, icon size and
        // the view's way of eliding. An icon size the view has not set is replaced by the style's
        // small one.
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.rect = at;
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
        option.textElideMode = view->textElideMode();
        // The delegate that draws the entry says how wide it has to be, icon and margins included,
        // so a view with delegates of its own is measured by them.
        const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
        // The part of the cell between the view's left and right edges. A cell 200 wide of which
        // 120 can be seen counts as 120, so an entry that needs 150 is reported unless a tool tip
        // helps.
        const int visible = at.intersected(shown).width();
        if (needed <= visible)
            return;
        // A tool tip about something else does not count: it has to contain the entry's whole
        // text.
        if (index.data(Qt::ToolTipRole).toString().contains(text))
            return;   // narrow by design: the tool tip shows it whole
        fault(view, QStringLiteral("entry of %1 shown in %2 without a tool tip").arg(needed).arg(visible), text);
    }

    // Not owned; it has to outlive the inspector.
    QWidget* m_window;
    QStringList m_faults;
};

// A text as compared with the text tables: the caption as shown, without a
// menu item's key text, a closing colon or dots, and outer blanks.
QString comparable(const QString& text)
{
    // The "&Print...\tCtrl+P" of a menu and a plain "Print" in a table both become "Print", and
    // "Name :" becomes "Name". Table texts and window texts must pass through this same function,
    // or they would never meet.
    QString shown = shownCaption(text.section(QLatin1Char('\t'), 0, 0)).trimmed();
    while (shown.endsWith(QLatin1Char(':')) || shown.endsWith(QLatin1Char('.')) || shown.endsWith(kEllipsis))
        shown.chop(1);
    return shown.trimmed();
}

bool hasLetters(const QString& text, int least)
{
    // Stops as soon as enough letters are found. With a least of 2, a text such as "X" or "1 %"
    // does not count as a word.
    int letters = 0;
    for (const QChar c : text)
        if (c.isLetter() && ++letters >= least)
            return true;
    return false;
}

// The English texts of both programs' tables that read otherwise in the
// language: shown in a window of that language they are left untranslated.
// A text that some row gives in the language itself is no leak.
const QSet<QString>& englishLeaks(int language)
{
    // Worked out at the first call for a language and kept until the program ends; a table
    // replaced later does not change it. A std::map leaves its entries in place when others are
    // added, so the reference returned and the pointer a Reader keeps stay valid.
    static std::map<int, QSet<QString>> leaks;
    auto found = leaks.find(language);
    if (found != leaks.end())
        return found->second;
    // The tables must be loaded before their rows are read: the result is kept, so an empty table
    // at this point would leave the check without words for the rest of the run.
    qel::UIStrings::InitUIStrings();
    qel::AdminUIStrings::InitUIStrings();
    std::vector<qel::TextTable::Row> rows = qel::UIStrings::table().rows();
    const std::vector<qel::TextTable::Row> admin = qel::AdminUIStrings::table().rows();
    rows.insert(rows.end(), admin.begin(), admin.end());
    QSet<QString> translated;
    // A row holds its texts in the order of the language numbers with English first, so the number
    // less English is the place: the language two after English is texts[2]. A number outside the
    // languages of a row must not come here.
    for (const qel::TextTable::Row& row : rows)
        translated.insert(comparable(row.texts[language - qel::lang::English]));
    QSet<QString> english;
    for (const qel::TextTable::Row& row : rows) {
        const QString en = comparable(row.texts[0]);
        // A row "Name" that reads "Nimi" in the language makes "Name" a leak. A row that reads the
        // same in both does not, nor does "Name" if some other row gives it as the translation. A
        // row left empty in the language counts as differing.
        if (hasLetters(en, 2) && en != comparable(row.texts[language - qel::lang::English])
            && !translated.contains(en))
            english.insert(en);
    }
    return leaks.emplace(language, english).first->second;
}

// A name of the program's inside rather than a word: one with a capital
// after a small letter or digit ("BaseCurrency", "IDGRCountry"), a run of
// capitals before a small letter ("GRCompany", "QELIndex") or an underscore.
bool shapedLikeAName(const QString& name)
{
    // One alternative for each shape. "Code" and "VAT" match none of them and pass as words;
    // "Vat_Code" matches by its underscore.
    static const QRegularExpression shape(QStringLiteral("[a-z0-9][A-Z]|^[A-Z]{2,}[a-z]|[A-Za-z]_[A-Za-z]"));
    return shape.match(name).hasMatch();
}

// The first word of each line of a data file that names things, with the
// lines' own keywords left out.
void namesOfFile(const QString& path, const QRegularExpression& line, QSet<QString>* names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file fails the test but does not end it; the set is left as it was, so the
        // check goes on with fewer names.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return;
    }
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        // The expression's first group has to be the name. Lines that do not match and names that
        // could be plain words are passed over.
        if (m.hasMatch() && shapedLikeAName(m.captured(1)))
            names->insert(m.captured(1));
    }
}

// The names of tables, views, types, columns and functions of the database
// structure and the commands of the client, as far as they are shaped like
// names (a column "Code" is also a word).
const QSet<QString>& internalNames()
{
    // Both data folders are read once, at the first call, and the set is shared by the later ones.
    static const QSet<QString> names = [] {
        QSet<QString> all;
        const QString data = QStringLiteral(QEL_DATA_DIR);
        // A leading keyword is skipped if there is one: "table BaseCurrency" gives "BaseCurrency",
        // and so does an indented line that begins with the name itself.
        namesOfFile(data + QStringLiteral("/schema/qel-schema.txt"),
                    QRegularExpression(QStringLiteral(
                        "^\\s*(?:table|type|view|function|rows|related)?\\s*([A-Za-z_][A-Za-z0-9_]*)")),
                    &all);
        // The name follows the kind of line, with a number between them or not; the fields are
        // parted by tabs. "cmd", "12" and "FilePrint" give "FilePrint".
        namesOfFile(data + QStringLiteral("/commands/client-commands.tsv"),
                    QRegularExpression(QStringLiteral("^(?:item|cmd|group)\\t(?:\\d+\\t)?([A-Za-z_][A-Za-z0-9_]*)")),
                    &all);
        // Here the name is the second word of the line, whatever the first one is.
        namesOfFile(data + QStringLiteral("/commands/window-commands.tsv"),
                    QRegularExpression(QStringLiteral("^\\w+\\s+([A-Za-z_][A-Za-z0-9_]*)")), &all);
        return all;
    }();
    return names;
}

// The internal names in a text: words of the structure or the command
// tables, and words shaped as the program's own names of commands, forms
// and events ("cmdFilePrint", "frmDeactivate:QELMDIMain", "Repair_Database") and
// of links ("IDGRCountry").
QStringList namesIn(const QString& text)
{
    // Splits at anything but letters, digits and underscores, so "frmDeactivate:QELMDIMain" is
    // looked at as two words. Letters beyond A to Z also end a word.
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    static const QRegularExpression ownShape(
        QStringLiteral("^(?:cmd|frm|mnu|txt|lbl|chk|opt)[A-Z][A-Za-z0-9]*$|^[A-Z][a-z]+_[A-Z][a-z]+|^ID[A-Z]{2,}[a-z]"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        // Either test is enough: the data files know names without a telling prefix, the shape
        // catches names that are not in the files. A name that occurs twice in the text is given
        // twice.
        if (internalNames().contains(w) || ownShape.match(w).hasMatch())
            found << w;
    }
    return found;
}

// The access key of a caption ("Sa&ve": 'v'), or a null char.
QChar accessKey(const QString& caption)
{
    // The first single "&" wins. In "R&&D &List" the pair is stepped over as a whole and the key
    // is "l"; without that step the second "&" of the pair would make "D" the key. Small letters
    // are returned so that "&Save" and "&save" clash.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i;
    }
    return QChar();
}

// What a person is meant to read where it is shown although a check takes
// it for a fault: the picture (a name ending in "*" stands for every name it
// begins), the check ("English text", "internal name"; ending in "*" the
// same), the text ("*" for any) and why. An entry "being mended" goes when its window is.
struct Allowed {
    const char* picture;
    const char* check;
    const char* text;
    // For the maintainer alone: allowed() compares the other three fields.
    const char* why;
};

// The second field has to match the wording of the check where the fault is made: reword a message
// there and its entries here no longer apply. The order of the entries has no effect, as any one
// that matches is enough.
const Allowed kAllowed[] = {
    {"langdialog", "English text", "English", "each language is named in itself"},
    {"qt-print-setup", "access key o also of*", "*", "Qt's own print dialog gives OK and its options the same key"},
    {"admin-sql", "internal name", "*", "the SQL window shows the query's own column names and values"},
    {"admin-sql", "English text", "*", "the SQL window shows the query's own column names and values"},
    {"field-path-picker", "internal name", "*", "shown by the field path picker, being mended"},
    {"admin-tables", "internal name", "*", "shown by the Tables page, being mended"},
    {"admin-rights-user", "internal name", "*", "shown by the User Rights page, being mended"},
    {"admin-options", "internal name", "*", "shown by the Options page's tree, being mended"},
    {"admin-options", "English text", "*", "shown by the Options page's tree, being mended"},
    {"admin-repair", "English text", "Backup", "shown by the Repair dialog's steps, being mended"},
    {"admin-field-select", "internal name", "*", "shown by the field selection, being mended"},
    {"options-2", "English text", "Printer", "shown by the Options dialog's Environment page, being mended"},
    {"view-qellog", "internal name", "*", "shown by the log view's table column, being mended"},
    {"translator", "internal name", "*", "shown by the translator's form and field columns, being mended"},
    {"translator", "English text", "Name", "shown by the translator's field column, being mended"},
    {"formprops-features", "internal name", "*", "shown by the form properties' Features tab, being mended"},
    {"propbrowser-*", "internal name", "*", "shown by the property browser, being mended"},
    {"propbrowser-*", "English text", "Name", "shown by the property browser, being mended"},
    {"report-settings-*", "internal name", "*", "shown by the report settings' field columns, being mended"},
    {"report-settings-*", "English text", "Name", "shown by the report settings' field columns, being mended"},
    {"shortcut-properties", "internal name", "*", "shown by Shortcut Properties' type list, being mended"},
    {"form_import_*", "internal name", "*", "shown by the form import's form names, being mended"},
    {"advanced-search-*", "internal name", "*", "shown by the advanced search's table names, being mended"},
    {"find-*", "internal name", "*", "shown by the find dialog's field list, being mended"},
    {"report-designer-*", "English text", "Invoice", "the designer tests' report name, being mended"},
    {"admin-user-fields", "internal name", "*", "shown by the user-fields dialog, being mended"},
    {"window-forms-list", "internal name", "*",
     "the forms list shows each form's index and object type, the names a designer writes scripts against"},
    {"qt-font-dialog", "text smaller than the chosen font", "QLineEdit",
     "the font dialog's sample shows the font being chosen at its own size"},
};

// The text is compared as the caller reports it: without "&" and closing dots for English text,
// the bare name for internal names, the widget's class for small fonts.
bool allowed(const QString& picture, const QString& check, const QString& text)
{
    for (const Allowed& a : kAllowed) {
        const QString at = QString::fromLatin1(a.picture);
        // "find-*" fits every picture whose name starts with "find-", while "admin-sql" fits that
        // name alone. For the text, a lone "*" is the one wildcard; a star after other characters
        // is compared as it stands.
        const bool pictureMatches = at.endsWith(QLatin1Char('*')) ? picture.startsWith(at.chopped(1)) : picture == at;
        const QString wanted = QString::fromUtf8(a.check);
        const bool checkMatches = wanted.endsWith(QLatin1Char('*')) ? check.startsWith(wanted.chopped(1)) : check == wanted;
        const bool textMatches = qstrcmp(a.text, "*") == 0 || text == QString::fromUtf8(a.text);
        if (pictureMatches && checkMatches && textMatches)
            return true;
    }
    return false;
}

// What a window shows wrongly: English and internal names in another
// language, blanks around captions, missing and shared access keys.
class Reader {
public:
    // In English there is nothing to leak, so no list is made and m_leaks stays null; words()
    // returns before it would use it. The checks for blanks and access keys run in English too.
    Reader(QWidget* window, int language, const QString& picture)
        : m_window(window), m_picture(picture), m_translated(language != qel::lang::English),
          m_leaks(m_translated ? &englishLeaks(language) : nullptr)
    {
        // Judged by the top window, not by the widget handed in: a pane inside a main window is no
        // dialog, and its access keys are not compared with each other.
        const QWidget* top = window->window();
        m_dialog = !qobject_cast<const QMainWindow*>(top);
    }

    QStringList faults() const { return m_faults; }

    void read()
    {
        // A part of a window has no title on show, so its title is read just when it is a window
        // itself.
        if (m_window->isWindow())
            caption(m_window, m_window->windowTitle(), QStringLiteral("window title"));
        widget(m_window);
        for (QWidget* w : m_window->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(m_window) || w->window() != m_window->window())
                continue;
            widget(w);
        }
        if (m_dialog)
            dialogKeys();
    }

private:
    void fault(const QObject* o, const QString& what, const QString& text)
    {
        // Exceptions are sifted out here, so the checks themselves need not know about them.
        if (allowed(m_picture, what, text))
            return;
        m_faults << QStringLiteral("%1 \"%2\": %3 \"%4\"")
                        .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName(), what, text);
    }

    // A text a person reads: no English of the tables, no internal name.
    void words(const QObject* o, const QString& text)
    {
        if (!m_translated || text.trimmed().isEmpty())
            return;
        const QString plain = comparable(text);
        // The whole text is compared, not its parts: an English word within a longer translated
        // sentence is not found this way.
        if (m_leaks->contains(plain))
            fault(o, QStringLiteral("English text"), plain);
        // Names are looked for anywhere in the text, since they also slip in as part of a message.
        for (const QString& name : namesIn(text))
            fault(o, QStringLiteral("internal name"), name);
    }

    // A title or caption: read, and without blanks at its ends or doubled.
    void caption(const QObject* o, const QString& text, const QString& kind)
    {
        // In a menu item the key text follows a tab and is no part of the caption.
        const QString shown = text.section(QLatin1Char('\t'), 0, 0);
        if (shown.isEmpty())
            return;
        words(o, shown);
        // Blanks alone are taken as no caption, not as a stray blank.
        if (shown.trimmed().isEmpty())
            return;
        if (shown != shown.trimmed() || shown.contains(QStringLiteral("  ")))
            fault(o, kind + QStringLiteral(" with a stray blank"), shown);
    }

    void widget(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = labelText(label);
            // A text of several lines is prose, where line breaks and indents are normal, so it is
            // read for its words but not for blanks.
            if (text.contains(QLatin1Char('\n')) || label->wordWrap())
                words(label, text);
            else
                caption(label, text, QStringLiteral("label"));
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            caption(button, button->text(), QStringLiteral("caption"));
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            caption(box, box->title(), QStringLiteral("group box title"));
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isTabVisible(i))
                    caption(bar, bar->tabText(i), QStringLiteral("tab"));
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // Reads the whole list, also the items that show just when the box is opened.
            for (int i = 0; i < combo->count(); ++i)
                words(combo, combo->itemText(i));
        } else if (auto* header = qobject_cast<QHeaderView*>(w)) {
            // Has to be asked before the general item view below: a QHeaderView is a
            // QAbstractItemView too and would be read as a view of cells.
            if (const QAbstractItemModel* model = header->model())
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        words(header, model->headerData(i, header->orientation(), Qt::DisplayRole).toString());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            entries(view);
        } else if (auto* menus = qobject_cast<QMenuBar*>(w)) {
            menu(menus, menus->actions());
        }
    }

    // The entries of a list, tree or table in view.
    void entries(QAbstractItemView* view)
    {
        // Goes through words() and not caption(), as the blanks in cells are data. In English the
        // walk would find nothing, so it is saved.
        if (m_translated)
            forEachEntryInView(view, [&](const QModelIndex& index, const QRect&) {
                words(view, index.data(Qt::DisplayRole).toString());
            });
    }

    // A menu's items: each read, each with an access key of its own.
    void menu(const QObject* owner, const QList<QAction*>& actions)
    {
        // Made anew for each menu, so a submenu may use the keys of the menu above it.
        QHash<QChar, QString> keys;
        for (QAction* action : actions) {
            if (!action->isVisible() || action->isSeparator() || action->text().isEmpty())
                continue;
            const QString text = action->text().section(QLatin1Char('\t'), 0, 0);
            caption(owner, text, QStringLiteral("menu item"));
            const QChar key = accessKey(text);
            // The first item to use a key keeps it; a later one is reported against that first
            // item. Unlike in a dialog, an item without a key is a fault as well.
            if (key.isNull())
                fault(owner, QStringLiteral("menu item without an access key"), shownCaption(text));
            else if (keys.contains(key))
                fault(owner, QStringLiteral("access key %1 also of \"%2\"").arg(key, keys.value(key)),
                      shownCaption(text));
            else
                keys.insert(key, shownCaption(text));
            if (QMenu* sub = action->menu()) {
                // A menu filled only when it opens shows its items then.
                Q_EMIT sub->aboutToShow();
                // The actions are fetched after the signal, so that items added by its handlers
                // are among them. The handlers really run, and what they change in the window
                // stays.
                menu(sub, sub->actions());
            }
        }
    }

    // The access keys of a dialog's buttons, check boxes, radio buttons,
    // checkable group boxes and of the labels that lead to a control are
    // unique within it.
    void dialogKeys()
    {
        // One set for the whole dialog, whatever groups or frames the controls lie in. A control
        // without a key is passed over.
        QHash<QChar, QString> keys;
        const auto take = [&](const QWidget* w, const QString& text) {
            const QChar key = accessKey(text);
            if (key.isNull())
                return;
            if (keys.contains(key))
                fault(w, QStringLiteral("access key %1 also of \"%2\"").arg(key, keys.value(key)), shownCaption(text));
            else
                keys.insert(key, shownCaption(text));
        };
        QList<QWidget*> all{m_window};
        all += m_window->findChildren<QWidget*>();
        for (QWidget* w : all) {
            // Applies the filter of read(), but takes the window itself without asking whether it
            // is visible.
            if ((w != m_window && !w->isVisibleTo(m_window)) || w->window() != m_window->window())
                continue;
            if (qobject_cast<QPushButton*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
                take(w, static_cast<QAbstractButton*>(w)->text());
            else if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
                take(w, label->text());
            else if (auto* box = qobject_cast<QGroupBox*>(w); box && box->isCheckable())
                take(w, box->title());
        }
    }

    QWidget* m_window;
    QString m_picture;
    // Must stay declared before m_leaks: members are set in the order of declaration, and the
    // constructor reads this one to set the next.
    bool m_translated;
    // Points into the lists englishLeaks() keeps, so it is not deleted here; null in English.
    const QSet<QString>* m_leaks;
    bool m_dialog = false;
    QStringList m_faults;
};

// Whether a widget shows a text a person reads in its own font.
bool showsText(const QWidget* w)
{
    // Labels, buttons and group boxes count when they have a text; the types listed last count
    // even when empty. Plain containers are left out, as their font shows nowhere.
    if (const auto* label = qobject_cast<const QLabel*>(w))
        return !labelText(label).trimmed().isEmpty();
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return !button->text().trimmed().isEmpty();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return !box->title().trimmed().isEmpty();
    return qobject_cast<const QHeaderView*>(w) || qobject_cast<const QAbstractItemView*>(w)
           || qobject_cast<const QMenuBar*>(w) || qobject_cast<const QTabBar*>(w) || qobject_cast<const QComboBox*>(w)
           || w->inherits("QLineEdit");
}

}  // namespace

QStringList smallTexts(QWidget* window, const QString& name)
{
    // The application's font as LookScope has set it, so this has a meaning only while the large
    // look is in force.
    const qreal chosen = QApplication::font().pointSizeF();
    QStringList faults;
    QList<QWidget*> all{window};
    all += window->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        if ((w != window && !w->isVisibleTo(window)) || w->window() != window->window() || !showsText(w))
            continue;
        // A font set in pixels has no point size and gives -1, so the test for more than 0 passes
        // over it.
        const qreal size = w->font().pointSizeF();
        const QString check = QStringLiteral("text smaller than the chosen font");
        // With 14 points chosen, 13.5 still passes and 13 is reported. The class name takes the
        // place of the text, so an exception can be made for one kind of widget.
        if (size > 0 && size < chosen - 0.5 && !allowed(name, check, QString::fromLatin1(w->metaObject()->className())))
            faults << QStringLiteral("%1 \"%2\": %3 (%4 pt, not %5 pt)")
                          .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), check)
                          .arg(size)
                          .arg(chosen);
    }
    return faults;
}

std::vector<Look> everyLook()
{
    using namespace qel;
    const Look languages[] = {{lang::English, "en", false}, {lang::Estonian, "et", false},
                              {lang::Latvian, "lv", false}, {lang::Finnish, "fi", false}};
    // Gives eight looks: the four languages at the normal size, then the same four large.
    std::vector<Look> looks;
    for (const bool large : {false, true})
        for (Look l : languages) {
            l.large = large;
            looks.push_back(l);
        }
    return looks;
}

std::string lookName(const ::testing::TestParamInfo<Look>& info)
{
    // Test names may hold letters, digits and underscores, hence "et_large" here and "et-large"
    // for the folder.
    return std::string(info.param.code) + (info.param.large ? "_large" : "_normal");
}

// GoogleTest finds this by its name and the type's namespace, and shows "et_large" in messages
// instead of the bytes of the struct.
void PrintTo(const Look& look, std::ostream* os)
{
    *os << look.code << (look.large ? "_large" : "_normal");
}

QString folderName(const Look& look)
{
    return QString::fromLatin1(look.code) + (look.large ? QStringLiteral("-large") : QStringLiteral("-normal"));
}

QStringList cutTexts(QWidget* window)
{
    // A window not shown yet has no settled sizes and no frame. It is left shown afterwards.
    if (!window->isVisible())
        window->show();
    // Carries out the layouts that are waiting, for every receiver, without running the event
    // loop; measured before that, widgets would still have their old places.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Inspector inspector(window);
    inspector.inspect();
    return inspector.faults();
}

QString said(const Look& look, const char* en, const char* et, const char* lv, const char* fi)
{
    using namespace qel;
    // Any language other than the three asked for gets the English text. The literals have to be
    // UTF-8.
    return QString::fromUtf8(look.language == lang::Estonian ? et
                             : look.language == lang::Latvian ? lv
                             : look.language == lang::Finnish ? fi
                                                              : en);
}

QStringList readFaults(QWidget* window, int language, const QString& name)
{
    // Prepared as in cutTexts(), so that it can also be called alone; which widgets and entries
    // are in view depends on the layout.
    if (!window->isVisible())
        window->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Reader reader(window, language, name);
    reader.read();
    return reader.faults();
}

QString picturePath(const QString& folder, const QString& name)
{
    // The folder macro is joined to the "/" by the compiler, so it has to be a string literal.
    return QStringLiteral(QEL_SCREENSHOT_DIR "/") + folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

bool savePicture(QWidget* window, const QString& folder, const QString& name)
{
    const QString path = picturePath(folder, name);
    // mkpath() also succeeds when the folder is there already. If it cannot be made, no picture is
    // taken and the result is false. A picture of the same name is written over.
    return QDir().mkpath(QFileInfo(path).path()) && window->grab().save(path);
}

namespace {

// The application's font, and at once on the windows that exist already: Qt
// posts the change to them, and a window made before the look (by a fixture)
// would be seen at the font of before until the event loop ran.
void setApplicationFont(const QFont& font)
{
    QApplication::setFont(font);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationFontChange);
}

}  // namespace

// The old languages and font are taken in the initializer list, before the body changes any of
// them; the destructor depends on that order.
LookScope::LookScope(const Look& look)
    : m_language(qel::UIStrings::UILanguage()), m_adminLanguage(qel::AdminUIStrings::UILanguage()),
      m_font(QApplication::font())
{
    qel::UIStrings::InitUIStrings();
    qel::AdminUIStrings::InitUIStrings();
    qel::QtTexts::follow();
    qel::UIStrings::setUILanguage(look.language);
    // The administration program's own table follows the same language.
    qel::AdminUIStrings::setUILanguage(look.language);
    if (look.large) {
        // A copy of the font in use with another size, so family and weight stay. The normal look
        // leaves the font alone.
        QFont f = m_font;
        f.setPointSize(LargePointSize);
        setApplicationFont(f);
    }
}

LookScope::~LookScope()
{
    // Puts back languages and font, the font also after a normal look, where it is the one in use
    // anyway. Scopes within each other work, as the inner one ends first. The text tables stay
    // loaded.
    qel::UIStrings::setUILanguage(m_language);
    qel::AdminUIStrings::setUILanguage(m_adminLanguage);
    setApplicationFont(m_font);
}

// Sets neither language nor font: a LookScope of the same look has to be alive, or the window
// would be judged by the rules of one language while showing another.
void lookAt(const Look& look, QWidget* window, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    QStringList faults = cutTexts(window) + readFaults(window, look.language, name);
    // At the normal size no larger font has been chosen that a widget could have failed to follow.
    if (look.large)
        faults += smallTexts(window, name);
    const QString folder = folderName(look);
    // Expected, not asserted, so that the faults below are still reported when the picture cannot
    // be saved. Each fault is a failure of its own, with folder and picture name in front.
    EXPECT_TRUE(savePicture(window, folder, name)) << picturePath(folder, name).toStdString();
    for (const QString& f : faults)
        ADD_FAILURE() << folder.toStdString() << '/' << name.toStdString() << ": " << f.toStdString();
}

}  // namespace qeltest::look
