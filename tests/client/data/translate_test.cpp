// Identifier translation in each language, value lists, option placeholders
// and column lengths.
#include "data_fixture.h"

#include "components/dataserver/server/connection.h"
#include "shared/textutil.h"

namespace {

using namespace qel;
using datatest::BackendTest;

// Fills the language table through an administrator, then tests through a separate program
// session. Rows that the tests add later come from further administrator logons to the same m_db.
class TranslateTest : public BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        // A skip or fatal failure in the base SetUp does not stop this function by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = newDatabase();
        ASSERT_FALSE(HasFatalFailure());
        auto admin = logon(m_db);
        ASSERT_FALSE(HasFatalFailure());
        // The gaps are deliberate: GRArticle lacks a Finnish name to test the fallback, Odd has
        // "?" for Estonian, and @Ref is stored with its "@" included.
        const char* rows[][6] = {
            // Name, ENG, EST, LAT, FIN, RUS
            {"GRArticle", "Article", "Artikkel", "Prece", "", ""},
            {"Code", "Code", "Kood", "Kods", "Koodi", ""},
            {"Name", "Name", "Nimi", "Nosaukums", "Nimi", ""},
            {"Total", "Total", "Kokku", "Kopa", "Yhteens\xc3\xa4", ""},
            {"Odd", "Odd", "?", "", "", ""},
            {"@Ref", "Reference", "Viide", "", "", ""},
        };
        for (const auto& r : rows) {
            QStringList values;
            // An empty cell is stored as NULL, not as an empty string, so a missing translation is
            // truly absent.
            for (const char* v : r)
                values << (*v ? text::SQLQuote(QString::fromUtf8(v)) : QStringLiteral("NULL"));
            exec(admin, QStringLiteral("INSERT INTO QELLanguage (Name, ENG, EST, LAT, FIN, RUS) VALUES (%1)")
                            .arg(values.join(QLatin1Char(','))));
        }
        admin->Destroy();
        // The session under test is opened only after the rows are in place, so it cannot have
        // read an empty language table.
        m_session = logonAsProgram(m_db);
    }

    QString m_db;
    DataGlobalsPtr m_session;
};

TEST_P(TranslateTest, IdentifiersInEachLanguage)
{
    // One translation: the text, the code it is written in, the code wanted and the result. As the
    // rows show, 2 is the identifier itself, 3 English, 4 Estonian, 6 Latvian and 8 Finnish.
    struct Case {
        const char* text;
        int from;
        int to;
        const char* expected;
    };
    // Names are looked up one by one and everything between them is kept, so
    // "Code*Name+(Code)/Total" keeps its operators and brackets. An unknown name passes through
    // without stopping the others: "Nowhere.Code" gives "Nowhere.Kood".
    const Case cases[] = {
        {"GRArticle.Code", 2, 3, "Article.Code"},
        {"GRArticle.Code.Name", 2, 4, "Artikkel.Kood.Nimi"},   // every part on its own
        {"GRArticle", 2, 6, "Prece"},
        {"GRArticle", 2, 8, "Article"},                         // no Finnish name: English
        {"Code", 2, 8, "Koodi"},
        {"Total", 2, 8, "Yhteens\xc3\xa4"},
        {"Artikkel.Kood", 4, 2, "GRArticle.Code"},
        {"Prece.Kods", 6, 2, "GRArticle.Code"},
        {"Article", 8, 2, "GRArticle"},                         // taken as English
        {"artikkel", 4, 3, "Article"},                          // without regard to case
        {"@Total", 2, 4, "@Kokku"},                             // "@" stays
        {"@Ref", 2, 4, "Viide"},                                // a name known with its "@"
        {"@Nowhere", 2, 4, "@Nowhere"},
        {" Code ", 2, 4, "Kood"},
        {"Odd", 2, 4, "Odd"},                                   // "?" gives the input
        {"Nowhere.Code", 2, 4, "Nowhere.Kood"},
        {"Code*Name+(Code)/Total", 2, 4, "Kood*Nimi+(Kood)/Kokku"},
        {"", 2, 4, ""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(m_session->Translate(text, c.from, c.to), QString::fromUtf8(c.expected)) << c.text;
        // The same text through the shared data map, where 1 selects the session's server; both
        // ways must agree.
        EXPECT_EQ(QELDataMap::instance().Translate(text, c.from, c.to, 1).toText(), QString::fromUtf8(c.expected))
            << c.text;
    }
    // Without a server the text comes back.
    EXPECT_EQ(QELDataMap::instance().Translate(QStringLiteral("Code"), 2, 4, 2).toText(), QStringLiteral("Code"));
    EXPECT_EQ(QELDataGlobals::create()->Translate(QStringLiteral("Code"), 2, 4), QStringLiteral("Code"));
}

TEST_P(TranslateTest, ValueListsAreTranslatedInFullWithoutInjection)
{
    auto admin = logon(m_db);
    auto conn = admin->QELConnect();
    QList<int32_t> ids;
    // The first code and the first name contain commas, to test both the reading of the input list
    // and the writing of the result.
    const char* companies[][2] = {{"A,1", "Alpha, Ltd"}, {"B", "Beta"}, {"C", "Gamma"}};
    for (const auto& c : companies)
        ids << conn->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("Name")},
                               {Variant(QLatin1String(c[0])), Variant(QLatin1String(c[1]))});
    // Makes the checks independent of row order. It splits at every comma, doubled ones too:
    // "Alpha,, Ltd,Beta" falls into "Alpha", "", " Ltd" and "Beta", which sort and join to "|
    // Ltd|Alpha|Beta". The leading bar in the first check below is that empty part. The lower-case
    // "b" there also shows that codes match without regard to case and surrounding spaces.
    auto sorted = [](const QString& list) {
        QStringList parts = list.split(QLatin1Char(','));
        parts.sort();
        return parts.join(QLatin1Char('|'));
    };

    // ",," is a comma inside a value; commas of text results are doubled.
    EXPECT_EQ(sorted(m_session->TranslateList(QStringLiteral("A,,1, b"), QStringLiteral("GRCompany"), QStringLiteral("Code"),
                                              QStringLiteral("Name"))),
              QStringLiteral("| Ltd|Alpha|Beta"));
    EXPECT_EQ(sorted(m_session->TranslateList(QStringLiteral("%1, %2").arg(ids[1]).arg(ids[2]), QStringLiteral("GRCompany"),
                                              QStringLiteral("ID"), QStringLiteral("Code"))),
              QStringLiteral("B|C"));
    // A value that is no number cannot reach a number field's statement.
    EXPECT_EQ(m_session->TranslateList(QStringLiteral("%1, 1) OR (1=1").arg(ids[1]), QStringLiteral("GRCompany"),
                                       QStringLiteral("ID"), QStringLiteral("Code")),
              QStringLiteral("B"));
    // An apostrophe stays inside its literal.
    EXPECT_EQ(m_session->TranslateList(QStringLiteral("x') OR ('1'='1"), QStringLiteral("GRCompany"), QStringLiteral("Code"),
                                       QStringLiteral("Name")),
              QString());
    // The link filter limits; one the server cannot run is dropped.
    EXPECT_EQ(m_session->TranslateList(QStringLiteral("B,C"), QStringLiteral("GRCompany"), QStringLiteral("Code"),
                                       QStringLiteral("Name"), QStringLiteral("Code <> 'B'")),
              QStringLiteral("Gamma"));
    // Both rows come back, so a failing filter widens the result instead of emptying it. Callers
    // cannot rely on the filter having been applied.
    EXPECT_EQ(sorted(m_session->TranslateList(QStringLiteral("B,C"), QStringLiteral("GRCompany"), QStringLiteral("Code"),
                                              QStringLiteral("Name"), QStringLiteral("NoSuchColumn = 1"))),
              QStringLiteral("Beta|Gamma"));
    // A long list is never cut: it goes in several statements.
    QStringList many;
    // These 1200 numbers are fillers that match no company. The two real IDs sit at position 700
    // and at the very end, so a list cut short would lose at least one of them.
    for (int i = 0; i < 1200; ++i)
        many << QString::number(100000 + i);
    many.insert(700, QString::number(ids[2]));
    many << QString::number(ids[1]);
    EXPECT_EQ(sorted(m_session->TranslateList(many.join(QLatin1Char(',')), QStringLiteral("GRCompany"),
                                              QStringLiteral("ID"), QStringLiteral("Code"))),
              QStringLiteral("B|C"));
    // Nothing to do.
    EXPECT_EQ(m_session->TranslateList(QStringLiteral("  "), QStringLiteral("GRCompany"), QStringLiteral("ID"),
                                       QStringLiteral("Code")),
              QStringLiteral("  "));
    // Without a server the list comes back as it was given, not empty.
    EXPECT_EQ(QELDataGlobals::create()->TranslateList(QStringLiteral("1"), QStringLiteral("GRCompany"), QStringLiteral("ID"),
                                                      QStringLiteral("Code")),
              QStringLiteral("1"));
}

TEST_P(TranslateTest, OptionPlaceholders)
{
    // Stored first, so that "none" in the placeholders below can only appear if the stored value
    // is missed.
    m_session->QELConnect()->WriteOption(0, QStringLiteral("General"), QStringLiteral("DocFiles"),
                                         QStringLiteral("/srv/docs"));
    // A placeholder reads [category#name#default]. The stored value wins over the default, and the
    // text around it is kept.
    EXPECT_EQ(m_session->TextEx(QStringLiteral("Files in [General#DocFiles#none]!")), QStringLiteral("Files in /srv/docs!"));
    EXPECT_EQ(m_session->TextEx(QStringLiteral("[General#NotStored#fallback]")), QStringLiteral("fallback"));
    // With an empty default and nothing stored there is nothing to put in, so the placeholder
    // stays as written.
    EXPECT_EQ(m_session->TextEx(QStringLiteral("[General#NotStored#]")), QStringLiteral("[General#NotStored#]"));
    // Two parts are not enough: without a second "#" the brackets are ordinary text.
    EXPECT_EQ(m_session->TextEx(QStringLiteral("[a#b]")), QStringLiteral("[a#b]"));
    EXPECT_EQ(m_session->TextEx(QStringLiteral("x[ab]")), QStringLiteral("x[ab]"));
    // A closing bracket ahead of the first opening one leaves the whole text unchanged, even
    // though a valid placeholder follows.
    EXPECT_EQ(m_session->TextEx(QStringLiteral("] before [General#DocFiles#none]")),
              QStringLiteral("] before [General#DocFiles#none]"));
    EXPECT_EQ(QELDataGlobals::create()->TextEx(QStringLiteral("[General#DocFiles#none]")),
              QStringLiteral("[General#DocFiles#none]"));
}

TEST_P(TranslateTest, ColumnLengthsAreAskedOncePerTypeAndColumn)
{
    auto admin = logon(m_db);
    exec(admin, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('A', 'abcdef')"));
    // The length is that of the longest stored text, "abcdef", not the declared width of the
    // column.
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("GRCompany"), QStringLiteral("Name")), 6);
    exec(admin, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('B', 'abcdefghij')"));
    // The answer is still 6 although a name of 10 characters now exists: the first measurement is
    // kept. The other spelling shows that type and column are matched without regard to case.
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("grcompany"), QStringLiteral("NAME")), 6);
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("GRCompany"), QStringLiteral("Code")), 1);
    // A column the server does not know gives 0 rather than an error, as does an object without a
    // logon.
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("GRCompany"), QStringLiteral("NoSuchColumn")), 0);
    EXPECT_EQ(QELDataGlobals::create()->GetColumnMaxChars(QStringLiteral("GRCompany"), QStringLiteral("Name")), 0);
    // The kept lengths belong to a session, so a new logon measures again and finds 10.
    EXPECT_EQ(logon(m_db)->GetColumnMaxChars(QStringLiteral("GRCompany"), QStringLiteral("Name")), 10);

    // A column with no text yet is measured again once it has some.
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("GRBarCode"), QStringLiteral("Code")), 0);
    // The earlier 0 must not have been kept; "4740001" then gives 7 in the same session.
    exec(admin, QStringLiteral("INSERT INTO GRBarCode (Code) VALUES ('4740001')"));
    EXPECT_EQ(m_session->GetColumnMaxChars(QStringLiteral("GRBarCode"), QStringLiteral("Code")), 7);
}

// Runs the suite's TEST_P bodies for the data backends; without an instantiation they have no
// parameters to run with.
QEL_DATA_BACKENDS(TranslateTest);

}  // namespace
