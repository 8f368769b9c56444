/*
 * Takes a form import from the file dialog to the database write. A run object asks for the files,
 * then handles them one after another: read, stage, compare with the stored row, preview, write.
 * The per-file step returns only whether to go on, while successes and failures are kept in two
 * counters that choose the closing message. Dialogs and message boxes go through the replaceable
 * hooks where these are set, and through the real windows otherwise.
 */
#include "client/output/formimportrun.h"

#include "client/output/formimportprogress.h"

#include "client/data/dataglobals.h"
#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docobject.h"
#include "client/document/formfile.h"
#include "client/shell/forms/formsave.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/closekey.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace qel::output::formimport {

namespace {

using saveas::Pressed;

// Messages of the run, including those raised while writing a form, pass through here, so a single
// hook catches them.
int32_t ask(const QString& prompt, int32_t style)
{
    if (importUi().msgBox)
        return importUi().msgBox(prompt, style);
    return docMsgBox(prompt, style);
}

// "Form name 'x' does not contain ..." as the import says it of a name.
QString badName(const QString& name, int what)
{
    return UIStrings::GetUIString(textid::FormName) + u' ' + text::SQLQuote(name) + u' ' +
           UIStrings::GetUIString(what) + u'.';
}

QString optionFolder(QELDocObject& doc)
{
    QString folder;
    Proc p(Proc::Module, QStringLiteral("QELDocObject.ImportForm"));
    p.setErrorAction(action::Quiet);
    p.run([&] { folder = doc.ReadUserOption(QString::fromLatin1(kImportFolderOption), QString()).trimmed(); });
    // An option that is unset or only blanks falls back to the documents folder.
    return folder.isEmpty() ? UIGlobal::GetMyDocumentsFolder() : folder;
}

// Gives the stored values of just the columns the file writes, plus Name. The map stays empty for
// a new form, and also when the target ID does not yield exactly one row; previewText then lists
// each staged column as changed.
std::map<QString, Variant> currentValues(QELDataGlobals& session, const StagedForm& staged)
{
    std::map<QString, Variant> values;
    if (!staged.targetId)
        return values;
    const ds::CachePtr row = session.GetIQELObject(QStringLiteral("QELForms"), QString(),
                                                   QStringLiteral("ID=") + QString::number(*staged.targetId));
    if (!row || row->RecordCount() != 1)
        return values;
    row->MoveFirst();
    // Name is read even when the file does not write it, because the preview's heading names the
    // form being replaced.
    values[QStringLiteral("Name")] = row->Field(QStringLiteral("Name"));
    for (const auto& [column, value] : staged.values)
        values[column] = row->Field(column);
    return values;
}

class ImportRun {
public:
    explicit ImportRun(QELDocObject& doc) : m_doc(doc) {}
    void run();

private:
    // One file; false when the run is cancelled.
    bool one(const QString& path, const QString& caption);

    QELDocObject& m_doc;
    DataGlobalsPtr m_session;
    // Turned on by OK All in the file dialog or in a preview, and never turned off again within
    // the run.
    bool m_all = false;
    bool m_several = false;
    Encoding m_encoding = Encoding::Automatic;
    // Made for the first file that could be read and then reused, so its cancel flag covers the
    // whole run.
    std::unique_ptr<FormImportProgress> m_progress;
    int m_imported = 0;
    // Counts missing and unreadable files, failed staging and refused writes. Files skipped in the
    // preview, or passed over for their name, are in neither counter.
    int m_notImported = 0;
};

void ImportRun::run()
{
    m_session = m_doc.GData();
    if (!m_session)
        return;
    const QString folder = optionFolder(m_doc);
    SaveAsDialog dialog(saveas::Mode::ImportForms, QApplication::activeWindow());
    dialog.oldLabel()->setText(UIStrings::GetUIString(textid::Form) + u':');
    dialog.newLabel()->setText(UIStrings::GetUIString(textid::NameInQel) + u':');
    dialog.oldName()->setEnabled(true);
    // The current form's file name in the folder, as an export would name it.
    const SDObjectPtr data = m_doc.DataOB();
    const ds::CachePtr list = data ? data->Data() : nullptr;
    QString proposed;
    if (list && !list->isEOF() && list->RecordCount() > 0) {
        // A blank QELIndex is replaced by DXCode as the index part of the proposed name.
        const QString index = list->Field(QStringLiteral("QELIndex")).toText().trimmed();
        proposed = formfile::fileNameFor(list->Field(QStringLiteral("Name")).toText(),
                                         index.isEmpty() ? list->Field(QStringLiteral("DXCode")).toText() : index,
                                         list->Field(QStringLiteral("QelID")).toText());
    }
    // Without a current row the proposed name is empty and the path is the folder alone.
    dialog.setNameToSave(QDir::toNativeSeparators(QDir(folder).filePath(proposed)));
    dialog.setCmdBrowseVisible(true);
    dialog.checkBox()->setText(UIStrings::GetUIString(textid::Western));
    dialog.checkBox()->show();
    if (importUi().choose)
        importUi().choose(dialog);
    else
        dialog.exec();
    if (!dialog.Result())
        return;
    m_several = dialog.MultipleSelect();
    m_all = dialog.PressWhatButton() == Pressed::OkAll;
    m_encoding = dialog.checkBox()->isChecked() ? Encoding::Windows1252 : Encoding::Automatic;
    // For a single file the folder comes from the path in oldName, which the user may have edited,
    // while NameToSave supplies the name that is checked for its caption.
    const QString chosenFolder =
        m_several ? dialog.chosenFolder() : QFileInfo(QDir::fromNativeSeparators(dialog.oldName()->text())).absolutePath();
    {
        Proc p(Proc::Module, QStringLiteral("QELDocObject.ImportForm"));
        p.setErrorAction(action::Quiet);
        p.run([&] { m_doc.WriteUserOption(QString::fromLatin1(kImportFolderOption), QString(), Variant(chosenFolder)); });
    }
    // The list's position is taken before the first file is handled and put back at the end, also
    // when a series is broken off.
    const Variant back = list ? list->Bookmark() : Variant();
    if (!m_several) {
        const QString name = dialog.NameToSave();
        // The caption is the text before the first tilde, and both sides must be non-empty.
        // "Vitals~12~F.qfm" has its tilde at 6 and gives "Vitals"; a name with no tilde (-1), a
        // leading one (0) or only a trailing one is refused.
        const qsizetype tilde = name.indexOf(u'~');
        if (tilde <= 0 || tilde == name.size() - 1) {
            ask(badName(name, textid::NoIndex), msgstyle::Exclamation);
            return;
        }
        // A true result also covers files that failed and were already reported, so the counter
        // decides whether the closing message appears.
        if (one(QDir::fromNativeSeparators(dialog.oldName()->text()), name.left(tilde)) && m_imported > 0)
            ask(UIStrings::GetUIString(textid::Finished), msgstyle::Information);
    } else {
        for (const QString& file : dialog.FileNamesCollection()) {
            const qsizetype tilde = file.indexOf(u'~');
            if (!one(QDir(chosenFolder).filePath(file), tilde > 0 ? file.left(tilde) : file))
                break;
        }
        ask(m_notImported > 0
                ? UIStrings::GetUIString(textid::Counted, {Variant(m_imported), Variant(m_notImported)})
                : UIStrings::GetUIString(textid::Finished),
            msgstyle::Information);
    }
    if (list && !back.isNull() && !back.isEmpty())
        list->setBookmark(back);
}

// Returns false only when the user cancels, in the progress window or in the preview. Failures are
// reported, counted and answered with true, so one bad file does not end a series.
bool ImportRun::one(const QString& path, const QString& caption)
{
    const QString fileName = QFileInfo(path).fileName();
    const formfile::NameParts parts = formfile::analyseFileName(fileName);
    if (parts.formIndex.isEmpty() || parts.objectType.isEmpty()) {
        // Several files: one without the parts in its name is passed over.
        if (!m_several)
            ask(badName(fileName, parts.formIndex.isEmpty() ? textid::NoIndex : textid::NoType), msgstyle::Exclamation);
        return true;
    }
    if (!QFileInfo::exists(path)) {
        ask(UIStrings::GetUIString(textid::File) + u' ' + text::SQLQuote(path) + u' ' +
                UIStrings::GetUIString(textid::NotThere) + u'.',
            msgstyle::Exclamation);
        ++m_notImported;
        return true;
    }
    QString message;
    // Stays empty whether reading or staging fails; both put their reason in message, so one
    // branch below reports either.
    std::optional<StagedForm> staged;
    if (const std::optional<QString> text = readFormFile(path, m_encoding, &message)) {
        Run run;
        run.caption = caption;
        run.objectType = parts.objectType;
        if (!m_progress)
            m_progress = std::make_unique<FormImportProgress>(QApplication::activeWindow());
        m_progress->start(fileName);
        run.cancelled = [this] { return m_progress->poll(); };
        staged = stageFormFile(*m_session, *text, run, &message);
        m_progress->hide();
        // Tested before the staged result: a cancelled run comes back empty with a message of its
        // own, and would otherwise be shown and counted as a failed file.
        if (m_progress->cancelled())
            return false;
    }
    if (!staged) {
        ask(fileName + QStringLiteral("\r\n") + message, msgstyle::Exclamation);
        ++m_notImported;
        return true;
    }
    // With m_all set, the stored row is not even read, since it serves only the preview.
    if (!m_all) {
        FormImportPreview preview(previewText(fileName, *staged, currentValues(*m_session, *staged)), m_several,
                                  QApplication::activeWindow());
        if (importUi().preview)
            importUi().preview(preview);
        else
            preview.exec();
        switch (preview.pressed()) {
        case Pressed::Skip:
            return true;
        case Pressed::OkAll:
            m_all = true;
            break;
        case Pressed::Ok:
            break;
        // Cancel lands here, and so does a preview closed without a button, whose answer is still
        // None.
        default:
            return false;
        }
    }
    formsave::Host host;
    host.msgBox = [](const QString& prompt, int32_t style, const QString&) { return ask(prompt, style); };
    // The reason for a refused write has been shown through the host by now, so only the count is
    // left to do.
    if (writeStagedForm(*m_session, *staged, host))
        ++m_imported;
    else
        ++m_notImported;
    return true;
}

}  // namespace

// Builds text only and touches no database, so the caller must pass the stored values. Changed
// columns are listed only for a replaced form; the later lines apply to new forms too.
PreviewText previewText(const QString& fileName, const StagedForm& staged, const std::map<QString, Variant>& current)
{
    PreviewText out;
    if (!staged.targetId) {
        out.head = UIStrings::GetUIString(textid::NewForm, {Variant(fileName)});
    } else {
        const auto name = current.find(QStringLiteral("Name"));
        out.head = UIStrings::GetUIString(
            textid::Replaces, {Variant(fileName), Variant(name == current.end() ? QString() : name->second.toText())});
        QStringList changed;
        // Values are compared as text, so a different type with the same text is no change. Null
        // against empty text does count as a change, except in memo columns, where the two are
        // equal.
        for (const auto& [column, value] : staged.values) {
            const auto was = current.find(column);
            if (was == current.end())
                changed << column;
            else if (isMemoColumn(column) && was->second.toText().isEmpty() && value.toText().isEmpty())
                continue;
            else if (was->second.isNull() != value.isNull() || was->second.toText() != value.toText())
                changed << column;
        }
        out.lines << (changed.isEmpty() ? UIStrings::GetUIString(textid::Unchanged)
                                        : UIStrings::GetUIString(textid::Changed, {Variant(changed.join(QStringLiteral(", ")))}));
    }
    if (!staged.unknownIndexes.isEmpty())
        out.lines << UIStrings::GetUIString(textid::Unknown, {Variant(staged.unknownIndexes.join(QStringLiteral(", ")))});
    if (!staged.dropped.isEmpty())
        out.lines << UIStrings::GetUIString(textid::Dropped, {Variant(staged.dropped.join(QStringLiteral(", ")))});
    if (staged.hasScript)
        out.lines << UIStrings::GetUIString(textid::Script);
    return out;
}

FormImportPreview::FormImportPreview(const PreviewText& text, bool series, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormImportPreview"));
    setWindowTitle(UIStrings::GetUIString(textid::Title));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_head = new QLabel(text.head, this);
    m_head->setWordWrap(true);
    layout->addWidget(m_head);
    m_lines = new QListWidget(this);
    for (const QString& line : text.lines)
        m_lines->addItem(line);
    m_lines->setVisible(!text.lines.isEmpty());
    m_lines->setWordWrap(true);
    m_lines->setTextElideMode(Qt::ElideNone);
    int width = fontMetrics().averageCharWidth() * 60;
    for (const QString& line : text.lines)
        width = std::max(width, std::min(fontMetrics().horizontalAdvance(line) + 40, 1100));
    m_lines->setMinimumWidth(width);
    // Leaves room for each line to wrap once, plus one spare row: three lines at a font height of
    // 16 give 7 * 16 = 112 pixels.
    m_lines->setMinimumHeight(fontMetrics().height() * (int(text.lines.size()) * 2 + 1));
    layout->addWidget(m_lines, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The click handler copies which, because the constructor's locals are gone when it runs. The
    // answer is stored before the dialog closes, ready for the caller after exec. The value also
    // indexes m_buttons, so it must stay below that array's size of five.
    const auto add = [&](Pressed which, int textId) {
        auto* b = new QPushButton(UIStrings::GetUIString(int16_t(textId)), this);
        connect(b, &QPushButton::clicked, this, [this, which] {
            m_pressed = which;
            if (which == Pressed::Cancel)
                reject();
            else
                accept();
        });
        row->addWidget(b);
        m_buttons[int(which)] = b;
    };
    add(Pressed::Ok, saveas::textid::Ok);
    add(Pressed::OkAll, saveas::textid::OkAll);
    add(Pressed::Skip, saveas::textid::Skip);
    add(Pressed::Cancel, saveas::textid::Cancel);
    // OK All and Skip only in a series of files.
    m_buttons[int(Pressed::OkAll)]->setVisible(series);
    m_buttons[int(Pressed::Skip)]->setVisible(series);
    // Enter confirms this one file, not the rest of the series.
    m_buttons[int(Pressed::Ok)]->setDefault(true);
    layout->addLayout(row);
    installCloseKey(this);
}

// Gives null for an answer that has no button. OK All and Skip are returned even when hidden
// outside a series.
QPushButton* FormImportPreview::button(saveas::Pressed which) const
{
    return m_buttons[int(which)];
}

// One instance for the whole program, handed out by reference: a hook set here stays in force
// until it is replaced.
ImportUi& importUi()
{
    static ImportUi ui;
    return ui;
}

// Each call uses a fresh ImportRun, so the counters, the OK All choice and a cancel do not carry
// over to the next import.
void importForms(QELDocObject& doc)
{
    ImportRun(doc).run();
}

}  // namespace qel::output::formimport
