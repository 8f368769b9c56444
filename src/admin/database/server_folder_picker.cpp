/*
 * Shows the folders of the database server's machine as a tree and keeps it in step with a path
 * box. Picking a node writes its path to the box through chosen, typing moves the tree through
 * follow, and m_following stops the tree's move from rewriting the typed text. openNode lists a
 * folder when it is first needed and marks the node as opened. createTree has to supply the
 * connection first, and the file mode must be set before setText, as pickServerPath does.
 */
#include "admin/database/server_folder_picker.h"

#include "admin/shell/admin_texts.h"
#include "platform/error.h"
#include "shared/settings.h"

#include <QtCore/QCollator>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int FolderRole = Qt::UserRole + 1;
// Set once a listing was tried, so that expanding the folder again does not ask the server again.
constexpr int OpenedRole = Qt::UserRole + 2;

QString pathJoined(const QString& folder, const QString& name)
{
    // The root already ends in a slash: "/" and "srv" give "/srv", not "//srv", while "/srv" and
    // "db" give "/srv/db".
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

QString pathOf(const QTreeWidgetItem* node)
{
    return node ? node->data(0, PathRole).toString() : QString();
}

bool isFolder(const QTreeWidgetItem* node)
{
    return node && node->data(0, FolderRole).toBool();
}

QTreeWidgetItem* childNamed(QTreeWidgetItem* node, const QString& name)
{
    // The comparison regards case. A null node gives null, which lets nodeOf go on after a part
    // that was not found.
    for (int i = 0; node && i < node->childCount(); ++i)
        if (node->child(i)->text(0) == name)
            return node->child(i);
    return nullptr;
}

const QString kPickerPlace = QStringLiteral("SQLBrowser.");

}  // namespace

ServerFolderPicker::ServerFolderPicker(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSQLBrowser"));
    setWindowTitle(adminText(1741));
    setMinimumSize(300, 200);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("SETree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_refusal = new QLabel(this);
    m_refusal->setObjectName(QStringLiteral("lblRefusal"));
    m_refusal->setWordWrap(true);
    m_refusal->setVisible(false);
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txFile"));
    m_ok = new QPushButton(adminText(3), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(adminText(4), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(m_tree, 1);
    all->addWidget(m_refusal);
    all->addWidget(m_file);
    all->addLayout(buttons);
    resize(480, 420);

    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        openNode(node);
        if (isFolder(node))
            node->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* node) {
        if (isFolder(node))
            node->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
    });
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (!m_following && node)
            chosen(node);
    });
    // textEdited comes from typing and not from setText(), so a path written by chosen() does not
    // move the tree.
    connect(m_file, &QLineEdit::textEdited, this, [this](const QString& typed) { follow(typed.trimmed()); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after resize(), whose size is the fallback for a missing width or height.
    restorePlace();
}

ServerFolderPicker::~ServerFolderPicker() = default;

bool ServerFolderPicker::createTree(std::shared_ptr<ds::QELConnect> connection)
{
    m_connection = std::move(connection);
    m_tree->clear();
    m_refusal->setVisible(false);
    QString refused;
    try {
        refused = m_connection ? m_connection->serverFilesRefusal() : QStringLiteral("-");
    } catch (const Error& e) {
        refused = e.description();
    }
    if (!refused.isEmpty()) {
        m_refusal->setText(adminText(1740, {refused}));
        m_refusal->setVisible(true);
        m_tree->setEnabled(false);
        return false;
    }
    m_tree->setEnabled(true);
    auto* root = new QTreeWidgetItem(m_tree, {QStringLiteral("/")});
    root->setData(0, PathRole, QStringLiteral("/"));
    root->setData(0, FolderRole, true);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    openNode(root);
    m_following = true;
    root->setExpanded(true);
    m_following = false;
    return root->data(0, OpenedRole).toBool() && !m_refusal->isVisible();
}

void ServerFolderPicker::fill(QTreeWidgetItem* node)
{
    // When this throws, no child has been made yet; openNode turns the error into the message.
    std::vector<ds::QELConnect::ServerEntry> entries = m_connection->serverFolder(pathOf(node));
    // Folders first, then files, each by name without regard to case.
    QCollator byName;
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        if (a.folder != b.folder)
            return a.folder;
        // Names equal but for case, such as Data and data, are told apart by the plain comparison,
        // so their order is fixed. A folder zeta still comes before the files A.bak and b.bak.
        const int c = byName.compare(a.name, b.name);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    for (const auto& e : entries) {
        auto* child = new QTreeWidgetItem(node, {e.name});
        child->setData(0, PathRole, pathJoined(pathOf(node), e.name));
        child->setData(0, FolderRole, e.folder);
        child->setIcon(0, style()->standardIcon(e.folder ? QStyle::SP_DirClosedIcon : QStyle::SP_FileIcon));
        // A folder not yet listed has no children, so it needs the mark forced on for the user to
        // be able to expand it.
        if (e.folder)
            child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
}

void ServerFolderPicker::openNode(QTreeWidgetItem* node)
{
    // The opened mark is set before the listing, so a folder whose listing failed is not asked for
    // again until createTree builds a new tree.
    if (!isFolder(node) || node->data(0, OpenedRole).toBool() || !m_connection)
        return;
    // Listed once; an empty folder loses its mark of having entries.
    node->setData(0, OpenedRole, true);
    node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    try {
        fill(node);
    } catch (const Error& e) {
        m_refusal->setText(adminText(1742, {pathOf(node), e.description()}));
        m_refusal->setVisible(true);
    }
}

// Searches what is already listed and asks the server nothing: "/srv/db" gives null until "/srv"
// was opened.
QTreeWidgetItem* ServerFolderPicker::nodeOf(const QString& path) const
{
    QTreeWidgetItem* node = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    if (!path.startsWith(QLatin1Char('/')))
        return nullptr;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        node = childNamed(node, part);
    return node;
}

// Selects the deepest node that matches the path. For "/srv/da" it opens the root and srv, finds
// no da and selects srv; for "/srv" it opens the root and selects srv without listing it. A path
// that does not start with a slash leaves the tree as it is.
void ServerFolderPicker::follow(const QString& path)
{
    QTreeWidgetItem* node = m_tree->topLevelItemCount() > 0 ? m_tree->topLevelItem(0) : nullptr;
    if (!node || !path.startsWith(QLatin1Char('/')))
        return;
    m_following = true;
    // Every folder along the path is opened; the last node found is chosen.
    QTreeWidgetItem* found = node;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        openNode(found);
        found->setExpanded(true);
        QTreeWidgetItem* next = childNamed(found, part);
        if (!next)
            break;
        found = next;
    }
    m_tree->setCurrentItem(found);
    m_tree->scrollToItem(found, QAbstractItemView::PositionAtCenter);
    m_following = false;
}

// In file mode a folder click keeps the file name: qel.bak and the folder /srv give
// "/srv/qel.bak". A file, or a folder while no name is kept, gives the node's own path.
void ServerFolderPicker::chosen(QTreeWidgetItem* node)
{
    const QString path = pathOf(node);
    m_file->setText(isFolder(node) && m_fileMode && !m_fileName.isEmpty() ? pathJoined(path, m_fileName) : path);
}

QString ServerFolderPicker::text() const
{
    return m_file->text();
}

void ServerFolderPicker::setText(const QString& path)
{
    const QString t = path.trimmed();
    m_file->setText(t);
    follow(t);
    // Takes the part after the last slash, so "/srv/qel.bak" keeps qel.bak. Without a slash
    // lastIndexOf gives -1 and the whole text is the name; a closing slash leaves the name empty.
    if (m_fileMode)
        m_fileName = t.mid(t.lastIndexOf(QLatin1Char('/')) + 1);
}

void ServerFolderPicker::done(int r)
{
    m_result = r == QDialog::Accepted;
    // Done before QDialog::done(), which hides the window. A picker that was not shown stores no
    // place.
    if (isVisible())
        savePlace();
    QDialog::done(r);
}

void ServerFolderPicker::savePlace() const
{
    // A maximized window is not stored, so the last normal place remains in the settings.
    if (isMaximized())
        return;
    QELSettings settings(QStringLiteral("QELAdmin"));
    const QRect g = geometry();
    settings.setValue(kPickerPlace + QStringLiteral("Left"), Variant(g.x()));
    settings.setValue(kPickerPlace + QStringLiteral("Top"), Variant(g.y()));
    settings.setValue(kPickerPlace + QStringLiteral("Width"), Variant(g.width()));
    settings.setValue(kPickerPlace + QStringLiteral("Height"), Variant(g.height()));
}

void ServerFolderPicker::restorePlace()
{
    const QELSettings settings(QStringLiteral("QELAdmin"));
    const QRect g = geometry();
    auto read = [&](const char* name, int fallback) {
        bool ok = false;
        const int v = settings.Value(kPickerPlace + QLatin1String(name), Variant(fallback)).toInt(&ok);
        return ok ? v : fallback;
    };
    const int left = read("Left", 0);
    const int top = read("Top", 0);
    // Left and top both 0 count as no stored place; the stored size is then not used either.
    if (left == 0 && top == 0)
        return;
    QRect wanted(left, top, std::max(read("Width", g.width()), 300), std::max(read("Height", g.height()), 200));
    // A place off every screen (another display) is not taken.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    // The centre decides: left 2000 and width 480 put it near 2240, off a single screen 1920 wide,
    // and the place is not taken.
    if (!screen)
        return;
    setGeometry(wanted);
}

QString pickServerPath(QWidget* owner, const std::shared_ptr<ds::QELConnect>& connection, const QString& preset,
                       bool fileMode)
{
    ServerFolderPicker picker(owner);
    // The answer is not needed, as the picker opens after a refusal too. The mode comes before the
    // preset because setText() keeps a file name in file mode alone.
    picker.createTree(connection);
    picker.setFileMode(fileMode);
    picker.setText(preset);
    picker.exec();
    return picker.result() ? picker.text().trimmed() : preset;
}

}  // namespace qel::admin
