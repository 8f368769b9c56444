#include "components/problem/bugreport.h"

#include "platform/error.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

using namespace qel;

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct MaskCase {
    const char* input;
    const char* expected;
};

void PrintTo(const MaskCase& c, std::ostream* os)
{
    *os << '[' << c.input << ']';
}

class MaskSecrets : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecrets, MasksValuesOfSecretNames)
{
    EXPECT_EQ(maskSecrets(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskSecrets,
    ::testing::Values(
        // connection-file and connection-string passwords
        MaskCase{"Password=geheim", "Password=*****"},
        MaskCase{"Driver=X;UID=sa;PWD=s3cr3t;Database=qel", "Driver=X;UID=sa;PWD=*****;Database=qel"},
        // script variables named like passwords, quoted values
        MaskCase{"sPassword = \"hunter2\" : x = 1", "sPassword = ***** : x = 1"},
        MaskCase{"strPwd='abc def'", "strPwd=*****"},
        MaskCase{"UserPwd := abc", "UserPwd := *****"},
        MaskCase{"{\"token\": \"abc\"}", "{\"token\": *****}"},
        // local-language words for password
        MaskCase{"Parool=salajane", "Parool=*****"},
        MaskCase{"salasana: kissa", "salasana: *****"},
        // passwords in addresses
        MaskCase{"postgres://qel:topsecret@db.example/qel", "postgres://qel:*****@db.example/qel"},
        // things that only look alike stay
        MaskCase{"12:00:01 _Enter frmChangePwd [3] cmdOK_Click:12(5)",
                 "12:00:01 _Enter frmChangePwd [3] cmdOK_Click:12(5)"},
        MaskCase{"User=admin; Server=db", "User=admin; Server=db"},
        MaskCase{"", ""}));

TEST(QELBugReport, MembersByNameGoIntoTheReport)
{
    registerProblemComponent();
    ObjectPtr o = createObject(QStringLiteral("QELProblem.QELBugReport"));
    ASSERT_TRUE(o);
    o->set(QStringLiteral("errnum"), Variant(int(0x8004029A)));
    o->set(QStringLiteral("ErrSource"), Variant(QStringLiteral("Invoice.save")));
    o->set(QStringLiteral("ErrText"), Variant(QStringLiteral("Access violation\r\nsecond line")));
    o->set(QStringLiteral("User"), Variant(QStringLiteral("mari")));
    o->set(QStringLiteral("Version"), Variant(QStringLiteral("6.6.0001 (13.12.2026)")));
    o->set(QStringLiteral("pType"), Variant(2));
    o->set(QStringLiteral("Actions"), Variant(QStringLiteral("01.02.24 10:00:00 cmdExec: cmdDataSave\r\n")));
    o->set(QStringLiteral("CallStack"), Variant(QStringLiteral("10:00:00 _Enter Invoice [4] save\r\nHistory:\r\n")));
    o->set(QStringLiteral("OpenForms"), Variant(QStringLiteral("MDI_Doc \"Invoice\" [active]\r\n")));
    o->set(QStringLiteral("HWInfo"), Variant(QStringLiteral("Operating system: Linux")));
    o->set(QStringLiteral("hApp"), Variant(4242));
    o->set(QStringLiteral("Database"), Variant(QStringLiteral("demo")));
    o->set(QStringLiteral("DBType"), Variant(QStringLiteral("SQLite")));

    const QString text = o->get(QStringLiteral("ReportText")).toText();
    for (const char* expected :
         {"Kind: Critical error\n", "User: mari\n", "Version: 6.6.0001 (13.12.2026)\n", "Process id: 4242\n",
          "Database: demo (SQLite)\n", "Error: 0x8004029A (-2147220838)\n", "Source: Invoice.save\n",
          "Error text:\nAccess violation\nsecond line\n", "Last actions:\n01.02.24 10:00:00 cmdExec: cmdDataSave\n",
          "Call stack:\n10:00:00 _Enter Invoice [4] save\nHistory:\n", "Open windows:\nMDI_Doc \"Invoice\" [active]\n",
          "System:\nOperating system: Linux\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    EXPECT_FALSE(text.contains(QStringLiteral("Crash record")));

    EXPECT_THROW(o->set(QStringLiteral("NoSuchMember"), Variant(1)), Error);

    // Ordinary Basic numbers stay decimal.
    o->set(QStringLiteral("ErrNum"), Variant(91));
    EXPECT_TRUE(o->get(QStringLiteral("ReportText")).toText().contains(QStringLiteral("\nError: 91\n")));
}

TEST(QELBugReport, LabelsInTheCallersLanguage)
{
    QELBugReport r;
    r.data().pType = 0;
    r.data().ErrNum = 13;
    r.data().ErrText = QStringLiteral("Tüübid ei sobi");
    r.data().Actions = QStringLiteral("01.02.24 10:00:00 cmdExec: cmdDataSave");
    r.data().LogFilePath = QStringLiteral("/nowhere/demo.sqlite.errors.txt");
    const std::pair<const char*, const char*> labels[] = {
        {"Title", "QEL-i probleemiaruanne"}, {"Created", "Koostatud"}, {"Kind", "Liik"},
        {"KindError", "Veaaruanne"},         {"Error", "Viga"},        {"ErrorText", "Vea tekst"},
        {"Actions", "Viimased toimingud"},   {"ErrorLog", "Vealogi %1 (viimane osa)"},
    };
    for (const auto& [name, text] : labels) {
        Args which{Variant(QString::fromLatin1(name))};
        r.set(QStringLiteral("Label"), which, Variant(QString::fromUtf8(text)));
    }
    Args kind{Variant(QStringLiteral("kind"))};   // names without regard to case
    EXPECT_EQ(r.get(QStringLiteral("Label"), kind).toText(), QStringLiteral("Liik"));
    Args unknown{Variant(QStringLiteral("NoSuchLabel"))};
    EXPECT_THROW(r.set(QStringLiteral("Label"), unknown, Variant(QStringLiteral("x"))), Error);

    const QString text = r.ReportText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("QEL-i probleemiaruanne\nKoostatud: "))) << text.toStdString();
    for (const char* expected : {"\nLiik: Veaaruanne\n", "\nViga: 13\n", "\nVea tekst:\nTüübid ei sobi\n",
                                 "\nViimased toimingud:\n01.02.24"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    // Labels not given stay English.
    EXPECT_FALSE(text.contains(QStringLiteral("Kind:")));
    // One date style: the report's own date is written day first, as the actions are.
    static const QRegularExpression created(QStringLiteral("Koostatud: (\\d\\d\\.\\d\\d\\.\\d{4}) \\d\\d:\\d\\d:\\d\\d\n"));
    const QRegularExpressionMatch m = created.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    EXPECT_EQ(m.captured(1), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d{4}-\\d\\d-\\d\\d")).match(text).hasMatch());
}

TEST(QELBugReport, ReportWithoutErrorHasNoErrorLines)
{
    QELBugReport r;
    r.data().pType = 1;
    r.data().User = QStringLiteral("jaan");
    const QString text = r.ReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("Kind: Problem reported by the user\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("Error:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Database:")));
    EXPECT_FALSE(text.contains(QStringLiteral("Process id")));
}

TEST(QELBugReport, TakesTheMaskedEndOfTheErrorLog)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("demo.sqlite.errors.txt"));
    QByteArray bytes;
    bytes += "FIRST RECORD\r\n";
    while (bytes.size() < QELBugReport::LogTailBytes + 1000)
        bytes += "mari 01.02.24 10:00 Error #13. Type mismatch in X.y\r\n";
    bytes += "LAST RECORD Password=letmein\r\n";
    ASSERT_TRUE(writeText(log, bytes));

    QELBugReport r;
    r.data().LogFilePath = log;
    r.data().CrashLog = QStringLiteral("QEL66[01.02 10:00:00] (host) GPF Access violation\nsPwd = \"x1\"");
    const QString text = r.ReportText();
    EXPECT_TRUE(text.contains(QStringLiteral("LAST RECORD Password=*****")));
    EXPECT_FALSE(text.contains(QStringLiteral("FIRST RECORD")));
    EXPECT_FALSE(text.contains(QStringLiteral("letmein")));
    EXPECT_TRUE(text.contains(QStringLiteral("Crash record:\nQEL66[01.02 10:00:00] (host) GPF Access violation\nsPwd = *****")));
    // Every line of the tail is whole.
    const qsizetype at = text.indexOf(QStringLiteral("(last part):\n"));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(text.mid(at + 13).startsWith(QStringLiteral("mari 01.02.24")));
}

TEST(QELBugReport, SaveAsWritesTheReport)
{
    QTemporaryDir dir;
    QELBugReport r;
    r.data().User = QStringLiteral("mari");
    r.data().Description = QStringLiteral("I pressed save, my password: abc");
    const QString path = dir.filePath(QStringLiteral("report.txt"));
    ASSERT_TRUE(r.SaveAs(path));
    const QString saved = readText(path);
    EXPECT_TRUE(saved.contains(QStringLiteral("User: mari\n")));
    EXPECT_TRUE(saved.contains(QStringLiteral("What the user was doing:\nI pressed save, my password: *****\n")));
    EXPECT_FALSE(r.SaveAs(dir.path()));   // a folder cannot be written as a file
    EXPECT_FALSE(r.SaveAs(QString()));
}

class BugReportDialogTest : public ::testing::Test {
protected:
    void TearDown() override { BugReportDialog::setFileChooser({}); }
    QTemporaryDir dir;
};

TEST_F(BugReportDialogTest, ShowsWhatItWillSaveAndSavesWithTheDescription)
{
    QELBugReport r;
    r.data().User = QStringLiteral("mari");
    r.data().Actions = QStringLiteral("a1\r\na2\r\n");
    r.data().Caption = QStringLiteral("QEL &Problem");
    r.data().SaveCaption = QStringLiteral("&Salvesta...");
    r.data().SavedText = QStringLiteral("Salvestatud: %1");
    BugReportDialog d(r);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("QEL Problem"));
    EXPECT_EQ(d.saveButton()->text(), QStringLiteral("&Salvesta..."));
    EXPECT_EQ(d.closeButton()->text(), QStringLiteral("&Close"));
    EXPECT_EQ(d.reportView()->toPlainText(), r.ReportText());
    EXPECT_TRUE(d.reportView()->isReadOnly());

    QTest::keyClicks(d.descriptionEdit(), QStringLiteral("Saving invoice"));
    EXPECT_TRUE(d.reportView()->toPlainText().contains(QStringLiteral("What the user was doing:\nSaving invoice\n")));

    const QString path = dir.filePath(QStringLiteral("out.txt"));
    QString suggested;
    BugReportDialog::setFileChooser([&](const QString& s) {
        suggested = s;
        return path;
    });
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".txt")));
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("QELProblem-")));
    const QString saved = readText(path);
    EXPECT_TRUE(saved.contains(QStringLiteral("Saving invoice")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Last actions:\na1\na2\n")));
    EXPECT_EQ(d.statusLabel()->text(), QStringLiteral("Salvestatud: ") + QDir::toNativeSeparators(path));
}

TEST_F(BugReportDialogTest, CancelledOrFailedSave)
{
    QELBugReport r;
    BugReportDialog d(r);
    BugReportDialog::setFileChooser([](const QString&) { return QString(); });
    d.saveReport();
    EXPECT_TRUE(d.statusLabel()->text().isEmpty());

    const QString folder = dir.path();
    BugReportDialog::setFileChooser([&](const QString&) { return folder; });
    d.saveReport();
    EXPECT_TRUE(d.statusLabel()->text().startsWith(QStringLiteral("The report could not be saved to ")));
}

TEST_F(BugReportDialogTest, ShowIsModalAndReturnsWhenClosed)
{
    registerProblemComponent();
    ObjectPtr o = createObject(QStringLiteral("QELProblem.QELBugReport"));
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<BugReportDialog*>(QApplication::activeModalWidget());
        seen = d != nullptr;
        if (d)
            QTest::mouseClick(d->closeButton(), Qt::LeftButton);
    });
    o->call(QStringLiteral("Show"), {});
    EXPECT_TRUE(seen);
}

}  // namespace
