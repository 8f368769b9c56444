// The SQL literal helpers against a real database: apostrophes, wildcards,
// non-ASCII text, numbers and dates reach the database as written and come
// back unchanged; and the server functions that ask the database.
#include "data_fixture.h"

#include "components/dataserver/server/connection.h"
#include "shared/servfunctions/servfunctions.h"
#include "shared/textutil.h"

namespace {

using namespace qel;
using datatest::AdminSessionTest;
using datatest::fieldTexts;
namespace sf = qel::QELServFunctions;

// The tests write rows through the administrator's session from AdminSessionTest and read them
// back through the same server, so a literal passes through the statement translator both ways.
class LiteralsTest : public AdminSessionTest {
protected:
    // The Names of the companies meeting a condition, sorted.
    QStringList names(const QString& condition)
    {
        ObjectPtr o = m_admin->Server()->OpenRecords(QStringLiteral("GRCompany"), QStringLiteral("Name"), condition, {}, 3);
        auto c = std::dynamic_pointer_cast<ds::QELObjCache>(o);
        // Not fatal: when the records do not open, fieldTexts() turns the null cache into an empty
        // list, and the caller's comparison fails as well.
        EXPECT_TRUE(c) << condition.toStdString() << ": " << m_admin->Server()->lastOpenError().toStdString();
        return fieldTexts(c, QStringLiteral("Name"));
    }
};

TEST_P(LiteralsTest, TextLiteralsRoundTrip)
{
    // "50X off" and "underXscore" are decoys: they would match "50% off" and "under_score" if "%"
    // or "_" acted as a wildcard.
    const QStringList values = {
        QStringLiteral("O'Brien"),       QStringLiteral("''; DELETE FROM GRCompany; --"), QStringLiteral("50% off"),
        QStringLiteral("under_score"),   QStringLiteral("a*b?[c]#d"),                     QStringLiteral("\u00d5un \u00c4\u0161"),
        QStringLiteral("quote\"double"), QStringLiteral("50X off"),                       QStringLiteral("underXscore"),
        // What the statement translator must leave alone inside a literal.
        QStringLiteral("Tom & Jerry"),   QStringLiteral("x -- y /* z */;"),              QStringLiteral("#1/2/2003#"),
        QStringLiteral("back\\slash\\"), QStringLiteral("a\\'b $1 $$ :n"),              QStringLiteral("line\r\nbreak\ttab"),
        QStringLiteral("\U0001F600 \u041F\u0440\u0438 e\u0301"), QStringLiteral("True"),   QStringLiteral("'"),
    };
    // Every row gets the same Code, so only the Name can tell the rows apart. The quoting doubles
    // apostrophes: O'Brien goes into the statement as 'O''Brien'.
    for (const QString& v : values)
        exec(m_admin, QStringLiteral("INSERT INTO GRCompany (Code, Name) VALUES ('C', %1)").arg(text::SQLQuote(v)));
    // An empty condition reads the whole table, so all 18 values must be there, including the one
    // that spells out a DELETE.
    EXPECT_EQ(names(QString()).size(), values.size());   // nothing was deleted

    // The server compares without regard to case, but the QStringList comparison is exact, so this
    // also proves that the text came back letter for letter.
    for (const QString& v : values)
        EXPECT_EQ(names(QStringLiteral("Name = ") + text::SQLQuote(v)), QStringList{v}) << v.toStdString();
    // Texts compare without regard to case, non-ASCII letters included.
    EXPECT_EQ(names(QStringLiteral("Name = ") + text::SQLQuote(QStringLiteral("\u00f5UN \u00e4\u0160"))),
              QStringList{QStringLiteral("\u00d5un \u00c4\u0161")});
    // Each value found through its escaped LIKE pattern, and only it.
    for (const QString& v : values)
        EXPECT_EQ(names(QStringLiteral("Name LIKE ") + text::SQLQuote(text::EscapeLikePattern(v))), QStringList{v})
            << v.toStdString();
    // A doubled second character (the literal helper's second argument).
    EXPECT_EQ(text::SQLQuote(QStringLiteral("a%b"), QStringLiteral("%")), QStringLiteral("'a%%b'"));

    // Literal wildcards: escaped patterns find only the row that holds them.
    EXPECT_EQ(names(QStringLiteral("Name LIKE ") + text::SQLQuote(QStringLiteral("*") + text::EscapeLikePattern(QStringLiteral("a*b?[c]#d")) + QStringLiteral("*"))),
              QStringList{QStringLiteral("a*b?[c]#d")});
    // Here the asterisk is left unescaped and acts as a wildcard, while the doubled apostrophe
    // stands for a single one: the pattern means names that begin with O'B.
    EXPECT_EQ(names(QStringLiteral("Name LIKE 'O''B*'")), QStringList{QStringLiteral("O'Brien")});
    // Were "%" or "_" taken as a wildcard, the decoy row would be found too and the list would
    // hold two names.
    for (const char* literal : {"50% off", "under_score"})
        EXPECT_EQ(names(QStringLiteral("Name LIKE ") + text::SQLQuote(text::EscapeLikePattern(QLatin1String(literal)))),
                  QStringList{QLatin1String(literal)})
            << literal;
    // What FindEx builds keeps "%" and "_" literal as well.
    EXPECT_EQ(names(SDObject::findCondition(QStringLiteral("Name"), QStringLiteral("50%"), 10, 0, false)),
              QStringList{QStringLiteral("50% off")});
    // The search text is only the beginning of the name. With "_" as a wildcard, "under_" would
    // find underXscore as well.
    EXPECT_EQ(names(SDObject::findCondition(QStringLiteral("Name"), QStringLiteral("under_"), 10, 2, false)),
              QStringList{QStringLiteral("under_score")});
}

TEST_P(LiteralsTest, DateAndNumberLiteralsRoundTrip)
{
    auto conn = m_admin->QELConnect();
    // A date is a number of days, with the time of day as its fraction. For the moment below,
    // 14:07:09 is 50829 of 86400 seconds, which adds about 0.588 to the day.
    const Variant day = Variant::fromDate(dateSerial(2009, 3, 5));
    const Variant moment = Variant::fromDate(dateSerial(2009, 3, 5) + timeSerial(14, 7, 9));
    // The flag of FormatDateLiteral decides whether the time is written. The amount "12,5" has to
    // become 12.5 first: left as it is, its comma would split it into two values, making five for
    // four columns.
    exec(m_admin, QStringLiteral("INSERT INTO SDInvoice (DocNo, DocDate, DealDate, TotalAmount) VALUES ('D1', %1, %2, %3)")
                  .arg(sf::FormatDateLiteral(day, false), sf::FormatDateLiteral(moment, true),
                       sf::DecimalCommaToDot(Variant(QStringLiteral("12,5")))));
    // D2 gets no DealDate and no TotalAmount, so conditions on those fields can only find D1.
    exec(m_admin, QStringLiteral("INSERT INTO SDInvoice (DocNo, DocDate) VALUES ('D2', %1)")
                  .arg(sf::FormatDateLiteral(Variant::fromDate(dateSerial(1999, 12, 31)), false)));

    // Answers null when the records cannot be opened, so each result is asserted before it is
    // used.
    auto open = [&](const QString& filter) {
        return std::dynamic_pointer_cast<ds::QELObjCache>(
            m_admin->Server()->OpenRecords(QStringLiteral("SDInvoice"), QStringLiteral("DocNo"), filter, {}, 3));
    };
    auto row = open(QStringLiteral("DocNo = 'D1'"));
    ASSERT_TRUE(row);
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(row->Field(QStringLiteral("DocDate")).toDate(), day.toDate());
    // The time is a binary fraction that may be rounded on its way through the database. The
    // tolerance of 1e-6 days is less than a tenth of a second.
    EXPECT_NEAR(row->Field(QStringLiteral("DealDate")).toDate(), moment.toDate(), 1e-6);
    EXPECT_DOUBLE_EQ(row->Field(QStringLiteral("TotalAmount")).toDouble(), 12.5);

    struct Case {
        QString filter;
        const char* docs;
    };
    // D1 is dated 2009-03-05 and D2 1999-12-31. The strict "greater than" on D2's own day must
    // leave D2 out, which shows that the stored date and the literal mean exactly the same day.
    const Case cases[] = {
        {QStringLiteral("DocDate = ") + sf::FormatDateLiteral(day, false), "D1"},
        {QStringLiteral("DealDate = ") + sf::FormatDateLiteral(moment, true), "D1"},
        {QStringLiteral("DocDate < ") + sf::FormatDateLiteral(Variant::fromDate(dateSerial(2000, 1, 1)), false), "D2"},
        {QStringLiteral("DocDate > ") + sf::FormatDateLiteral(Variant::fromDate(dateSerial(1999, 12, 31)), false), "D1"},
        {QStringLiteral("TotalAmount = ") + sf::DecimalCommaToDot(Variant(QStringLiteral("12,5"))), "D1"},
    };
    for (const Case& c : cases) {
        auto rows = open(c.filter);
        ASSERT_TRUE(rows) << c.filter.toStdString();
        EXPECT_EQ(fieldTexts(rows, QStringLiteral("DocNo")).join(QLatin1Char(',')), QLatin1String(c.docs))
            << c.filter.toStdString();
    }
}

// Each date is written as a literal, found again by that literal, and the value read back must
// format to the same literal. As an example of a negative date, 1899-12-29 is day -1; taking off
// half a day gives -1.5, which stands for noon on that same day.
TEST_P(LiteralsTest, DateLiteralsAtTheEdgesRoundTrip)
{
    // Before 1900 (a time before the first day counts forward from its day),
    // the first day, a leap day, the last second of the last year.
    const double dates[] = {
        dateSerial(1850, 6, 15) + timeSerial(8, 0, 1),  dateSerial(1899, 12, 29) - timeSerial(12, 0, 0),
        dateSerial(1899, 12, 30),                       dateSerial(1001, 1, 1),
        dateSerial(2000, 2, 29) + timeSerial(23, 0, 0), dateSerial(9999, 12, 31) + timeSerial(23, 59, 59),
    };
    int n = 0;
    for (double d : dates) {
        const Variant v = Variant::fromDate(d);
        const QString day = sf::FormatDateLiteral(v, false);
        const QString moment = sf::FormatDateLiteral(v, true);
        // Gives the rows the numbers E1 to E6, so the row found can be matched with the date that
        // was written.
        const QString no = QStringLiteral("E%1").arg(++n);
        exec(m_admin, QStringLiteral("INSERT INTO SDInvoice (DocNo, DocDate, DealDate) VALUES ('%1', %2, %3)").arg(no, day, moment));
        auto rows = std::dynamic_pointer_cast<ds::QELObjCache>(m_admin->Server()->OpenRecords(
            QStringLiteral("SDInvoice"), {}, QStringLiteral("DealDate = %1 AND DocDate = %2").arg(moment, day), {}, 3));
        ASSERT_TRUE(rows) << moment.toStdString() << ": " << m_admin->Server()->lastOpenError().toStdString();
        // Fatal, because the fields are read from this row next. The six dates differ, so a second
        // row would mean that two literals had run together.
        ASSERT_EQ(rows->RecordCount(), 1) << moment.toStdString();
        rows->MoveFirst();
        EXPECT_EQ(rows->Field(QStringLiteral("DocNo")).toText(), no);
        // Literals are compared instead of the numbers behind them, so a rounding too small to
        // change the written second does not matter.
        EXPECT_EQ(sf::FormatDateLiteral(rows->Field(QStringLiteral("DealDate")), true), moment);
        EXPECT_EQ(sf::FormatDateLiteral(rows->Field(QStringLiteral("DocDate")), false), day);
    }
}

TEST_P(LiteralsTest, RightsConditionForms)
{
    // The new user's ID ties the rights rows to Mari, and it is also what "#uid" in a condition
    // turns into.
    const int32_t mari = addUser(m_admin, QStringLiteral("Mari"), QStringLiteral("pw"));
    // This inactive row has a blank object name. With GRCompany in it, it would be the user's
    // first row for that type and take the place of the active one below.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FActive) "
                             "VALUES (%1, 'REGISTER', '', 30, 0)")
                  .arg(mari));
    // Rows that do not count: another user's, another category. (The server
    // takes a user's first row of a category and object, active or not.)
    const int32_t other = addUser(m_admin, QStringLiteral("Juhan"), QStringLiteral("pw"));
    struct Row {
        int32_t user;
        const char* category;
        const char* active;
    };
    // Both rows carry the condition Code = 'Q', so if either were picked by mistake, it would show
    // in the texts expected below.
    for (const Row& r : {Row{other, "REGISTER", "-1"}, Row{mari, "DOCUMENT", "-1"}})
        exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                                 "VALUES (%1, '%2', 'GRCompany', 30, '#.Code = ''Q''', %3)")
                      .arg(r.user)
                      .arg(QLatin1String(r.category), QLatin1String(r.active)));
    // Two active rows: the first one counts.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                             "VALUES (%1, 'REGISTER', 'GRCompany', 30, '  #.Code LIKE ''A*'' OR #.Name = ''#uid''  ', -1)")
                  .arg(mari));
    // Inserted second, so its 'Z' must not appear in any result.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                             "VALUES (%1, 'REGISTER', 'GRCompany', 30, '#.Code = ''Z''', -1)")
                  .arg(mari));
    // A blank condition is none.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                             "VALUES (%1, 'REGISTER', 'GRArticle', 30, '   ', -1)")
                  .arg(mari));
    // Kept in the order of the codes: ids[0] is A1, ids[1] is B1 and ids[2] is A2.
    QList<int32_t> ids;
    for (const char* code : {"A1", "B1", "A2"})
        ids << m_admin->QELConnect()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QLatin1String(code))});
    // Mari logs on only after the rows are in place, because a session keeps the rights it has
    // read. Later changes to the table are therefore checked with a new logon or a reload.
    auto s = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    const ObjectPtr conn = s->QELConnect();
    const QString uid = QString::number(mari);

    // Without an alias the "#." before each field is dropped, "#uid" becomes the user's ID and the
    // blanks around the condition go.
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("GRCompany"), false, QString(), false),
              QStringLiteral("Code LIKE 'A*' OR Name = '%1'").arg(uid));
    // With an alias, "#." becomes "c." in front of both fields.
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("GRCompany"), false, QStringLiteral("c"), false),
              QStringLiteral("c.Code LIKE 'A*' OR c.Name = '%1'").arg(uid));
    // The third argument asks for the IDs of the matching rows instead of the condition. A1 and A2
    // fit 'A*', B1 does not, and no Name equals the user's ID.
    QStringList idList = sf::RightsFilterCondition(conn, QStringLiteral("GRCompany"), true, QString(), false).split(QLatin1Char(','));
    idList.sort();
    QStringList expectedIds = {QString::number(ids[0]), QString::number(ids[2])};
    // Both lists are sorted as text, so the order in which the server answers the IDs does not
    // matter.
    expectedIds.sort();
    EXPECT_EQ(idList, expectedIds);
    // The last argument asks for a subquery that selects the IDs, to be placed inside an IN
    // condition.
    const QString sub = sf::RightsFilterCondition(conn, QStringLiteral("GRCompany"), false, QString(), true);
    EXPECT_TRUE(sub.startsWith(QStringLiteral("SELECT A23.ID FROM "))) << sub.toStdString();
    auto viaSub = std::dynamic_pointer_cast<ds::QELObjCache>(
        s->Server()->OpenRecords(QStringLiteral("GRCompany"), {}, QStringLiteral("ID IN (") + sub + QLatin1Char(')'), {}, 3));
    ASSERT_TRUE(viaSub) << s->Server()->lastOpenError().toStdString();
    // The same two rows as in the ID list, A1 and A2.
    EXPECT_EQ(viaSub->RecordCount(), 2);

    // No condition: blank, another type, not under rights control, unknown.
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("GRArticle"), false, QString(), false), QString());
    // Mari has no rights row for GRUnit.
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("GRUnit"), false, QString(), false), QString());
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("QELForms"), false, QString(), false), QString());
    EXPECT_EQ(sf::RightsFilterCondition(conn, QStringLiteral("NoSuchType"), false, QString(), false), QString());
    // The checked form tells "no condition" from "could not be found out": here it holds an empty
    // text, while a failure, as further down, holds nothing and tests false.
    EXPECT_EQ(sf::RightsFilterConditionChecked(conn, QStringLiteral("NoSuchType"), false, QString(), false), QString());
    // A type the server does not mark as a register is read in that category
    // by its name, whatever its flags say.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                             "VALUES (%1, 'XTABLES', 'GRArtCompletion', 30, '#.Quantity > 5', -1)")
                  .arg(mari));
    // The two rows differ only in category and number, so "> 1" in the result shows that the
    // REGISTER row was used and not the XTABLES one.
    exec(m_admin, QStringLiteral("INSERT INTO QELUrights (IDQELUser, Category, ObjectName, Granted, FCondition, FActive) "
                             "VALUES (%1, 'REGISTER', 'GRArtCompletion', 30, '#.Quantity > 1', -1)")
                  .arg(mari));
    // A new session is needed to see the rows just added. The type is given in lower case, so its
    // name is matched without regard to case.
    EXPECT_EQ(sf::RightsFilterCondition(logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"))->QELConnect(),
                                        QStringLiteral("grartcompletion"), false, QStringLiteral("x"), false),
              QStringLiteral("x.Quantity > 1"));
    // A condition matching no row gives an empty ID list.
    exec(m_admin, QStringLiteral("UPDATE QELUrights SET FCondition = '#.Code = ''none''' WHERE ObjectName = 'GRCompany'"));
    // The update changed every GRCompany row, whoever owns it and whatever its category, so no old
    // condition is left to be picked. Another logon reads the new one.
    EXPECT_EQ(sf::RightsFilterCondition(logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"))->QELConnect(),
                                        QStringLiteral("GRCompany"), true, QString(), false),
              QString());
    // Without a connection: a failure, which the lenient form answers with "".
    EXPECT_FALSE(sf::RightsFilterConditionChecked(nullptr, QStringLiteral("GRCompany"), false, QString(), false));
    // The lenient form gives the same empty text for a failure as for no condition; a caller that
    // must tell them apart needs the checked form.
    EXPECT_EQ(sf::RightsFilterCondition(nullptr, QStringLiteral("GRCompany"), false, QString(), false), QString());

    // Rights the server cannot read: a failure for a type under rights
    // control; a type outside it never asks for them.
    auto late = logon(m_db, QStringLiteral("Mari"), QStringLiteral("pw"));
    // (On a database server the row tests of its policies go with it.)
    rawExec(m_db, onServer() ? QStringLiteral("DROP TABLE QELUrights CASCADE") : QStringLiteral("DROP TABLE QELUrights"));
    // This session logged on while the table was still there, so the logon itself succeeded. The
    // reload makes the server look for the rights again, now without their table.
    late->Server()->SetProp(ds::serverprop::ReloadOptions, true);   // the server reads its rights anew
    EXPECT_FALSE(sf::RightsFilterConditionChecked(late->QELConnect(), QStringLiteral("GRCompany"), false, QString(), false));
    EXPECT_EQ(sf::RightsFilterCondition(late->QELConnect(), QStringLiteral("GRCompany"), false, QString(), false), QString());
    // Even with the table gone this is an empty text and not a failure, because QELForms is not
    // under rights control.
    EXPECT_EQ(sf::RightsFilterConditionChecked(late->QELConnect(), QStringLiteral("QELForms"), false, QString(), false),
              QString());
}

TEST_P(LiteralsTest, DatabaseQuestions)
{
    const ObjectPtr conn = m_admin->QELConnect();
    EXPECT_TRUE(sf::TableExists(conn, QStringLiteral("GRCompany")));
    EXPECT_FALSE(sf::TableExists(conn, QStringLiteral("NoSuchTable")));
    // Blanks around the name are ignored, and so is its case.
    EXPECT_TRUE(sf::TableExists(conn, QStringLiteral(" grcompany ")));
    // Only a name: a clause or a second statement makes no table of it.
    m_admin->QELConnect()->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("KEEP"))});
    for (const char* notAName : {"GRCompany; DELETE FROM GRCompany", "GRCompany WHERE 1=1", "(SELECT 1) X", "", "  "})
        EXPECT_FALSE(sf::TableExists(conn, QLatin1String(notAName))) << notAName;
    // The row is still there, so the DELETE inside the first of the names was not carried out.
    EXPECT_EQ(rawValue(m_db, QStringLiteral("SELECT Code FROM GRCompany")), QStringLiteral("KEEP"));
    // A query that finds no rows still opens: the answer is about the statement, not about its
    // result.
    EXPECT_TRUE(sf::QueryOpens(conn, QStringLiteral("SELECT Code FROM GRCompany WHERE 1=0")));
    EXPECT_FALSE(sf::QueryOpens(conn, QStringLiteral("SELECT FROM")));
    EXPECT_FALSE(sf::QueryOpens(nullptr, QStringLiteral("SELECT Code FROM GRCompany")));
    // Zero means that no employee is linked to the user.
    EXPECT_EQ(sf::UserEmployeeID(conn), 0);
    // No fields are given because only the ID of the new row is needed.
    const int32_t employee = m_admin->QELConnect()->insertRow(QStringLiteral("EREmployee"), {}, {});
    exec(m_admin, QStringLiteral("UPDATE QELUser SET IDEREmployee = %1 WHERE ID = %2").arg(employee).arg(m_admin->UserID()));
    // The same connection gives the new answer without another logon, so the link is not kept from
    // the time of the logon.
    EXPECT_EQ(sf::UserEmployeeID(conn), employee);
}

TEST_P(LiteralsTest, ArgumentCodesBecomeIDs)
{
    auto conn = m_admin->QELConnect();
    // The Code holds a comma and the DXCode an apostrophe, the characters that separate codes in a
    // list and end a literal in SQL.
    const int32_t a = conn->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code"), QStringLiteral("DXCode")},
                                      {Variant(QStringLiteral("A,1")), Variant(QStringLiteral("X'1"))});
    const int32_t b = conn->insertRow(QStringLiteral("GRCompany"), {QStringLiteral("Code")}, {Variant(QStringLiteral("B"))});
    const int32_t list = conn->insertRow(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("kg"))});
    // The field paths below, such as GRCompany.Code, are followed from this record type.
    const ObjectPtr rows = m_admin->Server()->NewRecords(QStringLiteral("GRCompContPerson"));
    // Sorts the IDs of an answer as text, so a list can be compared whatever order it comes in.
    // sortedIds() brings the expected IDs into the same form.
    auto ids = [](const QString& text) {
        QStringList l = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
        l.sort();
        return l.join(QLatin1Char(','));
    };
    auto sortedIds = [&](std::initializer_list<int32_t> v) {
        QStringList l;
        for (int32_t i : v)
            l << QString::number(i);
        l.sort();
        return l.join(QLatin1Char(','));
    };
    const QString company = QStringLiteral("GRCompany.Code");
    // A doubled comma stands for a comma within a code, so "A,,1,B" splits into "A,1" and "B". The
    // condition is given in lower case and still recognised.
    EXPECT_EQ(ids(sf::ArgumentCodesToIDs(company, QStringLiteral("in"), QStringLiteral("A,,1,B"), rows, {})), sortedIds({a, b}));
    EXPECT_EQ(sf::ArgumentCodesToIDs(company, QStringLiteral("="), QStringLiteral("B"), rows, {}), QString::number(b));
    // NOT IN also gives the IDs of the codes named, not of the others; the negation stays with the
    // condition. The apostrophe in the code has to survive the quoting.
    EXPECT_EQ(sf::ArgumentCodesToIDs(QStringLiteral("GRCompany.DXCode"), QStringLiteral("NOT IN"), QStringLiteral("X'1"), rows, {}),
              QString::number(a));
    // The whole argument is taken as one code that no company has. If its quotes ended the
    // literal, the condition would be true for every row and IDs would come back.
    EXPECT_EQ(sf::ArgumentCodesToIDs(company, QStringLiteral("="), QStringLiteral("none') OR ('1'='1"), rows, {}), QString());
    // With IN QUERY the type comes from the last argument, so the code is looked up in GRUnit and
    // the field path "Whatever" does not have to exist.
    EXPECT_EQ(sf::ArgumentCodesToIDs(QStringLiteral("Whatever"), QStringLiteral("IN QUERY"), QStringLiteral("kg"), rows,
                                     QStringLiteral("GRUnit")),
              QString::number(list));
    // Other conditions and fields keep the argument; an unknown path gives "".
    EXPECT_EQ(sf::ArgumentCodesToIDs(company, QStringLiteral("LIKE"), QStringLiteral("A*"), rows, {}), QStringLiteral("A*"));
    // Name is not one of the code fields, so its argument passes through unchanged, even though
    // "=" would turn a code into an ID.
    EXPECT_EQ(sf::ArgumentCodesToIDs(QStringLiteral("GRCompany.Name"), QStringLiteral("="), QStringLiteral("x"), rows, {}),
              QStringLiteral("x"));
    EXPECT_EQ(sf::ArgumentCodesToIDs(QStringLiteral("Nothing.Code"), QStringLiteral("="), QStringLiteral("B"), rows, {}), QString());
    // Without records there is nothing to follow the path from, so the answer is empty, as for an
    // unknown path.
    EXPECT_EQ(sf::ArgumentCodesToIDs(company, QStringLiteral("="), QStringLiteral("B"), nullptr, {}), QString());
}

// Runs each test above once per backend with the same expected results, so a difference between
// SQLite and PostgreSQL shows as a failure of one of them.
QEL_DATA_BACKENDS(LiteralsTest);

}  // namespace
