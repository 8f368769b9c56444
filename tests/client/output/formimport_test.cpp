// Reading form-definition files for an import, on both database kinds: a
// file written by the export comes back as the row it would write (the form
// it replaces or a new one, its columns, its references as local IDs), the
// older array form too; files that do more than that are refused with their
// message and nothing is written; the file's encodings.
#include "output_fixture.h"

#include "client/document/formfile.h"
#include "client/output/formimport.h"
#include "client/shell/forms/formsave.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/qstring_print.h"

#include <QtCore/QFile>
#include <QtCore/QStringEncoder>
#include <QtCore/QTemporaryDir>

using namespace qel;
namespace fi = qel::output::formimport;

namespace {

// The tests follow one path: fileOf turns a stored form into the text of a file, stage reads that
// text into a StagedForm without touching the table, and fi::writeStagedForm puts the staged row
// into it. SetUp gives each test two forms to work with, the second referring to the first. Tests
// that must show that nothing was written compare formsTable, or a row count, before and after.
class FormImportTest : public outputtest::FormFilesTest {
protected:
    void SetUp() override
    {
        // The base may skip the test or fail in its own SetUp, and both end just that function.
        // Without the check below, the inserts would run on a session that may not be there.
        FormFilesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // This form must come first: its ID goes into the layout of the next one. The other
        // reference there, 99999, is one that fileOf finds no index for, so each exported file
        // carries one reference that resolves and one that does not.
        m_first = addForm("First", "XFIRST", "DXFIRST", QString());
        m_invoice = addForm("Invoices", "XINV", "DXINV",
                            QStringLiteral("With DS\r\n\t.IDLinkForm = %1\r\n\t.lIDQELForms = 99999\r\nEnd With\r\n")
                                .arg(m_first));
    }
    // Adds a form and returns its ID, taken as the highest in the table, so nothing else may
    // insert forms in between. The texts go into the statement between quotes and must hold no
    // apostrophe themselves. Width 9000 and the two-line comment are the values the tests look for
    // later.
    int32_t addForm(const char* name, const QString& index, const QString& dxCode, const QString& layout)
    {
        exec(m_admin, QStringLiteral("INSERT INTO QELForms (Name, QELIndex, DXCode, QelID, Type, Layout, Comments, "
                                     "Width) VALUES ('%1', '%2', '%3', 'SDInvoice', 2, '%4', 'a\r\nb', 9000)")
                          .arg(QLatin1String(name), index, dxCode, layout));
        return rawValue(m_db, QStringLiteral("SELECT max(ID) FROM QELForms")).toInt();
    }
    // The file the export writes for the form, with the index changed when asked.
    QString fileOf(int32_t id, formfile::Style style, const QString& newIndex = QString())
    {
        // The row is read back through the data server rather than put together by hand, so the
        // file is built from what the database stored.
        const ds::CachePtr row =
            m_admin->GetIQELObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID=") + QString::number(id));
        EXPECT_TRUE(row && row->RecordCount() == 1);
        row->MoveFirst();
        formfile::FormRow source;
        // No value at all means that the row lacks the column; a column that is there but null
        // comes back as a null Variant. The two answers must stay apart, as the exporter gets both
        // through this one function.
        source.field = [&](const QString& c) -> std::optional<Variant> {
            if (row->fieldIndex(c) < 0)
                return std::nullopt;
            // Both keys take the new text together, so neither of them still points at the form
            // the row was read from.
            if (!newIndex.isEmpty() && (c == QLatin1String("QELIndex") || c == QLatin1String("DXCode")))
                return Variant(newIndex);
            return row->Field(c);
        };
        // A file refers to forms by index, not by local ID. Only the first form is known here: its
        // ID becomes XFIRST, while 99999 gets no index and must come back from the import as an
        // unknown reference.
        source.indexOfForm = [&](int32_t formId) -> std::optional<QString> {
            if (formId == m_first)
                return QStringLiteral("XFIRST");
            return std::nullopt;
        };
        return formfile::formFileText(source, style);
    }
    std::optional<fi::StagedForm> stage(const QString& text, QString* message,
                                        std::chrono::milliseconds budget = std::chrono::milliseconds(10000))
    {
        // The caption and the object type come from the run, as they would from the dialog. That
        // is why a staged row is named "Caption" although the exported form is called "Invoices".
        // The budget limits how long the code in the file may run; a refused file gives no staged
        // form, and the reason is in message.
        fi::Run run;
        run.caption = QStringLiteral("Caption");
        run.objectType = QStringLiteral("SDInvoice");
        run.budget = budget;
        return fi::stageFormFile(*m_admin, text, run, message);
    }
    QString formsTable()
    {
        // A cheap fingerprint of the table: the row count and the sum of the widths. The two forms
        // of SetUp add 2 and 18000 to it, so an added or removed form or a changed width shows; a
        // change to another column does not.
        return rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms")) + u'/' +
               rawValue(m_db, QStringLiteral("SELECT SUM(Width) FROM QELForms"));
    }

    int32_t m_first = 0;
    int32_t m_invoice = 0;
};

TEST_P(FormImportTest, AnExportedFormComesBackAsTheRowItWrites)
{
    const QString before = formsTable();
    // Both styles must stage to the same row, apart from the end of the comment, so one set of
    // checks serves them.
    for (formfile::Style style : {formfile::Style::LineList, formfile::Style::Array}) {
        QString message;
        const std::optional<fi::StagedForm> same = stage(fileOf(m_invoice, style), &message);
        ASSERT_TRUE(same) << message.toStdString();
        // The index in the file is that of the invoice form, so the import must find this very row
        // to replace.
        EXPECT_EQ(same->targetId, std::optional<int32_t>(m_invoice));
        EXPECT_EQ(same->values.at(QStringLiteral("Name")).toText(), QStringLiteral("Caption"));
        EXPECT_EQ(same->values.at(QStringLiteral("QelID")).toText(), QStringLiteral("SDInvoice"));
        EXPECT_EQ(same->values.at(QStringLiteral("Width")).toLong(), 9000);
        // The array form ends the last line of a memo with a line break too, so "a\r\nb" comes
        // back as "a\r\nb\r\n"; the line form gives back the text exactly.
        EXPECT_EQ(same->values.at(QStringLiteral("Comments")).toText(),
                  style == formfile::Style::LineList ? QStringLiteral("a\r\nb") : QStringLiteral("a\r\nb\r\n"));
        // References as local IDs; the unknown one is 0 and named.
        EXPECT_EQ(same->values.at(QStringLiteral("Layout")).toText(),
                  QStringLiteral("With DS\r\n\t.IDLinkForm = %1\r\n\t.lIDQELForms = 0\r\nEnd With\r\n").arg(m_first));
        // The ID 99999 never reached the file as a usable index, so what is reported is this text
        // and not the number.
        EXPECT_EQ(same->unknownIndexes, QStringList{QStringLiteral("Unknown form")});
        EXPECT_TRUE(same->dropped.isEmpty());
        // The form was inserted without a Script, so there is no script to warn the user about.
        EXPECT_FALSE(same->hasScript);
    }
    // Under another index and DXCode: a new form.
    QString message;
    // Only the two keys differ from the file staged before. That is enough for the import to find
    // no form to replace.
    const std::optional<fi::StagedForm> added = stage(fileOf(m_invoice, formfile::Style::LineList, QStringLiteral("XNEW")), &message);
    ASSERT_TRUE(added) << message.toStdString();
    EXPECT_FALSE(added->targetId);
    EXPECT_EQ(added->values.at(QStringLiteral("QELIndex")).toText(), QStringLiteral("XNEW"));
    // Three files have been staged by now, two over the existing form and one as a new form, and
    // the table still has its first count and sum.
    EXPECT_EQ(formsTable(), before);
}

// A file cannot tell an empty memo from none: the empty Script of a form
// without one comes back as none, in both styles, so a round trip changes
// nothing; a memo with text keeps it.
TEST_P(FormImportTest, AnEmptyMemoComesBackAsNone)
{
    // Makes sure of the starting point: addForm names no Script in its INSERT, so the column must
    // be null before the round trip can show that it stays null.
    ASSERT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms WHERE ID = %1 AND Script IS NULL").arg(m_invoice)),
              QStringLiteral("1"));
    for (formfile::Style style : {formfile::Style::LineList, formfile::Style::Array}) {
        QString message;
        const std::optional<fi::StagedForm> same = stage(fileOf(m_invoice, style), &message);
        ASSERT_TRUE(same) << message.toStdString();
        EXPECT_TRUE(same->values.at(QStringLiteral("Script")).isNull());
        // The counterpart: memos that hold text must not be turned into null by the same rule.
        EXPECT_FALSE(same->values.at(QStringLiteral("Comments")).isNull());
        EXPECT_FALSE(same->values.at(QStringLiteral("Layout")).isNull());
    }
}

TEST_P(FormImportTest, FilesThatDoMoreAreRefusedAndWriteNothing)
{
    const QString before = formsTable();
    const QString head = QStringLiteral("Function ExportForm() As Boolean\r\nWith FormsOB\r\n");
    const QString tail = QStringLiteral("End With\r\nExportForm = True\r\nEnd Function\r\n");
    const QString lines11 = QStringLiteral("'\r\n").repeated(9);
    // Each case puts one kind of forbidden or broken code between the same head and tail, so the
    // refusal can only come from that part. The expected texts are taken from the string table
    // where there is one, with the offending column or condition filled in.
    const struct {
        const char* what;
        QString text;
        QString message;
    } cases[] = {
        {"an outside object", head + QStringLiteral("Set o = CreateObject(\"QELServer.QELServ\")\r\n") + tail,
         QStringLiteral("Error line: 3")},
        {"a class of the program", head + QStringLiteral("Set o = New QELDocObject\r\n") + tail,
         QStringLiteral("Error line: 3")},
        {"an endless loop", head + QStringLiteral("Do\r\nLoop\r\n") + tail, UIStrings::GetUIString(fi::textid::TooLong)},
        {"two rows",
         head + QStringLiteral(".AddNew\r\n.Field(\"Code\") = \"a\"\r\n.Update\r\n.AddNew\r\n.Field(\"Code\") = \"b\"\r\n.Update\r\n") +
             tail,
         UIStrings::GetUIString(fi::textid::TwoRows)},
        {"a foreign column", head + QStringLiteral(".AddNew\r\n.Field(\"Password\") = \"x\"\r\n.Update\r\n") + tail,
         UIStrings::GetUIString(fi::textid::ForeignColumn, {Variant("Password")})},
        {"a condition of its own", head + QStringLiteral("If .Find(\"ID > 0 Or 1 = 1\") Then\r\nEnd If\r\n") + tail,
         UIStrings::GetUIString(fi::textid::BadCriterion, {Variant("ID > 0 Or 1 = 1")})},
        {"no row", head + tail, UIStrings::GetUIString(fi::textid::NoRow)},
        {"a syntax error in line 12", head + lines11 + QStringLiteral("If Then Else\r\n") + tail,
         QStringLiteral("Error line: 12")},
    };
    for (const auto& c : cases) {
        QString message;
        // Only the endless loop runs into the budget; the others keep the
        // default, so a slow build never mistakes them for one.
        const bool endless = c.message == UIStrings::GetUIString(fi::textid::TooLong);
        const std::optional<fi::StagedForm> staged =
            endless ? stage(c.text, &message, std::chrono::milliseconds(300)) : stage(c.text, &message);
        // A refusal gives no staged form at all, not a partly filled one, so the caller has
        // nothing it could write by mistake.
        EXPECT_FALSE(staged) << c.what;
        // Compared as a part of the message, since the text around the line number is not what
        // these cases are about.
        EXPECT_TRUE(message.contains(c.message)) << c.what << ": " << message.toStdString();
    }
    // Checked once after all the cases: had one of them got a row into the table, the count would
    // differ.
    EXPECT_EQ(formsTable(), before);

    // Values of columns forms do not have are dropped and named.
    QString message;
    // Unlike the Password column above, which has the whole file refused, ObjectID only loses its
    // value and the rest is staged. MasterID with the value 0 is accepted without being named.
    const std::optional<fi::StagedForm> dropped =
        stage(head + QStringLiteral(".AddNew\r\n.Field(\"Code\") = \"c\"\r\n.Field(\"ObjectID\") = 7\r\n"
                                    ".Field(\"MasterID\") = 0\r\n.Field(\"Script\") = \"Sub X\"\r\n.Update\r\n") +
                  tail,
              &message);
    ASSERT_TRUE(dropped) << message.toStdString();
    EXPECT_EQ(dropped->dropped, QStringList{QStringLiteral("ObjectID")});
    // Script has text this time, so the flag that lets the preview warn about it must be set.
    EXPECT_TRUE(dropped->hasScript);
}

TEST_P(FormImportTest, FilesAreReadAsUtf8ElseAsBalticWindowsText)
{
    QTemporaryDir dir;
    // The text has two Latvian letters and an Õ, so it takes different bytes in UTF-8 and in
    // windows-1257, and a wrong choice of encoding shows at once.
    const QString name = QStringLiteral("R\u0113\u0137ins \u00d5un");
    // The windows-1257 bytes cannot pass for UTF-8: E7 would open a three-byte sequence, and ED is
    // no continuation byte. In the literals a hex escape runs on as long as hex digits follow, so
    // the letter after each escaped byte matters when these texts are changed.
    const struct {
        const char* what;
        QByteArray bytes;
        fi::Encoding encoding;
        QString text;
    } cases[] = {
        {"UTF-8", name.toUtf8(), fi::Encoding::Automatic, name},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + name.toUtf8(), fi::Encoding::Automatic, name},
        {"windows-1257", QByteArray("R\xE7\xEDins \xD5un"), fi::Encoding::Automatic, name},
        {"windows-1252", QByteArray("Caf\xE9"), fi::Encoding::Windows1252, QStringLiteral("Caf\u00e9")},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.qfm"));
        QFile f(path);
        // The same path serves all the cases; opening for writing alone empties the file, so no
        // bytes of the case before are left.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        // Closed before reading, as buffered bytes might otherwise not be in the file yet.
        f.close();
        QString message;
        // A file that could not be read compares as "?", which none of the expected texts is, so a
        // failure shows as a mismatch instead of an access to an empty optional.
        EXPECT_EQ(fi::readFormFile(path, c.encoding, &message).value_or(QStringLiteral("?")), c.text) << c.what;
    }
    // Above 4 MB: refused.
    const QString big = dir.filePath(QStringLiteral("big.qfm"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 5 * 1024 * 1024 is 5242880 bytes, a full megabyte over the limit. The content is plain
    // ASCII, so nothing but the size can be the reason for the refusal.
    f.write(QByteArray(5 * 1024 * 1024, 'x'));
    f.close();
    QString message;
    EXPECT_FALSE(fi::readFormFile(big, fi::Encoding::Automatic, &message));
    EXPECT_EQ(message, UIStrings::GetUIString(fi::textid::TooLarge, {Variant(QLatin1Char('"') + big + QLatin1Char('"'))}));
}

// A file of the older kind: the array form in windows-1257, read as the
// import reads a file, staged and written; the Latvian name and the layout's
// reference come back.
TEST_P(FormImportTest, AWindows1257FileInTheArrayFormImports)
{
    const QString latvian = QStringLiteral("R\u0113\u0137ins \u0161odien");
    // The name goes into Name_LAT and not into Name, because staging replaces Name with the
    // caption of the run.
    exec(m_admin, QStringLiteral("UPDATE QELForms SET Name_LAT = '%1' WHERE ID = %2").arg(latvian).arg(m_invoice));
    QStringEncoder toBaltic("windows-1257");
    // Qt may not offer an encoder for this code page on every system; an invalid one would give no
    // usable bytes.
    ASSERT_TRUE(toBaltic.isValid());
    const QByteArray bytes = toBaltic.encode(fileOf(m_invoice, formfile::Style::Array, QStringLiteral("XOLD")));
    // Shows that the code page holds every character of the file. Otherwise the bytes would
    // already carry replacements and the later comparison would fail for the wrong reason.
    ASSERT_FALSE(toBaltic.hasError());
    // Without a UTF-8 mark the reader has to recognise the encoding from the bytes alone.
    ASSERT_EQ(bytes.indexOf("\xEF\xBB\xBF"), -1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("XOLD.qfm"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    QString message;
    const std::optional<QString> text = fi::readFormFile(path, fi::Encoding::Automatic, &message);
    ASSERT_TRUE(text) << message.toStdString();
    const std::optional<fi::StagedForm> staged = stage(*text, &message);
    ASSERT_TRUE(staged) << message.toStdString();
    EXPECT_FALSE(staged->targetId);
    // The host stands in for the shell: message boxes are answered with OK, and 1 is the value
    // that grants the right to save, as the next test shows by setting it to 0.
    formsave::Host host;
    host.msgBox = [](const QString&, int32_t, const QString&) { return int32_t(answer::OK); };
    host.toolRights = [] { return 1; };
    const std::optional<int32_t> id = fi::writeStagedForm(*m_admin, *staged, host);
    ASSERT_TRUE(id);
    // Reads a column of the row just written. It dereferences id, so it may be called only after
    // the ASSERT above has shown that there is one.
    const auto column = [&](const char* name) {
        return rawValue(m_db, QStringLiteral("SELECT %1 FROM QELForms WHERE ID = %2").arg(QLatin1String(name)).arg(*id));
    };
    EXPECT_EQ(column("QELIndex"), QStringLiteral("XOLD"));
    EXPECT_EQ(column("Name_LAT"), latvian);
    EXPECT_EQ(column("Width"), QStringLiteral("9000"));
    // The reference has made the whole way: local ID to XFIRST in the file, and back to the local
    // ID in the stored layout.
    EXPECT_EQ(column("Layout"),
              QStringLiteral("With DS\r\n\t.IDLinkForm = %1\r\n\t.lIDQELForms = 0\r\nEnd With\r\n").arg(m_first));
}

TEST_P(FormImportTest, TheStagedRowIsWrittenWithTheUsersRights)
{
    QStringList told;
    // Captured by reference in toolRights below, so the test can take the right away and give it
    // back while keeping the same host.
    int32_t rights = 1;
    formsave::Host host;
    host.msgBox = [&](const QString& prompt, int32_t, const QString&) {
        told << prompt;
        return int32_t(answer::OK);
    };
    host.toolRights = [&] { return rights; };
    const QString count = rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms"));

    // Without the right to save form definitions: refused, nothing written.
    QString message;
    std::optional<fi::StagedForm> staged = stage(fileOf(m_invoice, formfile::Style::LineList, QStringLiteral("XNEW")), &message);
    // Staging takes no host and asks for no right; the right matters when the row is written.
    ASSERT_TRUE(staged) << message.toStdString();
    rights = 0;
    EXPECT_FALSE(fi::writeStagedForm(*m_admin, *staged, host));
    // The user is told once, and the list would show a second message.
    EXPECT_EQ(told, QStringList{UIStrings::GetUIString(1111)});
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms")), count);

    // With it: a new row with every column of the file.
    rights = 1;
    // The same staged form is written after the refusal, so a refused write must leave it usable.
    const std::optional<int32_t> id = fi::writeStagedForm(*m_admin, *staged, host);
    ASSERT_TRUE(id);
    const auto column = [&](const char* name) {
        return rawValue(m_db, QStringLiteral("SELECT %1 FROM QELForms WHERE ID = %2").arg(QLatin1String(name)).arg(*id));
    };
    EXPECT_EQ(column("QELIndex"), QStringLiteral("XNEW"));
    EXPECT_EQ(column("Name"), QStringLiteral("Caption"));
    EXPECT_EQ(column("Width"), QStringLiteral("9000"));
    EXPECT_EQ(column("Comments"), QStringLiteral("a\r\nb"));
    EXPECT_EQ(column("Layout"),
              QStringLiteral("With DS\r\n\t.IDLinkForm = %1\r\n\t.lIDQELForms = 0\r\nEnd With\r\n").arg(m_first));

    // A second import finds the row and changes nothing else.
    staged = stage(fileOf(m_invoice, formfile::Style::LineList, QStringLiteral("XNEW")), &message);
    ASSERT_TRUE(staged) << message.toStdString();
    // XNEW now exists, so the same file that was staged as a new form is staged as a replacement
    // of the row written above.
    EXPECT_EQ(staged->targetId, id);
    EXPECT_EQ(fi::writeStagedForm(*m_admin, *staged, host), id);
    // Two successful writes, but one row more than at the start: the second went over the first.
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT COUNT(*) FROM QELForms")).toInt(), count.toInt() + 1);
    EXPECT_EQ(column("Width"), QStringLiteral("9000"));

    // (The rule for system forms is formsave::mayWriteForm's, tested with it.)
}

// A TEST_P suite runs nothing until it is given its parameters, here the database kinds.
QEL_DATA_BACKENDS(FormImportTest);

}  // namespace
