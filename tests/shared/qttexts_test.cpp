// Qt's own texts in the program's language: the table of our own Qt texts,
// the translators put in place for a language and replaced on a switch, and
// the calendar's locale of each language.
#include "shared/qttexts.h"
#include "shared/uistrings.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLibraryInfo>

namespace {

using namespace qel;

const QByteArray kTable = "# Qt texts\n"
                          "context\tsource\tcomment\tet\tlv\tfi\n"
                          "QFileDialog\tLook in:\t\tAsukoht:\t\t\n"
                          "QFileSystemModel\tType\tAll other platforms\tTüüp\tTips\t\n"
                          "QFileSystemModel\tName\t\tNimi\t\tNimi\n"
                          "QFileDialog\t%1 already exists.\\nReplace?\t\t%1 on olemas.\\nAsendada?\t\t\n";

QString translated(const QtTextTable& table, const char* context, const char* source, const char* comment = nullptr)
{
    return table.translate(context, source, comment);
}

TEST(QtTextTable, AnswersTheTextsOfItsLanguageAndLeavesTheRestToOthers)
{
    QtTextTable et;
    QString error;
    ASSERT_TRUE(et.parse(kTable, lang::Estonian, &error)) << error.toStdString();
    EXPECT_EQ(et.size(), 4);
    EXPECT_EQ(translated(et, "QFileDialog", "Look in:"), QStringLiteral("Asukoht:"));
    EXPECT_EQ(translated(et, "QFileDialog", "%1 already exists.\nReplace?"), QStringLiteral("%1 on olemas.\nAsendada?"));
    // The text with the comment Qt gives, and the row without a comment when
    // the table has none with it.
    EXPECT_EQ(translated(et, "QFileSystemModel", "Type", "All other platforms"), QStringLiteral("Tüüp"));
    EXPECT_EQ(translated(et, "QFileSystemModel", "Name", "Match OS X Finder"), QStringLiteral("Nimi"));
    // Not in the table, another context, another comment: a null answer, so
    // that Qt asks the next translator.
    EXPECT_TRUE(translated(et, "QFileDialog", "Back").isNull());
    EXPECT_TRUE(translated(et, "QLineEdit", "Look in:").isNull());
    EXPECT_TRUE(translated(et, "QFileSystemModel", "Type").isNull());

    QtTextTable lv;
    ASSERT_TRUE(lv.parse(kTable, lang::Latvian));
    EXPECT_EQ(lv.size(), 1);   // the empty cells are Qt's own file's
    EXPECT_TRUE(translated(lv, "QFileDialog", "Look in:").isNull());
    EXPECT_EQ(translated(lv, "QFileSystemModel", "Type", "All other platforms"), QStringLiteral("Tips"));

    QtTextTable en;   // no column: nothing to answer
    ASSERT_TRUE(en.parse(kTable, lang::English));
    EXPECT_TRUE(en.isEmpty());
}

TEST(QtTextTable, RefusesAMalformedFileWithItsLine)
{
    struct Case {
        const char* what;
        QByteArray data;
        const char* error;
    };
    const Case cases[] = {
        {"no header", "# only a comment\n", "line 2: no header"},
        {"another header", "id\ten\tet\n1\tA\tB\n", "line 1: the header"},
        {"a short row", "context\tsource\tcomment\tet\nQFileDialog\tBack\tTagasi\n", "line 2: 3 cells where"},
        {"a bad escape", "context\tsource\tcomment\tet\nQFileDialog\tBack\t\tTa\\gasi\n", "line 2: bad escape"},
        {"a text twice", "context\tsource\tcomment\tet\nQFileDialog\tBack\t\tTagasi\n\nQFileDialog\tBack\t\tTaga\n",
         "line 4: the text \"Back\" of QFileDialog is given twice"},
    };
    for (const Case& c : cases) {
        QtTextTable table;
        QString error;
        EXPECT_FALSE(table.parse(c.data, lang::Estonian, &error)) << c.what;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << c.what << ": " << error.toStdString();
    }
}

// The language of the program, put back after each test.
class QtTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UIStrings::InitUIStrings();
        m_language = UIStrings::UILanguage();
        QtTexts::follow();
    }
    void TearDown() override { UIStrings::setUILanguage(m_language); }

    static QString qt(const char* context, const char* source, const char* comment = nullptr)
    {
        return QCoreApplication::translate(context, source, comment);
    }

private:
    int m_language = 0;
};

TEST_F(QtTextsTest, QtSpeaksTheProgramsLanguageAndFollowsASwitch)
{
    struct Case {
        int language;
        const char* lookIn;   // QFileDialog's "Look in:"
        const char* drive;    // a text Qt's own Latvian and Finnish files lack
        const char* cancel;   // the program's own word for Cancel (Qt's Finnish has another)
    };
    const Case cases[] = {
        {lang::Latvian, nullptr, "Disks", "Atcelt"},
        {lang::Estonian, "Asukoht:", "Ketas", "Katkesta"},
        {lang::Finnish, nullptr, "Asema", "Peruuta"},
        {lang::English, "Look in:", "Drive", "Cancel"},
        {lang::Latvian, nullptr, "Disks", "Atcelt"},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(QtTexts::installed(), c.language);
        const QString lookIn = qt("QFileDialog", "Look in:");
        if (c.lookIn)
            EXPECT_EQ(lookIn, QString::fromUtf8(c.lookIn)) << c.language;
        else   // Qt's own file of the language
            EXPECT_NE(lookIn, QStringLiteral("Look in:")) << c.language;
        EXPECT_EQ(qt("QAbstractFileIconProvider", "Drive"), QString::fromUtf8(c.drive)) << c.language;
        EXPECT_EQ(qt("QPlatformTheme", "Cancel"), QString::fromUtf8(c.cancel)) << c.language;
    }
}

TEST_F(QtTextsTest, QtsOwnFilesServeTheLanguagesTheyHave)
{
    // Debian's qt6-translations-l10n has Latvian and Finnish, no Estonian.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (int language : {lang::Latvian, lang::Finnish}) {
        QTranslator file;
        EXPECT_TRUE(file.load(QtTexts::qtCatalog(language), folder)) << QtTexts::qtCatalog(language).toStdString();
    }
    EXPECT_TRUE(QtTexts::qtCatalog(lang::English).isEmpty());
    // Latvian over Qt's file: its "Look in:" with our "Drive" beside it.
    UIStrings::setUILanguage(lang::Latvian);
    QTranslator file;
    ASSERT_TRUE(file.load(QtTexts::qtCatalog(lang::Latvian), folder));
    EXPECT_EQ(qt("QFileDialog", "Look in:"), file.translate("QFileDialog", "Look in:"));
}

TEST_F(QtTextsTest, EachLanguageHasItsOwnCalendar)
{
    struct Case {
        int language;
        QLocale::Language locale;
        const char* january;
        const char* monday;
    };
    const Case cases[] = {
        {lang::English, QLocale::English, "january", "monday"},
        {lang::Estonian, QLocale::Estonian, "jaanuar", "esmaspäev"},
        {lang::Latvian, QLocale::Latvian, "janvāris", "pirmdiena"},
        {lang::Finnish, QLocale::Finnish, "tammikuu", "maanantai"},
    };
    for (const Case& c : cases) {
        const QLocale locale = QtTexts::localeOf(c.language);
        EXPECT_EQ(locale.language(), c.locale) << c.language;
        EXPECT_EQ(locale.standaloneMonthName(1).toLower(), QString::fromUtf8(c.january)) << c.language;
        EXPECT_EQ(locale.standaloneDayName(1).toLower(), QString::fromUtf8(c.monday)) << c.language;
        EXPECT_EQ(locale.firstDayOfWeek(), Qt::Monday) << c.language;
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(QtTexts::locale().language(), c.locale);
    }
}

}  // namespace
