/*
 * Supplies the standard dialogs of the cell buttons and turns cell texts into files and addresses.
 * openTargetOf only sorts a text into nothing, a document, an address or a refusal; it looks at
 * the disk but opens nothing, and leaves asking the user and opening to its caller through
 * CellDialogs. fullFileName and storedFileName convert between the name a cell keeps and the full
 * path, and openTargetOf finds documents through the former.
 */
#include "client/grid/gridbutton.h"

#include "shared/memoeditor.h"
#include "client/grid/qelgrid.h"

#include "shared/datetyping.h"
#include "shared/filedialogcontrol.h"
#include "shared/qttexts.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace qel::grid {

namespace {

constexpr int CannotOpenText = 589;   // Cannot open the document "%1"

// Kinds of files that start programs: never opened from a cell.
bool isProgram(const QFileInfo& info)
{
    static const QStringList programs = {
        QStringLiteral("exe"), QStringLiteral("com"),  QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("scr"),  QStringLiteral("pif"), QStringLiteral("vbs"),
        QStringLiteral("js"),  QStringLiteral("jse"),  QStringLiteral("wsf"), QStringLiteral("ps1"),
        QStringLiteral("sh"),  QStringLiteral("bash"), QStringLiteral("py"),  QStringLiteral("pl"),
        QStringLiteral("jar"), QStringLiteral("desktop"), QStringLiteral("appimage"), QStringLiteral("app"),
        QStringLiteral("lnk"), QStringLiteral("url"),  QStringLiteral("reg"), QStringLiteral("hta"),
    };
    // A file the system holds to be executable counts whatever its suffix. The isFile test is
    // needed because folders can carry the execute permission too.
    if (info.isFile() && info.isExecutable())
        return true;
    // The list is in lower case without dots, and new entries must be too. Only the last suffix
    // counts: "offer.pdf.EXE" is looked up as "exe".
    return programs.contains(info.suffix().toLower());
}

const QRegularExpression& schemePattern()
{
    // A scheme of two or more letters (one letter is a drive).
    static const QRegularExpression re(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    // Group 1 is the scheme without its colon; openTargetOf reads it from there.
    return re;
}

class StandardDialogs : public CellDialogs {
public:
    std::optional<Variant> pickDate(QWidget* over, const Variant& current) override
    {
        QDialog dialog(over);
        auto* box = new QVBoxLayout(&dialog);
        auto* calendar = new QCalendarWidget(&dialog);
        calendar->setLocale(QtTexts::locale());
        // A value of another kind, such as null, leaves the calendar on today, its own default.
        if (current.kind() == Variant::Kind::Date)
            calendar->setSelectedDate(dateTimeFromDate(current.toDate()).date());
        box->addWidget(calendar);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        // A double click or Enter on a day accepts it without the OK button.
        QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
        box->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // QDateTime turns the invalid QTime() into midnight, so the value carries no time of day.
        return Variant::fromDateTime(QDateTime(calendar->selectedDate(), QTime()));
    }
    std::optional<QString> editText(QWidget* over, const QString& caption, const QString& text, bool readOnly,
                                    bool fixedPitch) override
    {
        // The program's memo editor, over the grid's current cell.
        MemoEditor editor(over);
        editor.setWindowTitle(caption);
        editor.setText(text);
        editor.setFixedFont(fixedPitch);
        editor.setLocked(readOnly);
        // Only a grid has a current cell to lie over; with another widget the editor keeps its own
        // place. The cell's corner is in viewport coordinates and has to be mapped to the screen.
        if (const auto* grid = qobject_cast<const QELGrid*>(over); grid && grid->GridCtrl()) {
            const QTableView* view = grid->GridCtrl();
            const QRect cell = view->visualRect(view->currentIndex());
            if (cell.isValid())
                editor.placeOver(QRect(view->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
        }
        editor.exec();
        // A text that was only viewed comes back as nullopt like a cancel, so the caller has
        // nothing to write.
        if (editor.Canceled() || readOnly)
            return std::nullopt;
        return editor.Text();
    }
    std::optional<QString> pickFile(QWidget* over, const QString& startFolder, const QString& fileName) override
    {
        // A known file name is the better starting point; the folder serves only when there is
        // none.
        return chooseForCell(over, fileName.isEmpty() ? startFolder : fileName, false);
    }
    std::optional<QString> pickFolder(QWidget* over, const QString& startFolder) override
    {
        return chooseForCell(over, startFolder, true);
    }
    bool confirmOpen(QWidget* over, const QString& path) override
    {
        return QMessageBox::question(over, QString(), QDir::toNativeSeparators(path)) == QMessageBox::Yes;
    }
    bool openWithDesktop(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    void refuse(QWidget* over, const QString& reason) override { QMessageBox::warning(over, QString(), reason); }
};

}  // namespace

CellDialogs& standardCellDialogs()
{
    // One instance, made at the first call and kept until the program ends; callers get a
    // reference and do not own it.
    static StandardDialogs dialogs;
    return dialogs;
}

// A refusal keeps kind at None, just as an empty text does, so callers have to look at refused
// before kind.
OpenTarget openTargetOf(const QString& text, const QString& documentsFolder)
{
    OpenTarget t;
    QString s = text.trimmed();
    if (s.isEmpty())
        return t;
    static const QRegularExpression mail(QStringLiteral("^[^\\s@:/]+@[^\\s@/]+\\.[^\\s@/]+$"));
    static const QRegularExpression host(QStringLiteral("^[^\\s:/\\\\]+\\.[A-Za-z]{2,}([/?#].*)?$"));
    // A document of that name comes first: "offer.pdf" is a file before it is a host.
    const bool schemed = schemePattern().match(s).hasMatch();
    const QFileInfo existing(fullFileName(s, documentsFolder));
    if (!schemed && existing.exists()) {
        // An existing folder or program ends here and is not tried as a host name further down.
        if (isProgram(existing) || !existing.isFile()) {
            t.refusal = UIStrings::GetUIString(CannotOpenText).arg(text.trimmed());
            t.refused = true;
            return t;
        }
        t.kind = OpenTarget::Document;
        t.path = existing.absoluteFilePath();
        t.url = QUrl::fromLocalFile(t.path);
        return t;
    }
    if (!s.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive) && mail.match(s).hasMatch())
        s = QStringLiteral("mailto:") + s;
    else if (!schemePattern().match(s).hasMatch() && host.match(s).hasMatch())
        s = QStringLiteral("http://") + s;
    if (const auto m = schemePattern().match(s); m.hasMatch()) {
        const QString scheme = m.captured(1).toLower();
        // The scheme was put in lower case, so "HTTP:" passes as well; "file:" is refused.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
            t.refusal = UIStrings::GetUIString(CannotOpenText).arg(text.trimmed());
            t.refused = true;
            return t;
        }
        t.url = QUrl(s, QUrl::StrictMode);
        if (!t.url.isValid() || (scheme != QLatin1String("mailto") && t.url.host().isEmpty())) {
            t.refusal = UIStrings::GetUIString(CannotOpenText).arg(text.trimmed());
            t.refused = true;
            // A refused target carries no address that could still be opened.
            t.url = QUrl();
            return t;
        }
        t.kind = OpenTarget::Address;
        return t;
    }
    // Neither an address nor an existing document.
    t.refusal = UIStrings::GetUIString(CannotOpenText).arg(text.trimmed());
            t.refused = true;
    return t;
}

QString fullFileName(const QString& stored, const QString& documentsFolder)
{
    // Joined to the documents folder, an empty name would become the folder itself.
    if (stored.isEmpty())
        return stored;
    QString s = QDir::fromNativeSeparators(stored);
    if (QDir::isAbsolutePath(s) || documentsFolder.isEmpty())
        return QDir::cleanPath(s);
    // "in/./a.pdf" with the folder "/docs" gives "/docs/in/a.pdf".
    return QDir::cleanPath(QDir(documentsFolder).filePath(s));
}

QString storedFileName(const QString& chosen, const QString& documentsFolder)
{
    if (documentsFolder.isEmpty())
        return chosen;
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(chosen));
    // The closing slash makes the match end at a folder name: with "/docs", "/docs/in/a.pdf" is
    // stored as "in/a.pdf", while "/docs2/a.pdf" keeps its full name.
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(documentsFolder)) + QLatin1Char('/');
    if (file.startsWith(folder, Qt::CaseInsensitive))
        return file.mid(folder.size());
    return file;
}

}  // namespace qel::grid
