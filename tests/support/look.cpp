#include "support/look.h"

#include "shared/qttexts.h"
#include "shared/uidesktop.h"
#include "shared/uistrings.h"

#include <QtCore/QAbstractItemModel>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QFontMetricsF>
#include <QtGui/QTextDocument>
#include <QtWidgets/QAbstractItemDelegate>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <cmath>

namespace qeltest::look {

namespace {

const QChar kEllipsis(0x2026);

// The caption as shown: "&Save" shows "Save", "&&" one "&".
QString shownCaption(const QString& caption)
{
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
    const QFontMetricsF fm(font);
    qreal widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

qreal textHeight(const QString& text, const QFont& font)
{
    const QFontMetricsF fm(font);
    return fm.height() + fm.lineSpacing() * qreal(text.count(QLatin1Char('\n')));
}

// A label's text as read: rich text without its tags.
QString labelText(const QLabel* label)
{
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
    const auto* area = parent ? qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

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
            if (!w->isVisibleTo(m_window) || w->window() != m_window->window())
                continue;
            widget(w);
        }
    }

private:
    void fault(const QWidget* w, const QString& what, const QString& text = QString())
    {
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
        if (!w->isWindow())
            return;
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
        if (w->width() <= 0 || w->height() <= 0)
            return;
        insideParent(w);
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
        return main && !main->tabifiedDockWidgets(dock).isEmpty() && !main->rect().intersects(dock->geometry());
    }

    void insideParent(QWidget* w)
    {
        QWidget* parent = w->parentWidget();
        if (w->isWindow() || !parent || scrolledIn(parent) || qobject_cast<QMdiSubWindow*>(w) || tabbedAway(w))
            return;
        if (!parent->rect().contains(w->geometry()))
            fault(w, QStringLiteral("lies outside its parent %1 \"%2\"")
                         .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName()));
    }

    void label(QLabel* l)
    {
        const QString text = labelText(l);
        if (text.trimmed().isEmpty())
            return;
        if (text.contains(kEllipsis) && l->toolTip().isEmpty())
            fault(l, QStringLiteral("label elided without a tool tip"), text);
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) > l->height())
                fault(l, QStringLiteral("label cut at the bottom"), text);
            // Lines break between words only: a longer word is cut.
            const QFontMetricsF fm(l->font());
            const int room = l->contentsRect().width() - 2 * l->margin();
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (fm.horizontalAdvance(word) > room + 0.5)
                    fault(l, QStringLiteral("word wider than its label"), word);
            return;
        }
        smallerThanItsHint(l, QStringLiteral("label"), text);
    }

    void pushButton(QPushButton* b)
    {
        const QString text = shownCaption(b->text());
        if (text.isEmpty())
            return;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.icon = b->icon();
        option.iconSize = b->iconSize();
        option.features = b->autoDefault() || b->isDefault() ? QStyleOptionButton::AutoDefaultButton
                                                               : QStyleOptionButton::None;
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        qreal needed = textWidth(text, b->font());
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
        if (b->text().isEmpty())
            return;
        smallerThanItsHint(b, QStringLiteral("button"), shownCaption(b->text()));
    }

    void toolButton(QToolButton* b)
    {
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
        qreal width = fm.horizontalAdvance(title) + fm.horizontalAdvance(QLatin1Char(' '));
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
            if (!bar->isTabVisible(i))
                continue;
            const QString text = shownCaption(bar->tabText(i));
            const QRect at = bar->tabRect(i);
            if (!bar->rect().contains(at)) {
                fault(bar, QStringLiteral("tab out of view"), text);
                continue;
            }
            if (text.isEmpty())
                continue;
            QStyleOptionTab option;
            option.initFrom(bar);
            option.rect = at;
            option.text = bar->tabText(i);
            option.icon = bar->tabIcon(i);
            option.iconSize = bar->iconSize();
            option.shape = bar->shape();
            option.documentMode = bar->documentMode();
            if (const QWidget* button = bar->tabButton(i, QTabBar::LeftSide))
                option.leftButtonSize = button->size();
            if (const QWidget* button = bar->tabButton(i, QTabBar::RightSide))
                option.rightButtonSize = button->size();
            const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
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
            if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                continue;
            const QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            if (text.trimmed().isEmpty())
                continue;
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
            option.rect = across ? QRect(header->sectionViewportPosition(i), 0, header->sectionSize(i), header->height())
                                 : QRect(0, header->sectionViewportPosition(i), header->width(), header->sectionSize(i));
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == i)
                option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                           ? QStyleOptionHeader::SortDown
                                           : QStyleOptionHeader::SortUp;
            QRect room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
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
        const QAbstractItemModel* model = view->model();
        if (!model)
            return;
        const QRect shown = view->viewport()->rect();
        const auto* tree = qobject_cast<const QTreeView*>(view);
        std::vector<QModelIndex> parents{view->rootIndex()};
        while (!parents.empty()) {
            const QModelIndex parent = parents.back();
            parents.pop_back();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex first = model->index(row, 0, parent);
                if (tree && tree->isExpanded(first))
                    parents.push_back(first);
                if (qobject_cast<const QListView*>(view) && static_cast<const QListView*>(view)->isRowHidden(row))
                    continue;
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    if (tree && tree->isColumnHidden(column))
                        continue;
                    entry(view, model->index(row, column, parent), shown);
                }
            }
        }
    }

    void entry(QAbstractItemView* view, const QModelIndex& index, const QRect& shown)
    {
        const QRect at = view->visualRect(index);
        if (at.isEmpty() || at.bottom() < shown.top() || at.top() > shown.bottom())
            return;   // scrolled out of view, up or down
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty())
            return;
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.font = view->font();
        option.rect = at;
        const int icon = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(icon, icon);
        option.textElideMode = view->textElideMode();
        const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
        const int visible = at.intersected(shown).width();
        if (needed <= visible)
            return;
        if (index.data(Qt::ToolTipRole).toString().contains(text))
            return;   // narrow by design: the tool tip shows it whole
        fault(view, QStringLiteral("entry of %1 shown in %2 without a tool tip").arg(needed).arg(visible), text);
    }

    QWidget* m_window;
    QStringList m_faults;
};

}  // namespace

std::vector<Look> everyLook()
{
    using namespace qel;
    const Look languages[] = {{lang::English, "en", false}, {lang::Estonian, "et", false},
                              {lang::Latvian, "lv", false}, {lang::Finnish, "fi", false}};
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
    return std::string(info.param.code) + (info.param.large ? "_large" : "_normal");
}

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
    if (!window->isVisible())
        window->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    Inspector inspector(window);
    inspector.inspect();
    return inspector.faults();
}

QString picturePath(const QString& folder, const QString& name)
{
    return QStringLiteral(QEL_SCREENSHOT_DIR "/") + folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

bool savePicture(QWidget* window, const QString& folder, const QString& name)
{
    const QString path = picturePath(folder, name);
    return QDir().mkpath(QFileInfo(path).path()) && window->grab().save(path);
}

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
        QFont f = m_font;
        f.setPointSize(LargePointSize);
        QApplication::setFont(f);
    }
}

LookScope::~LookScope()
{
    qel::UIStrings::setUILanguage(m_language);
    qel::AdminUIStrings::setUILanguage(m_adminLanguage);
    QApplication::setFont(m_font);
}

void lookAt(const Look& look, QWidget* window, const QString& name)
{
    SCOPED_TRACE(name.toStdString());
    const QStringList faults = cutTexts(window);
    const QString folder = folderName(look);
    EXPECT_TRUE(savePicture(window, folder, name)) << picturePath(folder, name).toStdString();
    for (const QString& f : faults)
        ADD_FAILURE() << folder.toStdString() << '/' << name.toStdString() << ": " << f.toStdString();
}

}  // namespace qeltest::look
