#include "client/header/fieldpathpicker.h"

#include "client/data/sdobject.h"
#include "platform/error.h"
#include "shared/commands.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::header {

namespace {
// Item data: the field's own name and, for a link, the type its level shows.
constexpr int NameRole = Qt::UserRole;
constexpr int LinkedTypeRole = Qt::UserRole + 1;
// The child a link node holds until its level is read.
constexpr int PlaceholderRole = Qt::UserRole + 2;

QString placeholderText()
{
    return QStringLiteral("(empty)");
}

bool isPlaceholder(const QTreeWidgetItem* item)
{
    return item && item->data(0, PlaceholderRole).toBool();
}
}  // namespace

std::vector<PathField> pathLevel(const std::vector<ds::FieldDef>& fields, bool leafOnly, bool offerId, int32_t linkMask,
                                 const std::function<QString(const QString&)>& translate)
{
    std::vector<PathField> plain, links;
    for (const ds::FieldDef& f : fields) {
        const QString caption = translate ? translate(f.name) : f.name;
        if (f.kind == ds::FieldKind::Link) {
            if ((f.attributes & linkMask) != 0 && !f.linkedType.isEmpty())
                links.push_back({caption, f.name, f.linkedType, f.attributes});
            continue;
        }
        if (f.kind != ds::FieldKind::Column || !leafOnly)
            continue;
        const bool id = f.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
        if (id ? offerId : !(f.attributes & ds::fieldattr::Key))
            plain.push_back({caption, f.name, QString(), f.attributes});
    }
    const auto byCaption = [](const PathField& a, const PathField& b) {
        return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(plain.begin(), plain.end(), byCaption);
    std::stable_sort(links.begin(), links.end(), byCaption);
    plain.insert(plain.end(), links.begin(), links.end());
    return plain;
}

FieldPathPicker::FieldPathPicker(QWidget* parent) : QFrame(parent, Qt::Popup), m_tree(new QTreeWidget(this))
{
    setFrameShape(QFrame::Box);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_tree);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setMouseTracking(true);
    m_tree->installEventFilter(this);
    resize(143, 156);   // 2145 x 2340 twips
    m_bug.Register(QStringLiteral("FieldPathPicker"));
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.Tree_Expand"), Proc::LocalTop);
        p.run([&] { expandNode(item); });
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        Proc p(m_bug, QStringLiteral("FieldPathPicker.Tree_NodeClick"), Proc::LocalTop);
        p.run([&] { chooseNode(item); });
    });
}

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
    m_mask = linkMask;
    m_tree->clear();
    addLevel(nullptr, cache->fieldDefs());
    return true;
}

void FieldPathPicker::addLevel(QTreeWidgetItem* parent, const std::vector<ds::FieldDef>& fields)
{
    const QIcon leaf = style()->standardIcon(QStyle::SP_FileIcon);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    for (const PathField& f : pathLevel(fields, m_leafOnly, m_offerId, m_mask, m_translate)) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, f.caption);
        item->setData(0, NameRole, f.name);
        item->setIcon(0, f.isLink() ? folder : leaf);
        if (f.isLink()) {
            item->setData(0, LinkedTypeRole, f.linkedType);
            auto* placeholder = new QTreeWidgetItem(item);
            placeholder->setText(0, placeholderText());
            placeholder->setData(0, PlaceholderRole, true);
        }
    }
}

void FieldPathPicker::expandNode(QTreeWidgetItem* item)
{
    if (!item || item->childCount() != 1 || !isPlaceholder(item->child(0)))
        return;
    const QString type = item->data(0, LinkedTypeRole).toString();
    try {
        const ds::CachePtr linked =
            SDObject::openRecords(m_server, type, QString(), QStringLiteral("ID=0"), QString(), QString());
        if (!linked)
            return;
        delete item->takeChild(0);
        addLevel(item, linked->fieldDefs());
    } catch (const Error&) {
        // The level stays unread; the node keeps its placeholder.
    }
}

QString FieldPathPicker::pathOf(const QTreeWidgetItem* item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(QLatin1Char('.'));
}

QTreeWidgetItem* FieldPathPicker::findPath(const QString& lowerPath) const
{
    QTreeWidgetItem* found = nullptr;
    const QStringList parts = lowerPath.split(QLatin1Char('.'));
    QTreeWidgetItem* parent = nullptr;
    for (int depth = 0; depth < parts.size(); ++depth) {
        found = nullptr;
        const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
        for (int i = 0; i < count && !found; ++i) {
            QTreeWidgetItem* item = parent ? parent->child(i) : m_tree->topLevelItem(i);
            if (!isPlaceholder(item) && item->text(0).toLower() == parts[depth])
                found = item;
        }
        if (!found)
            return nullptr;
        if (depth + 1 < parts.size())
            const_cast<FieldPathPicker*>(this)->expandNode(found);
        parent = found;
    }
    return found;
}

void FieldPathPicker::setText(const QString& path)
{
    if (QTreeWidgetItem* item = findPath(path.trimmed().toLower())) {
        for (QTreeWidgetItem* up = item->parent(); up; up = up->parent())
            up->setExpanded(true);
        m_tree->setCurrentItem(item);
        m_tree->scrollToItem(item);
    }
}

QString FieldPathPicker::Text() const
{
    return pathOf(m_tree->currentItem());
}

void FieldPathPicker::popup(const QPoint& at, int width, const QString& path)
{
    m_opening = path;
    m_restore = false;
    move(at);
    resize(std::max(width, 143), height());
    show();
    setText(path);
    m_tree->setFocus();
}

void FieldPathPicker::chooseNode(QTreeWidgetItem* item)
{
    if (!item || isPlaceholder(item))
        return;
    m_tree->setCurrentItem(item);
    // Only fields close the picker, unless the cell takes link nodes too.
    if (m_leafOnly && !item->data(0, LinkedTypeRole).toString().isEmpty())
        return;
    hide();
}

void FieldPathPicker::keyPressEvent(QKeyEvent* event)
{
    Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_KeyDown"), Proc::LocalTop);
    p.run([&] {
        switch (event->key()) {
        case Qt::Key_F4:
            hide();
            return;
        case Qt::Key_Down:
            if (event->modifiers() & Qt::AltModifier) {
                hide();
                return;
            }
            break;
        case Qt::Key_Escape:
            m_restore = true;
            hide();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (QTreeWidgetItem* item = m_tree->currentItem(); item && item->childCount() == 0)
                hide();
            return;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            return;   // levels open by the arrows and the mouse only
        default:
            break;
        }
        QFrame::keyPressEvent(event);
    });
}

bool FieldPathPicker::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_tree && event->type() == QEvent::KeyPress) {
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
    return QFrame::eventFilter(object, event);
}

void FieldPathPicker::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Proc p(m_bug, QStringLiteral("FieldPathPicker.Form_Hide"), Proc::LocalTop);
    p.run([&] {
        m_lastDeactivate = QDateTime::currentDateTimeUtc();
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
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [window] { delete window; });
        QObject::connect(m_picker, &FieldPathPicker::chosen, m_picker, [this](const QString& path) {
            Proc p(Proc::Module, QStringLiteral("GridPathPicker.Tree_Chosen"), Proc::LocalTop);
            p.run([&] {
                if (m_write)
                    m_write(path);
                QELCommands::instance().Execute(QStringLiteral("cmdTreeDataChanged"));
            });
        });
    }
    if (m_picker->isVisible())
        m_picker->hide();
    m_write = request.write;
    m_picker->setTranslate(request.translate ? request.translate : [](const QString& name) { return name; });
    m_picker->setChoices(request.folderSelect, request.offerId);
    if (!m_picker->CreateTree(request.server, request.objectType, request.linkMask))
        return false;
    m_picker->setFont(request.font);
    // Under the cell, or above it where the screen ends.
    QPoint at = request.cell.bottomLeft() + QPoint(-2, 1);
    if (const QScreen* screen = QGuiApplication::screenAt(request.cell.center());
        screen && at.y() + m_picker->height() > screen->geometry().bottom())
        at.setY(request.cell.top() - m_picker->height() - 1);
    m_picker->popup(at, request.cell.width(), request.text);
    return true;
}

QDateTime GridPathPicker::lastDeactivate() const
{
    return m_picker ? m_picker->LastDeactivate() : QDateTime();
}

void installGridPathPicker()
{
    static GridPathPicker picker;
    grid::pathPicker() = &picker;
}

}  // namespace qel::header
