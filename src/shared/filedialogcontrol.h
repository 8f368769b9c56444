// FileDialog: the file dialog control a form holds (the logon window's, the
// program-wide one of the cell buttons, the mail options'). The caller sets
// its properties, calls ShowOpen, ShowSave or ShowOpenFolder and reads the
// chosen files back. The dialog is the program's own (filedialog.h), never
// the desktop's; what it shows goes through a replaceable chooser, so tests
// answer it without a real dialog.
//
// Filter: "description|pattern|description|pattern", a pattern being one or
// more of "*.txt;*.csv" ("*.*" is every file); FilterIndex counts its pairs
// from 1 (0 means the first) and reads back the pair the user chose. Paths
// are full paths with the platform's separators.
#pragma once

#include "shared/filedialog.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QFont>

#include <functional>
#include <optional>

class QWidget;

namespace qel {

namespace cdl {
// The common-dialog flags the control acts on.
constexpr int32_t OFNAllowMultiselect = 0x200;   // open: several files may be chosen
}  // namespace cdl

namespace filedialog {

// What a Show operation asks of the chooser.
struct Request {
    Kind kind = Kind::OpenFile;
    QWidget* owner = nullptr;
    QString title;
    QString folder;            // the folder to start in (may be empty)
    QString fileName;          // the name offered in the name field
    QStringList nameFilters;   // Qt's form: "Text files (*.txt *.csv)"
    int filterIndex = 0;       // 0-based
    bool multiSelect = false;
    bool allowNewFolder = true;
};

// What the user chose: full paths (empty when cancelled) and the filter.
struct Answer {
    QStringList paths;
    int filterIndex = 0;   // 0-based
};

using Chooser = std::function<Answer(const Request&)>;
// The chooser every FileDialog shows through; tests replace it and put
// back the program's (showChooser) when done.
Chooser& chooser();
Answer showChooser(const Request& request);

// "desc|pattern|desc|pattern" as Qt's name filters ("desc (pattern ...)").
QStringList nameFiltersOf(const QString& filter);

}  // namespace filedialog

class FileDialog : public QObject {
    Q_OBJECT
public:
    explicit FileDialog(QObject* host = nullptr);

    // The program-wide control (the main window's): the cell buttons of the
    // grid and the header choose through it. Made on first use.
    static FileDialog& programWide();

    QFont Font() const { return m_font; }
    void setFont(const QFont& font) { m_font = font; }
    void Refresh() {}   // nothing is drawn: the control is invisible

    // Full paths of the chosen files; nullopt when no file name is set.
    std::optional<QStringList> FileNames() const;
    QString FileName() const;
    void setFileName(const QString& name);
    int32_t Flags() const { return m_flags; }
    void setFlags(int32_t flags) { m_flags = flags; }
    bool ShowSave();
    bool ShowOpenFolder(bool& allowNewFolder);
    bool ShowOpen();
    QString Filter() const { return m_filter; }
    void setFilter(const QString& filter) { m_filter = filter; }
    int16_t FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(int16_t index) { m_filterIndex = index; }
    QWidget* hWndOwner() const { return m_owner; }
    void sethWndOwner(QWidget* owner) { m_owner = owner; }
    QString InitDir() const { return m_initDir; }
    void setInitDir(const QString& folder) { m_initDir = folder; }
    QString Path() const;
    QString DialogTitle() const { return m_title; }
    void setDialogTitle(const QString& title) { m_title = title; }
    bool DialogCanceled() const { return m_canceled; }
    QString Folder() const { return m_folder; }

Q_SIGNALS:
    // A Show operation ended without a result.
    void CancelDialog();

private:
    bool show(filedialog::Kind kind, bool splitPreset);
    bool cancelled();
    QWidget* ownerWindow() const;

    QFont m_font;
    QString m_fileName;       // the preset name, or the single file chosen
    QStringList m_chosen;     // the files of the last choice, in the dialog's order
    int32_t m_flags = 0;
    QString m_filter = QStringLiteral("*.*");
    int16_t m_filterIndex = 0;
    QPointer<QWidget> m_owner;
    QString m_initDir;
    QString m_title;
    QString m_folder;
    bool m_canceled = false;
};

// A cell button's choice through the program-wide control: an existing file
// starting at `start` (a folder, or a file in it), or a folder; nullopt when
// the user cancels.
std::optional<QString> chooseForCell(QWidget* over, const QString& start, bool folder);

}  // namespace qel
