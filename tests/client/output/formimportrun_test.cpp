// The import run of form definitions, on both database kinds: one file or
// several chosen in the save-as dialog, the preview of each (OK, OK All,
// Skip, Cancel), the rows written, the names refused, the summary; the
// preview's lines as a table and its look in every language.
#include "output_fixture.h"

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "client/document/formfile.h"
#include "client/output/formimportprogress.h"
#include "client/output/formimportrun.h"
#include "client/output/outputinstall.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"
#include "support/qstring_print.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <functional>

using namespace qel;
using saveas::Pressed;
namespace fi = qel::output::formimport;

namespace {

// The tests call CommonImport on a real document and put their own functions in place of the
// windows it would open: the save-as dialog, the file chooser, the previews and the message box.
// What the run shows is collected in m_previews and m_messages, and what the user would press is
// taken from m_answers. The outcome is then read from the table, so a test checks both what was
// said and what was written.
class FormImportRunTest : public outputtest::FormFilesTest {
protected:
    void SetUp() override
    {
        FormFilesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        exec(m_admin, QStringLiteral("INSERT INTO QELForms (Name, QELIndex, DXCode, QelID, Type, Width) "
                                     "VALUES ('Invoices', 'XINV', 'DXINV', 'SDInvoice', 2, 9000)"));
        m_invoice = rawValue(m_db, QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'XINV'")).toInt();
        // CommonImport is called on this document, so it needs its server and its list of form
        // definitions before a test starts.
        m_doc = QELDocObject::create();
        m_doc->setServerID(m_server);
        SDObjectPtr list = SDObject::create();
        list->Init(QStringLiteral("QELForms"), m_admin->Server(), 1);
        list->Load(QStringLiteral("ID"), QString(), true);
        m_doc->setDataOB(list);
        // The functions behind importUi() are shared by the whole program and outlast the test.
        // They hold a pointer to this fixture, so TearDown must put them back.
        fi::importUi().msgBox = [this](const QString& prompt, int32_t) {
            m_messages << prompt;
            return int32_t(answer::OK);
        };
        fi::importUi().preview = [this](fi::FormImportPreview& p) {
            // Noted before the check for an answer, so a preview that was not expected still shows
            // up in the list.
            m_previews << p.head()->text();
            ASSERT_FALSE(m_answers.empty()) << "a preview more than expected";
            // Answers are used up from the front, one for each preview, in the order of the files.
            // The click goes to the real button, so the window's own handling is tested too.
            const Pressed b = m_answers.front();
            m_answers.erase(m_answers.begin());
            p.button(b)->click();
        };
        // The answer is read when the chooser is called, not now, so chooseFiles can fill m_chosen
        // later.
        filedialog::chooser() = [this](const filedialog::Request&) { return m_chosen; };
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp returned early, so each step here must also work with
        // nothing set up.
        filedialog::chooser() = filedialog::showChooser;
        fi::importUi() = fi::ImportUi{};
        // The document was given the server of the base fixture, so it is released before that
        // fixture ends.
        m_doc.reset();
        FormFilesTest::TearDown();
    }

    // A file as the export writes it for the invoice form under another index.
    QString writeFile(const QString& fileName, const QString& index, int width = 9000, const QString& comments = QString(),
                      const char* encoding = nullptr)
    {
        formfile::FormRow row;
        row.field = [&](const QString& c) -> std::optional<Variant> {
            // One text serves as both keys, so a second file with the same index is meant for the
            // same form.
            if (c == QLatin1String("QELIndex") || c == QLatin1String("DXCode"))
                return Variant(index);
            if (c == QLatin1String("Width"))
                return Variant(width);
            if (c == QLatin1String("Type"))
                return Variant(2);
            // Without comments the column is left to the null at the end, as if the form had none.
            if (c == QLatin1String("Comments") && !comments.isEmpty())
                return Variant(comments);
            // The numbers a form always has.
            for (const char* number : {"HelpID", "sys_flags", "xLeft", "xTop", "Height"})
                if (c == QLatin1String(number))
                    return Variant(0);
            // Null and not "no such column": the exporter is told that each column exists but that
            // most have no value.
            return Variant::null();
        };
        // These forms refer to no others, so there is nothing to look up.
        row.indexOfForm = [](int32_t) { return std::nullopt; };
        const QString path = m_dir.filePath(fileName);
        QFile f(path);
        // EXPECT and not ASSERT, since ASSERT can only be used in functions that return nothing
        // and this one returns the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        const QString text = formfile::formFileText(row, formfile::Style::LineList);
        // Without an encoding the file is written as UTF-8; a named one lets a test write the
        // bytes an older program would have left.
        if (encoding) {
            QStringEncoder encoder(encoding);
            EXPECT_TRUE(encoder.isValid()) << encoding;
            f.write(encoder.encode(text));
        } else {
            f.write(text.toUtf8());
        }
        // The file is closed when f goes out of scope here, so the path can be handed on at once.
        // Writing the same name again replaces the content, which some tests use to change a file
        // between two runs.
        return path;
    }
    // The dialog answered: files chosen by browsing, then the button.
    void chooseFiles(const QStringList& paths, Pressed button, const QString& typedName = QString(), bool western = false)
    {
        // Must be set before the run, because browsing in the dialog takes its files from here.
        m_chosen.paths = paths;
        // Everything is captured by value, as the function is called long after chooseFiles has
        // returned. It stays in place, so a second CommonImport without a new call repeats the
        // same choice.
        fi::importUi().choose = [this, button, typedName, western](SaveAsDialog& d) {
            EXPECT_EQ(d.checkBox()->text(), UIStrings::GetUIString(fi::textid::Western));
            if (western)
                d.checkBox()->click();
            // Browsing goes through the chooser set in SetUp and brings in m_chosen. The name is
            // typed afterwards, so it is the last word on the caption; an empty typedName leaves
            // what the dialog has.
            d.browse();
            if (!typedName.isEmpty())
                d.newName()->setText(typedName);
            (button == Pressed::OkAll ? d.okAllButton() : d.okButton())->click();
        };
    }
    QString widthOf(const QString& index)
    {
        return rawValue(m_db, QStringLiteral("SELECT Width FROM QELForms WHERE QELIndex = '%1'").arg(index));
    }
    QString nameOf(const QString& index)
    {
        // Gives an empty text when there is no such form, which the tests use to show that a file
        // was not imported.
        return rawValue(m_db, QStringLiteral("SELECT Name FROM QELForms WHERE QELIndex = '%1'").arg(index));
    }

    int32_t m_invoice = 0;
    DocObjectPtr m_doc;
    filedialog::Answer m_chosen;
    // One button for each expected preview. Once it is empty, any further preview fails the test,
    // so leaving it empty is how a test demands that none appears.
    std::vector<Pressed> m_answers;
    QStringList m_previews;
    QStringList m_messages;
};

TEST_P(FormImportRunTest, OneFileUnderTheNameTyped)
{
    // The parts of the file name are separated by "~": caption, form index and object type. The
    // typed name below changes the caption but keeps the index XNEW.
    const QString path = writeFile(QStringLiteral("Sales~XNEW~SDInvoice.qfm"), QStringLiteral("XNEW"), 7000);
    chooseFiles({path}, Pressed::Ok, QStringLiteral("Typed caption~XNEW"));
    m_answers = {Pressed::Ok};
    m_doc->CommonImport();
    // The preview names the file without its folder, and under its own name, not the typed one.
    EXPECT_EQ(m_previews, QStringList{UIStrings::GetUIString(fi::textid::NewForm, {Variant("Sales~XNEW~SDInvoice.qfm")})});
    // The caption comes from the typed name up to the "~", so "Sales" from the file name is not
    // used.
    EXPECT_EQ(nameOf(QStringLiteral("XNEW")), QStringLiteral("Typed caption"));
    EXPECT_EQ(widthOf(QStringLiteral("XNEW")), QStringLiteral("7000"));
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(fi::textid::Finished)});
    // The folder is offered next time.
    EXPECT_EQ(m_doc->ReadUserOption(QString::fromLatin1(fi::kImportFolderOption), QString()), m_dir.path());

    // Again, over the form now there: the preview names it; Cancel writes nothing.
    writeFile(QStringLiteral("Sales~XNEW~SDInvoice.qfm"), QStringLiteral("XNEW"), 5000);
    // Dialog answers and path are still those of the first run, but the file now has width 5000.
    // If the old 7000 is found afterwards, Cancel has kept the new content out.
    m_previews.clear();
    m_messages.clear();
    m_answers = {Pressed::Cancel};
    m_doc->CommonImport();
    // The form is now found by its index, and the preview gives the caption it has in the table,
    // "Typed caption".
    EXPECT_EQ(m_previews, QStringList{UIStrings::GetUIString(fi::textid::Replaces,
                                                             {Variant("Sales~XNEW~SDInvoice.qfm"), Variant("Typed caption")})});
    EXPECT_EQ(widthOf(QStringLiteral("XNEW")), QStringLiteral("7000"));
    // A cancelled single file ends without a summary.
    EXPECT_TRUE(m_messages.isEmpty());

    // A name without the form index: refused, nothing runs.
    const QString plain = writeFile(QStringLiteral("Plain.qfm"), QStringLiteral("XPLAIN"));
    // The typed name does have an index, yet the file is refused: the message quotes Plain.qfm, so
    // it is the name of the file itself that must have the parts.
    chooseFiles({plain}, Pressed::Ok, QStringLiteral("Plain~XPLAIN"));
    m_previews.clear();
    m_doc->CommonImport();
    EXPECT_TRUE(m_previews.isEmpty());
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(510) + QStringLiteral(" 'Plain.qfm' ") +
                                      UIStrings::GetUIString(363) + u'.'});
    // The file is sound and would create XPLAIN if it were run, so an empty name here shows that
    // it was not.
    EXPECT_EQ(nameOf(QStringLiteral("XPLAIN")), QString());
}

TEST_P(FormImportRunTest, SeveralFilesWithSkipOkAllAndAFileThatFails)
{
    // The five files each meet a different fate: A is skipped, B accepted with OK All, NoParts
    // passed over for its name, C written without a preview and D refused for what its code does.
    const QString a = writeFile(QStringLiteral("A~XA~SDInvoice.qfm"), QStringLiteral("XA"));
    const QString b = writeFile(QStringLiteral("B~XB~SDInvoice.qfm"), QStringLiteral("XB"));
    const QString noName = writeFile(QStringLiteral("NoParts.qfm"), QStringLiteral("XN"));
    const QString c = writeFile(QStringLiteral("C~XC~SDInvoice.qfm"), QStringLiteral("XC"));
    const QString d = m_dir.filePath(QStringLiteral("D~XD~SDInvoice.qfm"));
    {
        QFile f(d);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file has a proper name and asks for an outside object, so it gets past the check of
        // the name and fails only when it is run.
        f.write("Function ExportForm() As Boolean\r\nSet o = CreateObject(\"QELServer.QELServ\")\r\nEnd Function\r\n");
    }
    // Skip the first, OK All on the second: the rest without previews; the
    // name without parts is passed over; the refused file is counted.
    chooseFiles({a, b, noName, c, d}, Pressed::Ok);
    // Two answers for five files: after OK All no further preview may ask for one.
    m_answers = {Pressed::Skip, Pressed::OkAll};
    m_doc->CommonImport();
    EXPECT_EQ(m_previews.size(), 2);
    EXPECT_EQ(nameOf(QStringLiteral("XA")), QString());
    // With several files there is no typed name, and the caption is the first part of each file
    // name.
    EXPECT_EQ(nameOf(QStringLiteral("XB")), QStringLiteral("B"));
    EXPECT_EQ(nameOf(QStringLiteral("XC")), QStringLiteral("C"));
    EXPECT_EQ(nameOf(QStringLiteral("XN")), QString());
    // The refusal of D and the summary. NoParts gets no message here, unlike a single file with
    // such a name.
    ASSERT_EQ(m_messages.size(), 2);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("D~XD~SDInvoice.qfm\r\n"))) << m_messages[0].toStdString();
    // Two written, B and C, and one refused, D. The skipped file and the one without parts are in
    // neither number.
    EXPECT_EQ(m_messages[1], UIStrings::GetUIString(fi::textid::Counted, {Variant(2), Variant(1)}));

    // OK All in the dialog itself: no previews at all.
    m_previews.clear();
    m_messages.clear();
    writeFile(QStringLiteral("A~XA~SDInvoice.qfm"), QStringLiteral("XA"), 1234);
    // XA was skipped before and is now created, while XC exists and is replaced. m_answers is
    // empty by now, so a preview would fail the test.
    chooseFiles({a, c}, Pressed::OkAll);
    m_doc->CommonImport();
    EXPECT_TRUE(m_previews.isEmpty());
    EXPECT_EQ(widthOf(QStringLiteral("XA")), QStringLiteral("1234"));
    // With nothing refused, the summary is the plain text without numbers.
    EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(fi::textid::Finished)});
}

TEST_P(FormImportRunTest, CancelInTheProgressWindowStopsAFileThatRunsLongAndEndsTheRun)
{
    // Both ways of closing the window must stop the code. The events go to the real button and the
    // real window, so the test covers how these are connected as well.
    const struct {
        const char* how;
        std::function<void(fi::FormImportProgress&)> cancel;
    } ways[] = {
        {"the Cancel button", [](fi::FormImportProgress& p) { QTest::mouseClick(p.cancelButton(), Qt::LeftButton); }},
        {"Escape", [](fi::FormImportProgress& p) { QTest::keyClick(&p, Qt::Key_Escape); }},
    };
    const QString loop = m_dir.filePath(QStringLiteral("Loop~XLOOP~SDInvoice.qfm"));
    {
        QFile f(loop);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The loop never ends by itself, so the run can only come to an end through Cancel or the
        // time limit, and the messages below tell the two apart.
        f.write("Function ExportForm() As Boolean\r\nDo\r\nLoop\r\nEnd Function\r\n");
    }
    // A sound file after the endless one: if the run went on after the cancel, XAFTER would be
    // created or at least previewed.
    const QString after = writeFile(QStringLiteral("After~XAFTER~SDInvoice.qfm"), QStringLiteral("XAFTER"));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        QStringList shown;
        // Called while the file is being run, with the progress window on the screen. It captures
        // the variables of this pass by reference and is therefore set anew in each pass.
        fi::importUi().running = [&](fi::FormImportProgress& p) {
            shown << p.label()->text();
            EXPECT_TRUE(p.isVisible());
            way.cancel(p);
        };
        m_messages.clear();
        m_previews.clear();
        // No answers are queued, since the code of a file has to finish before there is anything
        // to preview.
        chooseFiles({loop, after}, Pressed::Ok);
        m_doc->CommonImport();
        // Stopped by the user, not by the time budget; the file after it
        // never runs; the summary names nothing as refused.
        EXPECT_EQ(shown, QStringList{UIStrings::GetUIString(fi::textid::Running, {Variant("Loop~XLOOP~SDInvoice.qfm")})});
        EXPECT_TRUE(m_previews.isEmpty());
        // A file stopped by the time limit would have brought its own message before this one, so
        // a single entry shows that it was the user's cancel.
        EXPECT_EQ(m_messages, QStringList{UIStrings::GetUIString(fi::textid::Finished)});
        EXPECT_EQ(nameOf(QStringLiteral("XAFTER")), QString());
        EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE QELIndex = 'XLOOP'")),
                  QStringLiteral("0"));
    }
}

// The same bytes are imported twice, and only the check box differs. The byte E6 is followed by a
// plain "d", so the file is not valid UTF-8; unticked, it is taken as windows-1257 and "Kæde"
// turns into "Kęde", and ticked, it keeps its letters.
TEST_P(FormImportRunTest, TheDialogsCheckBoxReadsAFileAsWesternEuropeanText)
{
    // "æ" is 0xE6 in windows-1252 and stands for "ę" in windows-1257.
    const QString path = writeFile(QStringLiteral("W~XWEST~SDInvoice.qfm"), QStringLiteral("XWEST"), 9000,
                                   QStringLiteral("Kæde"), "windows-1252");
    const struct {
        bool western;
        QString comments;
    } cases[] = {{false, QStringLiteral("Kęde")}, {true, QStringLiteral("Kæde")}};
    for (const auto& c : cases) {
        chooseFiles({path}, Pressed::Ok, QStringLiteral("W~XWEST"), c.western);
        // One preview in each pass: the first adds XWEST, the second replaces it, so the query
        // below finds a single row with the comment of the latest pass.
        m_answers = {Pressed::Ok};
        m_doc->CommonImport();
        EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT Comments FROM QELForms WHERE QELIndex = 'XWEST'")), c.comments)
            << c.western;
    }
}

QEL_DATA_BACKENDS(FormImportRunTest);

// A plain TEST, as previewText only compares a staged form with the values of the present row and
// needs no database. The cases go from a new form, through an unchanged one, to a form with every
// kind of line.
TEST(FormImportPreviewText, WhatEachFileWouldDo)
{
    UIStrings::InitUIStrings();
    // Were the texts missing, empty strings would be compared with empty strings and the checks
    // below would prove nothing.
    ASSERT_FALSE(UIStrings::GetUIString(fi::textid::Unchanged).isEmpty());
    fi::StagedForm staged;
    staged.values = {{QStringLiteral("Name"), Variant("Invoices")}, {QStringLiteral("Width"), Variant(9000)},
                     {QStringLiteral("Code"), Variant::null()}};
    // Without a target there is no present row to compare with, so nothing is listed, not even as
    // unchanged.
    EXPECT_EQ(fi::previewText(QStringLiteral("f.qfm"), staged, {}).lines, QStringList());
    // From here on the staged form replaces an existing one, and the same values are compared with
    // that row.
    staged.targetId = 4;
    const std::map<QString, Variant> same = {{QStringLiteral("Name"), Variant("Invoices")},
                                             {QStringLiteral("Width"), Variant(9000)},
                                             {QStringLiteral("Code"), Variant::null()}};
    EXPECT_EQ(fi::previewText(QStringLiteral("f.qfm"), staged, same).lines,
              QStringList{UIStrings::GetUIString(fi::textid::Unchanged)});
    // An empty memo and none are the same: a file cannot tell them apart.
    fi::StagedForm memos = staged;
    // Both directions are covered: Script is empty in the file and null in the row, Comments the
    // other way round.
    memos.values[QStringLiteral("Script")] = Variant("");
    memos.values[QStringLiteral("Comments")] = Variant::null();
    std::map<QString, Variant> withMemos = same;
    withMemos[QStringLiteral("Script")] = Variant::null();
    withMemos[QStringLiteral("Comments")] = Variant("");
    EXPECT_EQ(fi::previewText(QStringLiteral("f.qfm"), memos, withMemos).lines,
              QStringList{UIStrings::GetUIString(fi::textid::Unchanged)});
    std::map<QString, Variant> other = same;
    other[QStringLiteral("Width")] = Variant(8000);
    // Code is null in the file and empty in the row, and for this column that does count as a
    // change. The rule that empty and null are equal holds for memos only.
    other[QStringLiteral("Code")] = Variant("");
    staged.unknownIndexes = QStringList{QStringLiteral("XGONE")};
    staged.dropped = QStringList{QStringLiteral("ObjectID")};
    staged.hasScript = true;
    const fi::PreviewText text = fi::previewText(QStringLiteral("f.qfm"), staged, other);
    EXPECT_EQ(text.head, UIStrings::GetUIString(fi::textid::Replaces, {Variant("f.qfm"), Variant("Invoices")}));
    // The changed columns come sorted by name, "Code, Width", although Width was set first; Name
    // is equal and left out. The lines have a fixed order: changes, unknown references, dropped
    // columns, script. The outer parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(text.lines, (QStringList{UIStrings::GetUIString(fi::textid::Changed, {Variant("Code, Width")}),
                                       UIStrings::GetUIString(fi::textid::Unknown, {Variant("XGONE")}),
                                       UIStrings::GetUIString(fi::textid::Dropped, {Variant("ObjectID")}),
                                       UIStrings::GetUIString(fi::textid::Script)}));
}

// Adds nothing of its own; it exists so that these tests form a suite that can be given its own
// parameters.
class FormImportPreviewLook : public qeltest::look::LookTest {};

TEST_P(FormImportPreviewLook, ASeriesWithEveryLine)
{
    // Filled so that the window is as full as it gets: a changed value, two unknown references,
    // two dropped columns and a script. The file name is long as well, which shows whether the
    // layout has room for it in every language.
    fi::StagedForm staged;
    staged.targetId = 4;
    staged.values = {{QStringLiteral("Width"), Variant(9000)}, {QStringLiteral("Layout"), Variant("x")}};
    staged.unknownIndexes = QStringList{QStringLiteral("QELGRCompanyList"), QStringLiteral("QELArticles")};
    staged.dropped = QStringList{QStringLiteral("ObjectID"), QStringLiteral("MasterID")};
    staged.hasScript = true;
    fi::FormImportPreview preview(
        fi::previewText(QStringLiteral("Invoices~QELSDInvoice~SDInvoice.qfm"), staged,
                        {{QStringLiteral("Name"), Variant("Invoices")}, {QStringLiteral("Width"), Variant(8000)}}),
        true);
    preview.show();
    look(&preview, "form_import_preview");
}

QEL_LOOK_TEST_SUITE(FormImportPreviewLook);

class FormImportProgressLook : public qeltest::look::LookTest {};

TEST_P(FormImportProgressLook, ALongFileName)
{
    fi::FormImportProgress progress;
    // No import runs behind the window; start puts the file name into the label, and a long one
    // shows how the text fits.
    progress.start(QStringLiteral("Purchase invoices with rows~QELPDInvoiceDoc~PDInvoice.qfm"));
    progress.show();
    look(&progress, "form_import_progress");
}

QEL_LOOK_TEST_SUITE(FormImportProgressLook);

}  // namespace
