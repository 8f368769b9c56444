/*
 * Checks how stored names of tables, fields and forms turn into captions in the user's language,
 * and how lines of the action log turn into words. The caption functions get their lookups as
 * callables, so a small hash stands in for the database's dictionary or for a form's row. The
 * language is set through a static call on UIStrings, so a test whose result depends on it sets it
 * before asking for a caption. The action log test also puts a command into the shared command
 * list and takes it out again at the end.
 */
#include "shared/namecaptions.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QHash>

using namespace qel;

namespace {

class NameCaptionsTest : public ::testing::Test {
protected:
    // Loads the strings but chooses no language; a new test that compares translated text has to
    // set its own.
    void SetUp() override { UIStrings::InitUIStrings(); }

    // A dictionary as the database's: a few names of each kind, in English.
    static captions::Dictionary dictionary()
    {
        // The hash is static, so the returned lambda needs no capture and stays valid after this
        // function returns. A name the hash lacks gives a null string, which sends the caption
        // functions on to their other sources.
        static const QHash<QString, QString> names = {
            {QStringLiteral("GRCompany"), QStringLiteral("Companies")},
            {QStringLiteral("GRCountry"), QStringLiteral("Countries")},
            {QStringLiteral("Name"), QStringLiteral("Name")},
            {QStringLiteral("Code"), QStringLiteral("Code")},
            {QStringLiteral("ReferenceNo"), QStringLiteral("Reference no.")},
        };
        return [](const QString& name) { return names.value(name); };
    }
};

TEST_F(NameCaptionsTest, TablesShowTheDictionarysCaptionElseTheirWordsWithoutTheKindPrefix)
{
    UIStrings::setUILanguage(lang::English);
    // GRCompany is in the dictionary. DBalanceStore and GRCompanyCat are not, and their captions
    // cannot be made from their words, so they come from the program's own strings. VDSpareDoc is
    // known to neither: it loses VD and is split into "Spare doc". VAT stays in capitals and
    // whole.
    const std::pair<const char*, const char*> cases[] = {
        {"GRCompany", "Companies"},   {"DBalanceStore", "Stock balances by date"}, {"VDBalanceDoc", "Balance vouchers"},
        {"GRCompanyCat", "Company groups"}, {"WDHoldback", "Deduction documents"},  {"QELUser", "User"},
        {"CDMovement", "Fixed asset transfers"}, {"VDSpareDoc", "Spare doc"}, {"Backup", "Backup"},
        {"Repair_Database", "Repair database"},
        {"VAT", "VAT"},               {"", ""},
    };
    for (const auto& [name, caption] : cases)
        EXPECT_EQ(captions::tableCaption(QString::fromUtf8(name), dictionary()), QString::fromUtf8(caption)) << name;
}

TEST_F(NameCaptionsTest, FieldPathsShowEachLevelsCaption)
{
    UIStrings::setUILanguage(lang::English);
    // In IDGRCountry.Code the ID in front is dropped, GRCountry gives "Countries" and Code gives
    // "Code", joined as "Countries > Code". A trailing " (filter)" is kept behind the last level,
    // and * stands for all fields at whatever level it appears.
    const std::pair<const char*, const char*> cases[] = {
        {"Partner.Name", "Partner > Name"},
        {"ApproxDifference", "Approx difference"},
        {"record_state", "Record state"},
        {"IDGRCountry.Code", "Countries > Code"},
        {"IDGRCountry.Code (filter)", "Countries > Code (filter)"},
        {"IDDRStore", "Stores"},
        {"Head.*", "Header > all fields"},
        {"*", "all fields"},
        {"ReferenceNo", "Reference no."},
        {"BookState", "Booking state"},
        {"", ""},
    };
    for (const auto& [path, caption] : cases)
        EXPECT_EQ(captions::fieldPathCaption(QString::fromUtf8(path), dictionary()), QString::fromUtf8(caption))
            << path;
    // No dictionary: the names in words all the same.
    EXPECT_EQ(captions::fieldPathCaption(QStringLiteral("IDGRCountry.Code"), {}), QStringLiteral("Country > Code"));
}

TEST_F(NameCaptionsTest, TheProgramsOwnCaptionsFollowTheLanguage)
{
    // The dictionary passed below is empty, so a translated caption here can come only from the
    // program's own strings.
    struct Case {
        int language;
        const char* path;
        const char* caption;
    } cases[] = {
        {lang::English, "Head.record_state (filter)", "Header > Record state (filter)"},
        {lang::Estonian, "Head.record_state (filter)", "Päis > Kirje olek (filter)"},
        {lang::Latvian, "Head.record_state (filter)", "Galvene > Ieraksta stāvoklis (filtrs)"},
        {lang::Finnish, "Head.record_state (filter)", "Otsikko > Tietueen tila (suodatin)"},
        {lang::Finnish, "Head.*", "Otsikko > kaikki kentät"},
        {lang::Latvian, "BookState", "Grāmatošanas stāvoklis"},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        EXPECT_EQ(captions::fieldPathCaption(QString::fromUtf8(c.path), {}), QString::fromUtf8(c.caption))
            << c.language << " " << c.path;
    }
}

TEST_F(NameCaptionsTest, AFormShowsItsNameInTheLanguageElseEnglishElseTheStoredName)
{
    // There is no Latvian column, so Latvian expects the English name. Estonian expects the plain
    // Name although an English one exists.
    const QHash<QString, QString> row = {
        {QStringLiteral("Name"), QStringLiteral("Müügiarved")},
        {QStringLiteral("Name_ENG"), QStringLiteral("Sales invoices")},
        {QStringLiteral("Name_FIN"), QStringLiteral("Myyntilaskut")},
    };
    // A column the row lacks comes back as a null string, which counts as no name in that
    // language.
    const auto column = [&row](const QString& c) { return row.value(c); };
    const std::pair<int, const char*> cases[] = {
        {lang::English, "Sales invoices"}, {lang::Estonian, "Müügiarved"},
        {lang::Latvian, "Sales invoices"}, {lang::Finnish, "Myyntilaskut"},
    };
    for (const auto& [language, caption] : cases)
        EXPECT_EQ(captions::formCaption(language, column), QString::fromUtf8(caption)) << language;
    const auto onlyStored = [](const QString& c) { return c == QLatin1String("Name") ? QStringLiteral("Loend") : QString(); };
    EXPECT_EQ(captions::formCaption(lang::English, onlyStored), QStringLiteral("Loend"));
}

TEST_F(NameCaptionsTest, DesignToolsShowTheInternalNameBesideADifferentCaption)
{
    // "Partner > Name" differs from "Partner.Name", so the stored name follows in brackets; "Code"
    // equals its caption and is shown once.
    EXPECT_EQ(captions::withInternalName(QStringLiteral("Partner > Name"), QStringLiteral("Partner.Name")),
              QStringLiteral("Partner > Name [Partner.Name]"));
    EXPECT_EQ(captions::withInternalName(QStringLiteral("Code"), QStringLiteral("Code")), QStringLiteral("Code"));
}

}  // namespace

#include "shared/actionlog.h"
#include "shared/commands.h"

namespace {

// The problem report's list of the last actions reads as words in the
// user's language: no "cmdExec:cmdFilePrintSetup", no "QELMDIMain".
TEST_F(NameCaptionsTest, TheActionLogReadsInTheUsersLanguage)
{
    // The log line holds only the command's name, so the command must be registered for its
    // caption to be found.
    QELCommands::instance().Add(9901, QStringLiteral("cmdTestPrintSetup"), buttontext::OK, 0, 0, 0);
    struct Case {
        int language;
        const char* command;   // %1 the command's caption
        const char* left;
    } cases[] = {
        {lang::English, "16.12.26 15:15:27 Command: %1", "16.12.26 15:15:28 Window left: main window"},
        {lang::Estonian, "16.12.26 15:15:27 Käsk: %1", "16.12.26 15:15:28 Aknast lahkuti: peaaken"},
        {lang::Latvian, "16.12.26 15:15:27 Komanda: %1", "16.12.26 15:15:28 Logs pamests: galvenais logs"},
        {lang::Finnish, "16.12.26 15:15:27 Komento: %1", "16.12.26 15:15:28 Ikkunasta poistuttiin: pääikkuna"},
    };
    for (const Case& c : cases) {
        UIStrings::setUILanguage(c.language);
        // The expected caption is read from the same string the command was registered with, less
        // the & that marks its shortcut letter, so the cases hold only the words around it.
        QString caption = UIStrings::GetUIString(buttontext::OK);
        caption.remove(QLatin1Char('&'));
        EXPECT_EQ(ActionLog::readable(QStringLiteral("16.12.26 15:15:27 cmdExec:cmdTestPrintSetup")),
                  QString::fromUtf8(c.command).arg(caption))
            << c.language;
        EXPECT_EQ(ActionLog::readable(QStringLiteral("16.12.26 15:15:28 frmDeactivate:QELMDIMain")),
                  QString::fromUtf8(c.left))
            << c.language;
    }
    // What it does not know stays as it is.
    EXPECT_EQ(ActionLog::readable(QStringLiteral("16.12.26 15:15:29 a line of a script")),
              QStringLiteral("16.12.26 15:15:29 a line of a script"));
    // The command list is a singleton and outlives this test. The checks above are EXPECTs, so
    // this line is reached even when one of them fails.
    QELCommands::instance().Remove(QStringLiteral("cmdTestPrintSetup"));
}

}  // namespace
