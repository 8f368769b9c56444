/*
 * Turns a form's stored settings into a request for a file dialog and stores the answer where the
 * form reads it back. Opening and saving share one path: the settings become a Request, the
 * replaceable chooser answers it, and the chosen paths and filter are kept in the control.
 * Choosing a folder bypasses the chooser, goes through BrowseForFolder and fills a field of its
 * own. The settings must be in place before a Show call, and its return value tells whether there
 * is a new result to read.
 */
#include "shared/filedialogcontrol.h"

#include "shared/uidesktop.h"
#include "shared/uiglobal.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace qel {

namespace filedialog {

namespace {

// The place of the last separator of either kind (names typed or stored on
// another system keep their backslashes); -1 when there is none.
qsizetype lastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// One pattern list of the filter text in Qt's form: ";" between the
// patterns becomes a space; "*.*", every file elsewhere, is "*".
QString qtPatterns(const QString& patterns)
{
    // "*.txt; *.csv" becomes "*.txt *.csv". A text without a single pattern becomes "*", so a
    // filter built from it still shows files.
    QStringList out;
    for (QString p : patterns.split(u';', Qt::SkipEmptyParts)) {
        p = p.trimmed();
        if (p == QLatin1String("*.*"))
            p = QStringLiteral("*");
        if (!p.isEmpty())
            out << p;
    }
    return out.isEmpty() ? QStringLiteral("*") : out.join(u' ');
}

}  // namespace

Chooser& chooser()
{
    static Chooser current = showChooser;
    return current;
}

Answer showChooser(const Request& request)
{
    QString start = request.folder;
    // Folder and name are joined because make takes one starting path: "/data" and "a.csv" give
    // "/data/a.csv". A name that is already absolute is returned by filePath as it is, and the
    // folder then has no effect.
    if (!request.fileName.isEmpty())
        start = start.isEmpty() ? request.fileName : QDir(start).filePath(request.fileName);
    const std::unique_ptr<QFileDialog> dialog =
        make(request.kind, request.owner, request.title, start, request.nameFilters);
    // make sets ExistingFile, which allows one choice, so several files need the mode changed
    // afterwards.
    if (request.kind == Kind::OpenFile && request.multiSelect)
        dialog->setFileMode(QFileDialog::ExistingFiles);
    // ReadOnly keeps Qt's dialog from creating folders; it rules out renaming and deleting there
    // as well.
    if (request.kind == Kind::Folder && !request.allowNewFolder)
        dialog->setOption(QFileDialog::ReadOnly);
    // Index 0 needs no call, as the first filter is the one chosen at the start; an index past the
    // end is ignored.
    if (request.filterIndex > 0 && request.filterIndex < request.nameFilters.size())
        dialog->selectNameFilter(request.nameFilters.at(request.filterIndex));
    Answer answer;
    answer.filterIndex = request.filterIndex;
    if (dialog->exec() != QDialog::Accepted)
        return answer;
    for (const QString& file : dialog->selectedFiles())
        answer.paths << QDir::toNativeSeparators(file);
    // The filter is found again by its text, so of two identical filters the first is reported. If
    // the text is not in the list, the requested index stands.
    const qsizetype chosenFilter = request.nameFilters.indexOf(dialog->selectedNameFilter());
    if (chosenFilter >= 0)
        answer.filterIndex = int(chosenFilter);
    return answer;
}

QStringList nameFiltersOf(const QString& filter)
{
    // Parts are taken in pairs: "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt *.csv)" and "All
    // (*)". The lone "*.*" gives "*.* (*)".
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // A lone last part is a pattern that describes itself ("*.*").
        const QString patterns = qtPatterns(i + 1 < parts.size() ? parts.at(i + 1) : parts.at(i));
        // An empty filter text, or a "|" at the very end, leaves an empty last part; without this
        // check it would add a nameless filter.
        if (description.isEmpty() && patterns == QLatin1String("*") && i + 1 >= parts.size())
            continue;
        // A description that names its patterns already ("Text (*.txt)")
        // gets them once, in Qt's form.
        const qsizetype open = description.lastIndexOf(u'(');
        // In "Text (*.txt)" the bracket is at 5 and the length is 12, so mid(6, 5) yields "*.txt".
        // Brackets holding anything else, as in "Text (old)", stay part of the description.
        if (open >= 0 && description.endsWith(u')')
            && qtPatterns(description.mid(open + 1, description.size() - open - 2)) == patterns)
            description = description.left(open).trimmed();
        filters << (description.isEmpty() ? patterns : description) + QStringLiteral(" (") + patterns
                       + QLatin1Char(')');
    }
    return filters;
}

}  // namespace filedialog

FileDialog::FileDialog(QObject* host) : QObject(host)
{
    // A host that is no widget has no font of its own. The application's font is asked for only
    // where a QApplication runs.
    if (auto* widget = qobject_cast<QWidget*>(host))
        m_font = widget->font();
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_font = QApplication::font();
}

FileDialog& FileDialog::programWide()
{
    // The application object owns the control and deletes it with its other children. The QPointer
    // then reads null instead of dangling, and a later call makes a new control.
    static QPointer<FileDialog> control;
    if (!control) {
        control = new FileDialog(QCoreApplication::instance());
        control->setObjectName(QStringLiteral("FileDlg"));
    }
    return *control;
}

std::optional<QStringList> FileDialog::FileNames() const
{
    if (m_fileName.trimmed().isEmpty())
        return std::nullopt;
    // The list of the last choice counts only while its first entry is the current name; otherwise
    // the preset name is returned alone.
    if (!m_chosen.isEmpty() && m_chosen.constFirst() == m_fileName)
        return m_chosen;
    return QStringList{m_fileName};
}

QString FileDialog::FileName() const
{
    return m_fileName;
}

void FileDialog::setFileName(const QString& name)
{
    m_fileName = name;
    // Without this, the files of an earlier choice would outlive the name they belong to.
    m_chosen.clear();
}

QString FileDialog::Path() const
{
    const qsizetype at = filedialog::lastSeparator(m_fileName);
    if (at < 0)
        return QString();
    // The root folder keeps its separator: a file in "/" is in "/", not in "".
    return at == 0 ? m_fileName.left(1) : m_fileName.left(at);
}

QWidget* FileDialog::ownerWindow() const
{
    // A destroyed owner reads as null through the QPointer, and the search goes on to the host's
    // window and then to the active one.
    if (m_owner)
        return m_owner;
    if (auto* widget = qobject_cast<QWidget*>(parent()))
        return widget->window();
    return QApplication::activeWindow();
}

bool FileDialog::cancelled()
{
    // The flag is set before the signal, so a slot that asks DialogCanceled already gets true. The
    // result is false so that a Show operation can return this call directly.
    m_canceled = true;
    Q_EMIT CancelDialog();
    return false;
}

bool FileDialog::show(filedialog::Kind kind, bool splitPreset)
{
    filedialog::Request request;
    request.kind = kind;
    request.owner = ownerWindow();
    request.title = m_title;
    request.folder = m_initDir;
    request.fileName = m_fileName;
    if (splitPreset) {
        // A preset with a folder opens in that folder with the rest as the name.
        const qsizetype at = filedialog::lastSeparator(m_fileName);
        // "/data/a.csv" has its last separator at 5 and splits into "/data/" and "a.csv"; the
        // folder found this way replaces InitDir. A name without a separator leaves InitDir in
        // force.
        if (at >= 0) {
            request.folder = m_fileName.left(at + 1);
            request.fileName = m_fileName.mid(at + 1);
        }
    }
    request.nameFilters = filedialog::nameFiltersOf(m_filter);
    // FilterIndex counts from 1 and the request from 0: 0 and 1 both become 0, 3 becomes 2.
    request.filterIndex = std::max<int>(m_filterIndex, 1) - 1;
    request.multiSelect = (m_flags & cdl::OFNAllowMultiselect) != 0;
    m_canceled = false;
    filedialog::Answer answer;
    try {
        answer = filedialog::chooser()(request);
    } catch (const std::exception&) {
        // A dialog that fails is reported as cancelled, never to the caller.
        return cancelled();
    }
    if (answer.paths.isEmpty())
        return cancelled();
    // Both are set together, as FileNames compares them. A cancelled dialog returns before this
    // point and leaves the former name, files and filter index in place.
    m_chosen = answer.paths;
    m_fileName = answer.paths.constFirst();
    if (!request.nameFilters.isEmpty())
        m_filterIndex = int16_t(answer.filterIndex + 1);
    return true;
}

bool FileDialog::ShowOpen()
{
    return show(filedialog::Kind::OpenFile, true);
}

bool FileDialog::ShowSave()
{
    // The preset is not split here: it goes whole to the chooser along with InitDir, and
    // showChooser joins the two.
    return show(filedialog::Kind::SaveFile, false);
}

bool FileDialog::ShowOpenFolder(bool& allowNewFolder)
{
    // The administration program offers no folder browse through the control.
    if (UIGlobal::programKind() == ProgramKind::Admin)
        return false;
    // BrowseForFolder works with a local copy, so InitDir stays as the caller set it.
    QString start = m_initDir;
    Variant chosen;
    try {
        chosen = BrowseForFolder(ownerWindow(), m_title, start, allowNewFolder);
    } catch (const std::exception&) {
        return cancelled();
    }
    const QString folder = chosen.isEmpty() ? QString() : chosen.toText();
    if (folder.isEmpty())
        return cancelled();
    // The result goes into Folder alone; FileName and FileNames keep what they had.
    m_folder = folder;
    m_canceled = false;
    return true;
}

std::optional<QString> chooseForCell(QWidget* over, const QString& start, bool folder)
{
    FileDialog& d = FileDialog::programWide();
    // The control is shared and keeps its settings between calls, so owner, title, filter, folder
    // and name are all set afresh before it is shown.
    d.sethWndOwner(over ? over->window() : nullptr);
    d.setDialogTitle(QString());
    d.setFilter(QString());
    d.setFilterIndex(0);
    const bool startIsFolder = !start.isEmpty() && QFileInfo(start).isDir();
    // An existing folder becomes InitDir with no name offered. A file path is set as the name,
    // which ShowOpen splits into folder and name. When a folder is wanted, start is passed on even
    // if it does not exist.
    d.setInitDir(startIsFolder || folder ? start : QString());
    d.setFileName(startIsFolder || folder ? QString() : start);
    if (folder) {
        bool allowNewFolder = true;
        if (!d.ShowOpenFolder(allowNewFolder))
            return std::nullopt;
        return d.Folder();
    }
    if (!d.ShowOpen())
        return std::nullopt;
    return d.FileName();
}

}  // namespace qel
