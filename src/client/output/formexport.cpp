/*
 * Writes chosen forms of a list to files, one file per form. A run gathers the bookmarks first,
 * then moves the list's own cursor to each mark, takes the ID found there, reads that form anew,
 * settles the path and writes the text. What carries over from one form to the next is kept in the
 * run object: the folder answered last, whether to go on without asking, and whether to stop. A
 * form that is skipped or cannot be written does not hold up those after it; a cancelled dialog
 * ends the run.
 */
#include "client/output/formexport.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/formfile.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"
#include "shared/saveasdialog.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QSaveFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace qel::output::formexport {

namespace {

const QString kForms = QStringLiteral("QELForms");
const QLatin1String kSuffix(".qfm");

int32_t ask(const QString& prompt, int32_t style)
{
    if (ui().msgBox)
        return ui().msgBox(prompt, style);
    return docMsgBox(prompt, style);
}

// A column the row does not have reads as an empty text, so callers need not tell a missing column
// from an empty one.
QString textOf(const ds::CachePtr& row, const QString& column)
{
    return row->fieldIndex(column) >= 0 ? row->Field(column).toText() : QString();
}

// The form indexes of every form the user may read, by ID.
QHash<int32_t, QString> formIndexes(QELDataGlobals& session)
{
    // A failed or empty read gives an empty map; a reference looked up in it then counts as
    // unknown.
    QHash<int32_t, QString> indexes;
    const ds::CachePtr rows = session.GetIQELObject(kForms, QString(), QString(), QStringLiteral("ID,QELIndex"));
    if (!rows || rows->RecordCount() == 0)
        return indexes;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
        indexes.insert(rows->Field(QStringLiteral("ID")).toLongOr(0), rows->Field(QStringLiteral("QELIndex")).toText());
    return indexes;
}

// A typed path: a relative one lies in the folder offered.
QString absolutePath(const QString& typed, const QString& folder)
{
    // With folder D:/forms, the typed text sub/a.qfm becomes D:/forms/sub/a.qfm. An absolute path
    // stays where it points and only loses its "." and ".." parts.
    const QString path = QDir::fromNativeSeparators(typed.trimmed());
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir(folder).absoluteFilePath(path);
}

// The state of one export: all() fills it and loops, one() handles the form the list stands on,
// and askPath() sets the folder and flags for the forms that follow.
class Run {
public:
    explicit Run(QELDocObject& doc) : m_doc(doc) {}

    void all();

private:
    void one();
    // The path the user answers for the form; nullopt when this form is not
    // written (skipped, or the run cancelled).
    std::optional<QString> askPath(const QString& caption, const QString& fileName);
    bool write(const QString& path, const QString& text);

    QELDocObject& m_doc;
    DataGlobalsPtr m_session;
    QHash<int32_t, QString> m_indexes;
    formfile::Style m_style = formfile::Style::LineList;
    int m_count = 0;
    // Set by OK All: later forms take the proposed file name in m_folder without a dialog.
    bool m_all = false;
    // Set when the dialog is cancelled; all() then leaves its loop.
    bool m_cancel = false;
    QString m_folder;
};

void Run::all()
{
    const SDObjectPtr data = m_doc.DataOB();
    const ds::CachePtr cache = data ? data->Data() : nullptr;
    m_session = m_doc.GData();
    if (!cache || !m_session)
        return;
    // A copy, so a change of the document's selection while dialogs are open does not reach the
    // loop.
    std::vector<Variant> marks;
    if (m_doc.prnSelBookmarks && !m_doc.prnSelBookmarks->empty())
        marks = *m_doc.prnSelBookmarks;
    else if (!m_doc.prnBookmark.isNull() && !m_doc.prnBookmark.isEmpty())
        marks.push_back(m_doc.prnBookmark);
    if (marks.empty())
        return;
    m_count = int(marks.size());
    m_indexes = formIndexes(*m_session);
    m_style = styleOf(m_doc);
    m_folder = defaultFolder(m_doc);
    // The loop moves the cursor the list itself uses, so its place is noted here and restored
    // after a cancel too.
    const Variant back = cache->Bookmark();
    for (const Variant& mark : marks) {
        // Must come before one(), which reads the form's ID from wherever the cursor stands.
        cache->setBookmark(mark);
        one();
        if (m_cancel)
            break;
    }
    if (!back.isNull() && !back.isEmpty())
        cache->setBookmark(back);
    if (!m_cancel)
        ask(UIStrings::GetUIString(textid::ExportFinished), msgstyle::Information);
}

void Run::one()
{
    const ds::CachePtr cache = m_doc.DataOB()->Data();
    const int32_t id = cache->Field(QStringLiteral("ID")).toLongOr(0);
    const ds::CachePtr row = m_session->GetIQELObject(kForms, QString(), QStringLiteral("ID=") + QString::number(id));
    // A form that is gone or not readable is passed over without a message.
    if (!row || row->RecordCount() < 1)
        return;
    row->MoveFirst();
    const QString caption = textOf(row, QStringLiteral("Name"));
    const QString dxCode = textOf(row, QStringLiteral("DXCode"));
    const QString formIndex = textOf(row, QStringLiteral("QELIndex"));
    // An import finds the form by its form index, else by its DXCode.
    if (dxCode.trimmed().isEmpty() && formIndex.trimmed().isEmpty()) {
        ask(UIStrings::GetUIString(textid::NoDXCode, {Variant(caption)}), msgstyle::Exclamation);
        return;
    }
    // With both present the name carries the form index, the key an import tries first; the DXCode
    // steps in when the index is blank.
    const QString fileName = formfile::fileNameFor(caption, formIndex.trimmed().isEmpty() ? dxCode : formIndex,
                                                   textOf(row, QStringLiteral("QelID")));
    const std::optional<QString> path = askPath(caption, fileName);
    if (!path)
        return;
    // The callbacks below refer to locals of this call and must not outlive it. Their nullopt
    // means an unknown column or form, which is different from a value that is empty.
    formfile::FormRow source;
    source.field = [&](const QString& column) -> std::optional<Variant> {
        if (row->fieldIndex(column) < 0)
            return std::nullopt;
        return row->Field(column);
    };
    source.indexOfForm = [&](int32_t formId) -> std::optional<QString> {
        const auto it = m_indexes.constFind(formId);
        if (it == m_indexes.constEnd())
            return std::nullopt;
        return *it;
    };
    QString text;
    // The whole text is built before any file is touched, so a value that fails here leaves an
    // existing file as it was.
    try {
        text = formfile::formFileText(source, m_style);
    } catch (const Error& e) {
        // A value the text cannot carry: this form is not written.
        ask(UIStrings::GetUIString(textid::ErrorSaving) + QStringLiteral("\r\n") + caption + QStringLiteral(": ") +
                e.description(),
            msgstyle::Exclamation);
        return;
    }
    write(*path, text);
}

std::optional<QString> Run::askPath(const QString& caption, const QString& fileName)
{
    if (m_all)
        return QDir(m_folder).filePath(fileName);
    SaveAsDialog dialog(saveas::Mode::ExportForms, QApplication::activeWindow());
    dialog.oldLabel()->setText(UIStrings::GetUIString(textid::Form) + QLatin1Char(':'));
    dialog.newLabel()->setText(UIStrings::GetUIString(textid::ExportTo) + QLatin1Char(':'));
    dialog.setNameToSave(caption);
    dialog.newName()->setText(QDir::toNativeSeparators(QDir(m_folder).filePath(fileName)));
    dialog.setCmdBrowseVisible(true);
    dialog.setExportDocNr(m_count);
    dialog.setSkipButtonEnabled(true);
    if (ui().show)
        ui().show(dialog);
    else
        dialog.exec();
    // A dialog closed without a result counts as Cancel.
    if (!dialog.Result() || dialog.PressWhatButton() == saveas::Pressed::Cancel) {
        m_cancel = true;
        return std::nullopt;
    }
    if (dialog.PressWhatButton() == saveas::Pressed::Skip)
        return std::nullopt;
    const QString path = withSuffix(absolutePath(dialog.ExportReportPath(), m_folder));
    m_all = dialog.PressWhatButton() == saveas::Pressed::OkAll;
    // Taken from the path answered, not from the folder offered, so after OK All the remaining
    // forms follow the user into a newly typed folder.
    m_folder = QFileInfo(path).absolutePath();
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ExportOneForm"));
    p.setErrorAction(action::Quiet);
    // Saved before the file is written: the folder is remembered even if the write then fails or
    // the user declines to overwrite.
    p.run([&] { m_doc.WriteUserOption(QString::fromLatin1(kFolderOption), QString(), Variant(m_folder)); });
    return path;
}

bool Run::write(const QString& path, const QString& text)
{
    const QFileInfo target(path);
    // mkpath() also succeeds for a folder that already exists.
    if (!QDir().mkpath(target.absolutePath())) {
        ask(UIStrings::GetUIString(textid::ErrorSaving) + QStringLiteral("\r\n") + QDir::toNativeSeparators(path),
            msgstyle::Exclamation);
        return false;
    }
    // Asked after OK All too, which silences only the path dialog.
    if (target.exists()
        && ask(UIStrings::GetUIString(textid::Overwrite, {Variant(QLatin1Char('"') + QDir::toNativeSeparators(path) +
                                                                  QLatin1Char('"'))}),
               msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return false;
    // QSaveFile replaces the target only in commit(); if opening, writing or committing fails, the
    // earlier file remains.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        ask(UIStrings::GetUIString(textid::ErrorSaving) + QStringLiteral("\r\n") + QDir::toNativeSeparators(path) +
                QStringLiteral("\r\n") + file.errorString(),
            msgstyle::Exclamation);
        return false;
    }
    return true;
}

}  // namespace

Ui& ui()
{
    // One set of hooks for the whole program: a replacement stays in force for later runs until it
    // is reset.
    static Ui hooks;
    return hooks;
}

QString withSuffix(const QString& path)
{
    // "a.QFM" stays as it is, while "a.txt" becomes "a.txt.qfm".
    return path.endsWith(kSuffix, Qt::CaseInsensitive) ? path : path + kSuffix;
}

QString defaultFolder(QELDocObject& doc)
{
    QString folder;
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ExportForm"));
    p.setErrorAction(action::Quiet);
    p.run([&] { folder = doc.ReadUserOption(QString::fromLatin1(kFolderOption), QString()).trimmed(); });
    return folder.isEmpty() ? UIGlobal::GetMyDocumentsFolder() : folder;
}

formfile::Style styleOf(QELDocObject& doc)
{
    QString option;
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ExportForm"));
    p.setErrorAction(action::Quiet);
    p.run([&] { option = doc.ReadUserOption(kForms, QStringLiteral("ExportOldForms")).trimmed(); });
    // Any other text, an empty one included, selects the line list.
    const bool old = option == QLatin1String("1") || option == QLatin1String("-1") ||
                     option.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return old ? formfile::Style::Array : formfile::Style::LineList;
}

void exportForms(QELDocObject& doc)
{
    Run(doc).all();
}

}  // namespace qel::output::formexport
