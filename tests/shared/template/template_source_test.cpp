// The template's generated forms are what tools/templategen writes from
// data/templates/source: the committed layouts, form rows and field names
// do not drift from their description, and a description's errors (a shared
// block that is missing or left open) name the file and the line. The form
// scripts in the other languages are the English ones with the comment
// table's texts; a comment the table lacks is refused with its line.
#include "shared/tabledata.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace {

const QString kTemplates = QStringLiteral(QEL_TESTS_SOURCE_DIR "/../data/templates");

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A folder with a copy of the template's sources.
struct SourceCopy {
    QTemporaryDir dir;
    SourceCopy()
    {
        QDir().mkpath(dir.path() + QStringLiteral("/source"));
        for (const char* name : {"forms.txt", "captions.tsv", "script-comments.tsv"})
            writeAll(dir.path() + QStringLiteral("/source/") + QLatin1String(name),
                     readAll(kTemplates + QStringLiteral("/source/") + QLatin1String(name)));
        // The reports are named as the document types they print; the
        // options are shown under the captions of their names.
        QDir().mkpath(dir.path() + QStringLiteral("/setup"));
        for (const char* name : {"GRDocType.qeldata", "QELOptionList.qeldata"})
            writeAll(dir.path() + QStringLiteral("/setup/") + QLatin1String(name),
                     readAll(kTemplates + QStringLiteral("/setup/") + QLatin1String(name)));
        // The form script in English, which the other languages are made from.
        QDir().mkpath(dir.path() + QStringLiteral("/setup/scripts"));
        writeAll(dir.path() + QStringLiteral("/setup/scripts/document.bas"),
                 readAll(kTemplates + QStringLiteral("/setup/scripts/document.bas")));
    }
    // Runs a step of the generator (forms, reports); its exit code, its
    // errors in error.
    int generate(QString* error = nullptr, const QString& step = QStringLiteral("forms")) const
    {
        QProcess p;
        p.start(QStringLiteral(QEL_TEMPLATEGEN), {step, dir.path()});
        p.waitForFinished(60000);
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST(TemplateSource, CommittedFormsAreWhatTheGeneratorWrites)
{
    SourceCopy copy;
    QString error;
    ASSERT_EQ(copy.generate(&error), 0) << error.toStdString();
    QStringList files{QStringLiteral("QELForms.qeldata"), QStringLiteral("QELLanguage.qeldata")};
    for (const char* language : {"et", "lv", "fi"})
        files << QStringLiteral("scripts/document.%1.bas").arg(QLatin1String(language));
    QDirIterator it(copy.dir.path() + QStringLiteral("/setup/forms"), {QStringLiteral("*.bas")}, QDir::Files);
    while (it.hasNext()) {
        it.next();
        files << QStringLiteral("forms/") + it.fileName();
    }
    ASSERT_GE(files.size(), 50);
    EXPECT_EQ(QDir(kTemplates + QStringLiteral("/setup/forms")).entryList({QStringLiteral("*.bas")}).size(),
              files.size() - 5);
    for (const QString& file : files)
        EXPECT_EQ(readAll(copy.dir.path() + QStringLiteral("/setup/") + file),
                  readAll(kTemplates + QStringLiteral("/setup/") + file))
            << file.toStdString() << ": run tools/templategen forms data/templates";
}

TEST(TemplateSource, CommittedReportsAreWhatTheGeneratorWrites)
{
    SourceCopy copy;
    QString error;
    ASSERT_EQ(copy.generate(&error, QStringLiteral("reports")), 0) << error.toStdString();
    QStringList files{QStringLiteral("GRReport.qeldata")};
    QDirIterator it(copy.dir.path() + QStringLiteral("/setup/reports"), {QStringLiteral("*.qelreport")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(copy.dir.path() + QStringLiteral("/setup")).relativeFilePath(it.next());
    int committed = 0;
    QDirIterator held(kTemplates + QStringLiteral("/setup/reports"), {QStringLiteral("*.qelreport")}, QDir::Files,
                      QDirIterator::Subdirectories);
    for (; held.hasNext(); held.next())
        ++committed;
    EXPECT_EQ(committed, files.size() - 1) << "run tools/templategen reports data/templates";
    for (const QString& file : files)
        EXPECT_EQ(readAll(copy.dir.path() + QStringLiteral("/setup/") + file),
                  readAll(kTemplates + QStringLiteral("/setup/") + file))
            << file.toStdString() << ": run tools/templategen reports data/templates";
}

TEST(TemplateSource, BlockErrorsNameTheLine)
{
    struct Case {
        const char* what;
        QByteArray tail;      // appended to forms.txt
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"a form uses a block that does not exist", "form GRUnit list QELXUnitList\n  name a|b|c|d\n  use NoSuchBlock\nend\n",
         "no block NoSuchBlock"},
        {"a block is left open", "block Open\n  column Code\n", "\"end\" of a block is missing"},
        {"a block is defined twice", "block DocListStart\n  column Code\nend\n", "defined twice"},
        {"a block holds a form", "block Nested\nform GRUnit list QELXUnitList\nend\n", "lines of a form only"},
    };
    for (const Case& c : cases) {
        SourceCopy copy;
        const QString forms = copy.dir.path() + QStringLiteral("/source/forms.txt");
        const QByteArray text = readAll(forms);
        const int lines = int(text.count('\n'));
        writeAll(forms, text + c.tail);
        QString error;
        EXPECT_EQ(copy.generate(&error), 1) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QRegularExpression(QStringLiteral("forms\\.txt:(\\d+):"))))
            << c.what << ": " << error.toStdString();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("forms\\.txt:(\\d+):")).match(error);
        EXPECT_GT(m.captured(1).toInt(), lines) << c.what << ": the line of the appended text";
    }
}

// A comment of the English script without its row in the comment table,
// and a row whose comment no script has, are refused with the place.
TEST(TemplateSource, ScriptCommentsWithoutTranslationAreRefused)
{
    const struct {
        const char* what;
        const char* file;  // under the copy's folder
        QByteArray tail;  // appended to it
        const char* message;  // part of the error
    } cases[] = {
        {"a new comment", "setup/scripts/document.bas", "\n' A comment nobody translated.\nSub Spare()\nEnd Sub\n",
         "no row of script-comments.tsv for the comment \"A comment nobody translated.\""},
        {"a row left over", "source/script-comments.tsv", "Gone.\tLäinud.\tAizgājis.\tPoissa.\n",
         "no script has the comment \"Gone.\""},
    };
    for (const auto& c : cases) {
        SourceCopy copy;
        const QString file = copy.dir.path() + QLatin1Char('/') + QLatin1String(c.file);
        const QByteArray text = readAll(file);
        writeAll(file, text + c.tail);
        QString error;
        EXPECT_EQ(copy.generate(&error), 1) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.what << ": " << error.toStdString();
        if (QByteArray(c.file).endsWith(".bas")) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("document\\.bas:(\\d+):")).match(error);
            EXPECT_EQ(m.captured(1).toInt(), int(text.count('\n')) + 2) << c.what << ": " << error.toStdString();
        }
    }
}

// The functions the menus offer all have captions: the generator refuses a
// source that leaves one out, and writes a field-name row for each.
TEST(TemplateSource, EveryMenuFunctionHasACaption)
{
    SourceCopy copy;
    const QString captions = copy.dir.path() + QStringLiteral("/source/captions.tsv");
    QString text = QString::fromUtf8(readAll(captions));
    const QRegularExpression row(QStringLiteral("^CreateCashInCome\t[^\n]*\n"), QRegularExpression::MultilineOption);
    ASSERT_TRUE(text.contains(row));
    writeAll(captions, text.remove(row).toUtf8());
    QString error;
    EXPECT_EQ(copy.generate(&error), 1);
    EXPECT_TRUE(error.contains(QLatin1String("no caption for the menu function CreateCashInCome"))) << error.toStdString();

    const QString language = QString::fromUtf8(readAll(kTemplates + QStringLiteral("/setup/QELLanguage.qeldata")));
    for (const char* function : {"CreateCashInCome", "CreateBankInCome", "CreateSDInvoice", "CreateConsignmD",
                                 "CreateReceiptD", "CreatePDInvoice", "CreateCashOutGo", "CreateBankOutGo"})
        EXPECT_TRUE(language.contains(QRegularExpression(QStringLiteral("^%1\\t").arg(QLatin1String(function)),
                                                         QRegularExpression::MultilineOption)))
            << function;
}

// An option category or name without a caption is refused: the options
// dialog would show it split into words.
TEST(TemplateSource, EveryOptionNameHasACaption)
{
    const struct {
        const char* key;
        const char* message;
    } cases[] = {
        {"Superseek", "no caption for the option name Superseek"},
        {"Backup", "no caption for the option name Backup"},
    };
    for (const auto& c : cases) {
        SourceCopy copy;
        const QString captions = copy.dir.path() + QStringLiteral("/source/captions.tsv");
        QString text = QString::fromUtf8(readAll(captions));
        const QRegularExpression row(QStringLiteral("^%1\t[^\n]*\n").arg(QLatin1String(c.key)),
                                     QRegularExpression::MultilineOption);
        ASSERT_TRUE(text.contains(row)) << c.key;
        writeAll(captions, text.remove(row).toUtf8());
        QString error;
        EXPECT_EQ(copy.generate(&error), 1) << c.key;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
}

// The template's texts users read (the names of its registers, the option
// descriptions, the demo's registers) are given in every language.
TEST(TemplateSource, TextsUsersReadAreInTheFourLanguages)
{
    const struct {
        const char* file;
        const char* column;
    } texts[] = {
        {"setup/GRDocType.qeldata", "Name"},       {"setup/GRDocSeries.qeldata", "Name"},
        {"setup/GRTermPayment.qeldata", "Name"},   {"setup/GRUnit.qeldata", "Name"},
        {"setup/GRTax.qeldata", "Name"},           {"setup/GRCurrency.qeldata", "Name"},
        {"setup/GRFilter.qeldata", "Name"},        {"setup/QELOptionList.qeldata", "Description"},
        {"demo/GRArticleCat.qeldata", "Name"},     {"demo/GRCurrency.qeldata", "Name"},
        {"demo/GRPriceList.qeldata", "Name"},      {"demo/DRStore.qeldata", "Name"},
        {"demo/GRBankAccount.qeldata", "Name"},    {"demo/VRCashDesk.qeldata", "Name"},
    };
    for (const auto& t : texts) {
        const qel::TableData d = qel::TableData::read(kTemplates + QLatin1Char('/') + QLatin1String(t.file));
        const int own = d.columnIndex(QLatin1String(t.column));
        ASSERT_GE(own, 0) << t.file;
        for (const char* language : {"et", "lv", "fi"}) {
            const int at = d.variantIndex(QLatin1String(t.column), QLatin1String(language));
            ASSERT_GE(at, 0) << t.file << ": no " << t.column << "@" << language;
            for (const qel::TableRow& row : d.rows) {
                if (!row.cells.value(own).isEmpty()) {
                    EXPECT_FALSE(row.cells.value(at).isEmpty())
                        << t.file << ":" << row.line << ": \"" << row.cells.value(own).toStdString() << "\" has no " << language;
                }
            }
        }
    }
}

// Every report of the template has a name users read in each language, never
// the bare type it prints (register lists without a list form included); the
// generator refuses a register it cannot name.
TEST(TemplateSource, EveryReportIsNamedInTheFourLanguages)
{
    const qel::TableData reports = qel::TableData::read(kTemplates + QStringLiteral("/setup/GRReport.qeldata"));
    const int type = reports.columnIndex(QStringLiteral("QELType"));
    ASSERT_GE(type, 0);
    std::vector<int> names{reports.columnIndex(QStringLiteral("Name"))};
    for (const char* language : {"et", "lv", "fi"})
        names.push_back(reports.variantIndex(QStringLiteral("Name"), QLatin1String(language)));
    ASSERT_FALSE(reports.rows.empty());
    for (const qel::TableRow& row : reports.rows)
        for (const int at : names) {
            ASSERT_GE(at, 0);
            const QString name = row.cells.value(at);
            EXPECT_FALSE(name.isEmpty()) << row.line;
            EXPECT_NE(name.compare(row.cells.value(type), Qt::CaseInsensitive), 0)
                << row.line << ": the report of " << row.cells.value(type).toStdString() << " is named by its type";
        }

    SourceCopy copy;
    const QString captions = copy.dir.path() + QStringLiteral("/source/captions.tsv");
    QString text = QString::fromUtf8(readAll(captions));
    const QRegularExpression row(QStringLiteral("^BRAccount\t[^\n]*\n"), QRegularExpression::MultilineOption);
    ASSERT_TRUE(text.contains(row));
    writeAll(captions, text.remove(row).toUtf8());
    QString error;
    EXPECT_EQ(copy.generate(&error, QStringLiteral("reports")), 1);
    EXPECT_TRUE(error.contains(QLatin1String("no caption for the register BRAccount"))) << error.toStdString();
}

}  // namespace
