#include "shared/filedialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeView>

#include <algorithm>

namespace qel::filedialog {

namespace {

// The widest entry of the places pane that shows no tool tip (an entry with
// one may be elided: its tool tip shows it whole), with the pane's frame.
int placesWidth(const QListView& places)
{
    const QAbstractItemModel* model = places.model();
    if (!model)
        return 0;
    int widest = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index, Qt::ToolTipRole).toString().isEmpty())
            widest = std::max(widest, places.sizeHintForIndex(index).width());
    }
    if (widest == 0)
        return 0;
    const int scrollBar = places.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &places);
    return widest + 2 * places.frameWidth() + scrollBar;
}

// Every column of the detail view at least as wide as its caption (with the
// sort arrow) and its contents; the width the columns take together.
int fitColumns(QTreeView& details)
{
    QHeaderView* header = details.header();
    const QAbstractItemView& view = details;   // the tree view hides the column hint
    int total = 0;
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const int wanted = std::max(header->sectionSizeHint(i), view.sizeHintForColumn(i));
        if (header->sectionSize(i) < wanted)
            header->resizeSection(i, wanted);
        total += header->sectionSize(i);
    }
    return total + 2 * details.frameWidth();
}

// Fits its dialog each time it is shown, when the dialog's layout has
// given the panes their sizes.
class FitOnShow : public QObject {
public:
    explicit FitOnShow(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog) { dialog->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            fit(*m_dialog);
        return false;
    }

private:
    QFileDialog* m_dialog;
};

// Sees every file dialog being shown, Qt's own among them (the print
// dialog's output file), and fits it.
class FitEveryDialog : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched))
                follow(*dialog);
        return false;
    }
};

}  // namespace

void follow(QFileDialog& dialog)
{
    if (dialog.property("qelFitted").toBool())
        return;
    dialog.setProperty("qelFitted", true);
    new FitOnShow(&dialog);
    // A folder read later brings its own contents: the columns follow them.
    if (auto* model = dialog.findChild<QFileSystemModel*>()) {
        QFileDialog* shown = &dialog;
        QObject::connect(model, &QFileSystemModel::directoryLoaded, shown, [shown] { fit(*shown); });
    }
    if (dialog.isVisible())
        fit(dialog);
}

void fitEveryDialog()
{
    static FitEveryDialog* filter = nullptr;
    if (filter || !QCoreApplication::instance())
        return;
    filter = new FitEveryDialog;
    filter->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void fit(QFileDialog& dialog)
{
    auto* places = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!places || !splitter || !details)
        return;
    const int placesWanted = std::max(placesWidth(*places), places->width());
    const int columnsWanted = fitColumns(*details);
    QList<int> sizes = splitter->sizes();
    if (sizes.size() != 2)
        return;
    const int growth = std::max(0, placesWanted - sizes[0]) + std::max(0, columnsWanted - sizes[1]);
    sizes[0] = std::max(sizes[0], placesWanted);
    sizes[1] = std::max(sizes[1], columnsWanted);
    if (growth > 0)
        dialog.resize(dialog.width() + growth, dialog.height());
    splitter->setSizes(sizes);
}

std::unique_ptr<QFileDialog> make(Kind kind, QWidget* parent, const QString& title, const QString& start,
                                  const QStringList& filters)
{
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    switch (kind) {
    case Kind::OpenFile:
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Kind::SaveFile:
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        break;
    case Kind::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    const QFileInfo at(QDir::fromNativeSeparators(start));
    if (!start.isEmpty() && at.isDir()) {
        dialog->setDirectory(at.absoluteFilePath());
    } else if (!start.isEmpty()) {
        // The nearest folder that is there (a file not made yet: the demo
        // database before its first logon).
        QString folder = at.absolutePath();
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).path() != folder)
            folder = QFileInfo(folder).path();
        dialog->setDirectory(folder);
        if (kind != Kind::Folder)
            dialog->selectFile(at.fileName());
    }
    follow(*dialog);
    return dialog;
}

}  // namespace qel::filedialog
