// User fields and links applied through the table descriptor, on both
// database kinds: columns added, dropped and changed in type with their
// values, indexes, option rows, references of links, a refusal or failure
// leaving everything as it was, and (PostgreSQL) an ordinary user's own
// login reading a new column.
#include "ds_fixture.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/core/field_types.h"
#include "components/dataserver/core/rights.h"
#include "components/dataserver/schema/user_fields.h"

using namespace qel;
using namespace qel::ds;
using dstest::errorOf;
using dstest::rawColumn;
using dstest::rawColumnExists;
using dstest::rawExec;
using dstest::rawRows;
using dstest::rawValue;

namespace {

// --- the one table of type codes --------------------------------------------------------------

struct CodeCase {
    int code;
    const char* fileName;
    int group;        // what the editors show and write
    ColumnType type;  // what the column is made as
};

// Several codes fall into one group: 3, 4 and 16 all show as 4, and 6, 7, 19, 20 and 21 as 7,
// though the column made may differ, as with Integer, Long and BigInt. Group 0 marks codes the
// editors do not offer.
const CodeCase kCodes[] = {
    {1, "dbBoolean", 1, ColumnType::Boolean},   {2, "dbByte", 1, ColumnType::Byte},
    {3, "dbInteger", 4, ColumnType::Integer},   {4, "dbLong", 4, ColumnType::Long},
    {5, "dbCurrency", 5, ColumnType::Currency}, {6, "dbSingle", 7, ColumnType::Single},
    {7, "dbDouble", 7, ColumnType::Double},     {8, "dbDate", 8, ColumnType::Date},
    {10, "dbText", 10, ColumnType::Text},       {12, "dbMemo", 12, ColumnType::Memo},
    {16, "dbBigInt", 4, ColumnType::BigInt},    {18, "dbChar", 10, ColumnType::Text},
    {19, "dbNumeric", 7, ColumnType::Double},   {20, "dbDecimal", 7, ColumnType::Double},
    {21, "dbFloat", 7, ColumnType::Double},     {22, "dbTime", 8, ColumnType::Date},
    {11, "dbLongBinary", 0, ColumnType::Binary}, {23, "dbTimeStamp", 0, ColumnType::Date},
};

TEST(FieldTypeCodes, BothWays)
{
    for (const CodeCase& c : kCodes) {
        const FieldTypeCode* byCode = fieldTypeOf(c.code);
        // Must stop the test here, since the lines after it read through the pointer.
        ASSERT_NE(byCode, nullptr) << c.code;
        EXPECT_STREQ(byCode->fileName, c.fileName) << c.code;
        EXPECT_EQ(byCode->group, c.group) << c.code;
        EXPECT_EQ(columnTypeFromDao(c.code), c.type) << c.code;
        // Looked up in capitals, so that DBTEXT must find the same entry as dbText: names are
        // matched without regard to case.
        const FieldTypeCode* byName = fieldTypeNamed(QString::fromLatin1(c.fileName).toUpper());
        ASSERT_NE(byName, nullptr) << c.fileName;
        EXPECT_EQ(byName->code, c.code) << c.fileName;
    }
    // An unknown number or name gives a null pointer, not a default type; callers have to check
    // for it.
    EXPECT_EQ(fieldTypeOf(14), nullptr);
    EXPECT_EQ(fieldTypeNamed(QStringLiteral("dbWhatever")), nullptr);
    // Every code the editors write is its own group, and a column of it reads back as that code.
    const std::vector<int> editor(editorTypeCodes().begin(), editorTypeCodes().end());
    // The order is part of the check, so sorting the codes or adding one to the list fails here.
    EXPECT_EQ(editor, (std::vector<int>{10, 12, 5, 4, 7, 1, 8}));
    for (int code : editor) {
        // A code that stood in another code's group would change when an editor shows a field and
        // writes it back.
        EXPECT_EQ(fieldTypeOf(code)->group, code);
        EXPECT_NE(fieldTypeOf(code)->textId, 0);
        // The round trip runs from code to column type and back, for example 10 to Text to 10. For
        // the other codes it cannot hold throughout: 10 and 18 both become Text.
        EXPECT_EQ(daoTypeCode(columnTypeFromDao(code)), code);
    }
}

TEST(FieldDescriptorMarks, NumberedProperties)
{
    userfields::FieldDescriptor f;
    f.setProp(descprop::New, Variant(true));
    f.setProp(descprop::Dropped, Variant(true));
    f.setProp(descprop::NewByOld, Variant(false));
    EXPECT_TRUE(f.prop(descprop::New).isTrue());
    EXPECT_TRUE(f.prop(descprop::Dropped).isTrue());
    EXPECT_FALSE(f.prop(descprop::NewByOld).isTrue());
    EXPECT_FALSE(f.prop(descprop::Unlisted).isTrue());
    // Unlisted can be read by its number but not set; the attempt is an error, not silently
    // ignored.
    EXPECT_EQ(errorOf([&] { f.setProp(descprop::Unlisted, Variant(true)); }), dserr::BadArgument);
    // The arguments after the column say whether it is a link and whether the table's names take
    // the mark. L_ appears only when both are true, so a plain field of SDOrder goes without it.
    EXPECT_EQ(userfields::optionName(QStringLiteral("SDOrder"), QStringLiteral("I_Agent"), true, true),
              QStringLiteral("L_SDOrder#I_Agent"));
    EXPECT_EQ(userfields::optionName(QStringLiteral("GRArticle"), QStringLiteral("I_Agent"), true, false),
              QStringLiteral("GRArticle#I_Agent"));
    EXPECT_EQ(userfields::optionName(QStringLiteral("SDOrder"), QStringLiteral("U_Weight"), false, true),
              QStringLiteral("SDOrder#U_Weight"));
}

// --- applying descriptors ---------------------------------------------------------------------

class DsUserFields : public dstest::ClerkTest {
protected:
    const QString kTable = QStringLiteral("GRArticle");

    // Read anew from the server at each call. A test changes its own copy, and nothing happens to
    // the table until that copy is applied.
    userfields::TableDescriptor descriptor() { return admin->TableDescriptor(kTable); }
    void apply(const userfields::TableDescriptor& d, const std::vector<userfields::OptionChange>& options = {})
    {
        admin->ApplyTableDescriptor(d, options);
    }
    // Appends a field to the copy and hands it back for further changes. Size 0 and index 0 mean
    // that no length and no index are asked for.
    static userfields::FieldDescriptor& add(userfields::TableDescriptor& d, const QString& name, int code, int size = 0,
                                            int index = 0)
    {
        userfields::FieldDescriptor& f = d.append(name);
        f.typeCode = code;
        f.size = size;
        f.indexKind = index;
        return f;
    }
    int32_t article(const QString& code)
    {
        return admin->Connection()->insertRow(kTable, {QStringLiteral("Code")}, {Variant(code)});
    }
    QString option(const QString& category, const QString& name)
    {
        return admin->Connection()->ReadOption(0, category, name, Variant(QStringLiteral("<none>")), false).toString();
    }
    // The user columns of the descriptor as name:code:size:index, in order
    // (names in lower case: a database server folds them).
    QStringList userColumns()
    {
        QStringList out;
        // Schema columns are left out, so the result lists what the tests themselves added, and an
        // empty list means no user column at all.
        for (const auto& f : descriptor().fields)
            if (userfields::isUserColumn(f.name))
                out << QStringLiteral("%1:%2:%3:%4").arg(f.name.toLower()).arg(f.typeCode).arg(f.size).arg(f.indexKind);
        return out;
    }
};
DS_ON_BOTH_BACKENDS(DsUserFields);

TEST_P(DsUserFields, AddedFieldsAndLinksWithIndexesAndOptions)
{
    auto d = descriptor();
    // Before anything is added each field of the table comes from the schema, and the descriptor
    // must say so through unlisted.
    for (const auto& f : d.fields)
        EXPECT_TRUE(f.unlisted) << "schema column " << f.name.toStdString();
    add(d, QStringLiteral("U_Price"), 10, 300, 1);   // longer than a user text holds
    add(d, QStringLiteral("U_Note"), 12);
    add(d, QStringLiteral("U_Weight"), 7);
    add(d, QStringLiteral("I_Unit"), 4, 0, 1);
    // The first flag of an option change is its NewByOld mark: false for U_Price, which must then
    // be stored as an option row of its own, and true for I_Unit.
    apply(d, {{QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Price"), QStringLiteral("Price"), false, false},
              {QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit"), QStringLiteral("GRUnit"), true, false}});

    // The length asked for was 300 and the column has 127, so a text that is too long is cut down
    // to the limit without an error.
    EXPECT_EQ(userColumns(), (QStringList{QStringLiteral("u_price:10:127:1"), QStringLiteral("u_note:12:0:0"),
                                          QStringLiteral("u_weight:7:0:0"), QStringLiteral("i_unit:4:0:1")}));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Price")), QStringLiteral("Price"));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Price#NewByOld")), QStringLiteral("False"));
    EXPECT_EQ(option(QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit")), QStringLiteral("GRUnit"));
    const auto after = descriptor();
    EXPECT_FALSE(after.field(QStringLiteral("U_Price"))->newByOld);
    // U_Note was applied without any option change, and a field with no stored mark counts as
    // true.
    EXPECT_TRUE(after.field(QStringLiteral("U_Note"))->newByOld);
    // Applying a descriptor also writes the time stamp of the last structure change; a refused one
    // must leave it alone, which a later test checks.
    EXPECT_FALSE(option(QStringLiteral("Database"), QStringLiteral("LastStrucChange")).isEmpty());

    // The new columns keep values through the server; a text longer than the field is refused.
    const int32_t id = article(QStringLiteral("A1"));
    admin->Connection()->updateRow(kTable, id, {QStringLiteral("U_Price"), QStringLiteral("U_Weight")},
                                   {Variant(QStringLiteral("twelve")), Variant(2.5)});
    // Columns of a row are joined with a colon, hence twelve:2.5. The read goes past the server,
    // so it shows what is really stored.
    EXPECT_EQ(rawRows(db, QStringLiteral("SELECT U_Price, U_Weight FROM GRArticle WHERE ID = %1").arg(id)),
              QStringLiteral("twelve:2.5"));
    // With 128 characters the text is one longer than the 127 the column was given, so this tests
    // the limit itself.
    EXPECT_EQ(errorOf([&] {
                  admin->Connection()->updateRow(kTable, id, {QStringLiteral("U_Price")},
                                                 {Variant(QString(128, QLatin1Char('x')))});
              }),
              dserr::ValueOverflow);

    // The link refers to a unit: that unit is not deleted while an article names it.
    const int32_t unit = admin->Connection()->insertRow(QStringLiteral("GRUnit"), {QStringLiteral("Code")}, {Variant(QStringLiteral("pcs"))});
    admin->Connection()->updateRow(kTable, id, {QStringLiteral("I_Unit")}, {Variant(unit)});
    // The caller only added a column and an option naming GRUnit; the refusal shows that a working
    // reference was made from them.
    EXPECT_EQ(errorOf([&] { admin->Connection()->deleteRow(QStringLiteral("GRUnit"), unit); }), dserr::RuleRefused);
    // The stored queries work after.
    for (const View& v : Schema::builtIn()->views())
        EXPECT_NO_THROW(admin->Connection()->readSql(QStringLiteral("SELECT COUNT(*) FROM ") + v.name)) << v.name.toStdString();

    // Dropped: the column, its index and its option rows go; the order forgets it.
    admin->Connection()->insertRow(QStringLiteral("QELMOption"),
                                   {QStringLiteral("Category"), QStringLiteral("Name"), QStringLiteral("OptValue")},
                                   {Variant(QStringLiteral("UF_Order")), Variant(kTable), Variant(QStringLiteral("U_Weight;U_Price;I_Unit"))});
    // Taken anew, because d still describes the fields as additions to the old table.
    auto d2 = descriptor();
    d2.field(QStringLiteral("U_Price"))->dropped = true;
    d2.field(QStringLiteral("I_Unit"))->dropped = true;
    apply(d2);
    EXPECT_EQ(userColumns(), (QStringList{QStringLiteral("u_note:12:0:0"), QStringLiteral("u_weight:7:0:0")}));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Price")), QStringLiteral("<none>"));
    EXPECT_EQ(option(QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Unit")), QStringLiteral("<none>"));
    // The order was U_Weight;U_Price;I_Unit, and both dropped names must leave it together with
    // their separators.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT OptValue FROM QELMOption WHERE Category = 'UF_Order'")).toString(),
              QStringLiteral("U_Weight"));
    // The same delete that was refused above now works, as the reference went with the column
    // I_Unit.
    EXPECT_NO_THROW(admin->Connection()->deleteRow(QStringLiteral("GRUnit"), unit));
    // The columns that stay must keep their values through the change of the table.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT U_Weight FROM GRArticle WHERE ID = %1").arg(id)).toDouble(), 2.5);
}

struct TypeChange {
    const char* name;
    int fromCode;
    int toCode;
    int toSize;
    // One value for each of the three articles the test makes, in the order they are inserted.
    std::vector<Variant> values;
    const char* expect;   // the values after, as rawColumn gives them, in key order ("" for Null)
};

// Makes one column for each case, fills three articles, changes the types in a single application
// and compares the stored values with the expected text. The cases share one table, so a
// conversion that disturbs another column shows up as well.
TEST_P(DsUserFields, TypeChangesKeepTheValuesAsTheServerConvertsThem)
{
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4, where ordinary rounding up
    // would give 3 for the first. A blank before a number is ignored, &H10 is read as hexadecimal
    // 16, and a Null stays Null instead of turning into 0 or an empty text.
    const TypeChange cases[] = {
        {"U_TextToLong", 10, 4, 0, {Variant(QStringLiteral("12")), Variant(QStringLiteral(" 7")), Variant()}, "12,7,"},
        {"U_LongToDouble", 4, 7, 0, {Variant(3), Variant(-2), Variant()}, "3,-2,"},
        {"U_DoubleToLong", 7, 4, 0, {Variant(2.5), Variant(3.5), Variant(-1.25)}, "2,4,-1"},
        {"U_LongToText", 4, 10, 20, {Variant(42), Variant(-1), Variant()}, "42,-1,"},
        {"U_TextShorter", 10, 10, 3, {Variant(QStringLiteral("abc")), Variant(QStringLiteral("x")), Variant()}, "abc,x,"},
        {"U_TextToBool", 10, 1, 0, {Variant(QStringLiteral("True")), Variant(QStringLiteral("False")), Variant()}, "1,0,"},
        // A text the database's own cast refuses (PostgreSQL) or reads otherwise: converted by the server.
        {"U_TextDecimal", 10, 4, 0, {Variant(QStringLiteral("12.0")), Variant(QStringLiteral("3")), Variant()}, "12,3,"},
        {"U_TextMixed", 10, 4, 0, {Variant(QStringLiteral("5")), Variant(QStringLiteral("&H10")), Variant()}, "5,16,"},
    };
    auto d = descriptor();
    for (const TypeChange& c : cases)
        add(d, QLatin1String(c.name), c.fromCode, 50);
    apply(d);
    std::vector<int32_t> ids;
    for (int row = 0; row < 3; ++row) {
        const int32_t id = article(QStringLiteral("R%1").arg(row));
        ids.push_back(id);
        // The article's number picks the value, so each row of a case is filled across the columns
        // at once.
        for (const TypeChange& c : cases)
            admin->Connection()->updateRow(kTable, id, {QLatin1String(c.name)}, {c.values[std::size_t(row)]});
    }
    // U_TextToLong holds "12", " 7" and a Null; rows with Null are not counted, which leaves 2.
    EXPECT_EQ(admin->RowsHolding(kTable, QStringLiteral("U_TextToLong")), 2);
    auto changed = descriptor();
    for (const TypeChange& c : cases) {
        changed.field(QLatin1String(c.name))->typeCode = c.toCode;
        // U_TextShorter keeps its type code 10 and goes only from 50 to 3 characters, so a new
        // size alone must also count as a change.
        changed.field(QLatin1String(c.name))->size = c.toSize;
    }
    // The eight changes go in together, so either they are all applied or none is.
    apply(changed);
    const auto after = descriptor();
    for (const TypeChange& c : cases) {
        // Sorted by ID to keep the order of insertion. A Null joins as an empty text, so 12, 7 and
        // Null read as "12,7,".
        EXPECT_EQ(rawColumn(db, QStringLiteral("SELECT %1 FROM GRArticle ORDER BY ID").arg(QLatin1String(c.name)))
                      .join(QLatin1Char(',')),
                  QLatin1String(c.expect))
            << c.name;
        const auto* f = after.field(QLatin1String(c.name));
        // The values alone would not prove the change, since 42 looks the same as text and as
        // number; the type read back from the database does.
        EXPECT_EQ(f->typeCode, c.toCode) << c.name;
    }
    // The key counter goes on after the last key, also when the table was made again.
    admin->Connection()->deleteRow(kTable, ids.back());
    // The highest key has just been deleted. A counter set again from the rows that are left would
    // give this key out a second time, and the strict comparison catches that.
    EXPECT_GT(article(QStringLiteral("next")), ids.back());
}

// Applies one bad change after another to a table with a single user column and checks after each
// that column, value and options are as before. The state is never set up again between the cases,
// so anything one of them left behind would also fail those after it.
TEST_P(DsUserFields, RefusalsLeaveTableAndOptionsAsTheyWere)
{
    auto d = descriptor();
    add(d, QStringLiteral("U_Qty"), 10, 20);
    apply(d);
    const int32_t id = article(QStringLiteral("Q"));
    // The value abc is what makes the first two refusals happen: it is no number, and with three
    // characters it does not fit a length of 2.
    admin->Connection()->updateRow(kTable, id, {QStringLiteral("U_Qty")}, {Variant(QStringLiteral("abc"))});
    // Taken after the successful change above, so it must stay the same through all the refusals
    // below.
    const QString stamp = option(QStringLiteral("Database"), QStringLiteral("LastStrucChange"));

    struct Refusal {
        const char* what;
        // Makes the bad change on a descriptor that already holds a valid new field.
        std::function<void(userfields::TableDescriptor&)> change;
        int32_t error;
    };
    // The cases differ in where they can be found out: the first two depend on the stored value,
    // the others on the name, the kind of column or the type code alone.
    const Refusal refusals[] = {
        {"a value that is no number", [](auto& t) { t.field(QStringLiteral("U_Qty"))->typeCode = 4; }, dserr::WrongValueType},
        {"a text too long for the new length", [](auto& t) { t.field(QStringLiteral("U_Qty"))->size = 2; }, dserr::ValueOverflow},
        {"a schema column dropped", [](auto& t) { t.field(QStringLiteral("Name"))->dropped = true; }, dserr::PermissionDenied},
        {"a schema column's name added", [&](auto& t) { add(t, QStringLiteral("Code"), 10); }, dserr::PermissionDenied},
        {"a name without the prefix", [&](auto& t) { add(t, QStringLiteral("Extra"), 10); }, dserr::PermissionDenied},
        {"a name with a dot", [&](auto& t) { add(t, QStringLiteral("U_a.b"), 10); }, dserr::BadArgument},
        {"an unknown type code", [&](auto& t) { add(t, QStringLiteral("U_Odd"), 14); }, dserr::BadArgument},
    };
    for (const Refusal& r : refusals) {
        auto t = descriptor();
        // A field that would be accepted by itself goes along with each bad change, so that
        // applying the good part and refusing only the rest would be noticed.
        add(t, QStringLiteral("U_Other"), 4);
        r.change(t);
        EXPECT_EQ(errorOf([&] {
                      apply(t, {{QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Other"), QStringLiteral("O"), true, false}});
                  }),
                  r.error)
            << r.what;
        // Neither U_Other nor a change of type or length may be seen: U_Qty is still text of
        // length 20 without an index.
        EXPECT_EQ(userColumns(), QStringList{QStringLiteral("u_qty:10:20:0")}) << r.what;
        EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Other")), QStringLiteral("<none>")) << r.what;
        EXPECT_EQ(rawValue(db, QStringLiteral("SELECT U_Qty FROM GRArticle WHERE ID = %1").arg(id)).toString(),
                  QStringLiteral("abc"))
            << r.what;
    }
    // An ordinary user applies nothing.
    auto t = descriptor();
    // This change is valid, so the refusal can only be due to the user.
    add(t, QStringLiteral("U_Other"), 4);
    EXPECT_EQ(errorOf([&] { clerk->ApplyTableDescriptor(t, {}); }), dserr::PermissionDenied);
    // Covers the whole test: no refusal, the clerk's included, may have stamped a structure
    // change.
    EXPECT_EQ(option(QStringLiteral("Database"), QStringLiteral("LastStrucChange")), stamp);
}

TEST_P(DsUserFields, AFailureMidwayUndoesColumnsOptionsAndViews)
{
    auto d = descriptor();
    add(d, QStringLiteral("U_Gone"), 4);
    apply(d);
    // A table holding the name the new index wants: the index step fails,
    // after the options, the dropped column and the added one were done.
    rawExec(db, QStringLiteral("CREATE TABLE %1 (x INTEGER)").arg(userfields::indexName(kTable, QStringLiteral("U_New"))));
    auto t = descriptor();
    // One column dropped and one added with an index, so that work of both kinds has been done
    // when the index fails.
    t.field(QStringLiteral("U_Gone"))->dropped = true;
    add(t, QStringLiteral("U_New"), 10, 10, 1);
    // The error comes from the database and is not fixed here; any number but 0, which stands for
    // no error, will do.
    EXPECT_NE(errorOf([&] {
                  apply(t, {{QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_New"), QStringLiteral("New"), true, false}});
              }),
              0);
    // The dropped column must be back, not only the new one gone, so the structure changes
    // themselves have to be part of the transaction.
    EXPECT_TRUE(rawColumnExists(db, kTable, QStringLiteral("U_Gone")));
    EXPECT_FALSE(rawColumnExists(db, kTable, QStringLiteral("U_New")));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_New")), QStringLiteral("<none>"));
    EXPECT_EQ(userColumns(), QStringList{QStringLiteral("u_gone:4:0:0")});
    // Reading each view once shows that none was lost or left unusable by the undone change.
    for (const View& v : Schema::builtIn()->views())
        EXPECT_NO_THROW(admin->Connection()->readSql(QStringLiteral("SELECT COUNT(*) FROM ") + v.name)) << v.name.toStdString();
}

// Fields of several tables go in one transaction: when the second table's
// change is refused, the first table's new column and option are gone too;
// both tables' changes together are applied.
TEST_P(DsUserFields, SeveralTablesAreAppliedTogetherOrNotAtAll)
{
    auto articles = descriptor();
    add(articles, QStringLiteral("U_Colour"), 10, 20);
    auto companies = admin->TableDescriptor(QStringLiteral("GRCompany"));
    add(companies, QStringLiteral("Extra"), 10);   // no prefix: refused
    // Used for both attempts: it must leave no option row the first time and write it the second
    // time.
    const std::vector<userfields::OptionChange> colour{
        {QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Colour"), QStringLiteral("Colour"), true, false}};
    // The good table stands first in the list and the bad one second, the order in which a table
    // applied on its own would already have been changed.
    EXPECT_EQ(errorOf([&] { admin->ApplyTableDescriptors({{articles, colour}, {companies, {}}}); }), dserr::PermissionDenied);
    EXPECT_FALSE(rawColumnExists(db, kTable, QStringLiteral("U_Colour")));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Colour")), QStringLiteral("<none>"));
    EXPECT_TRUE(userColumns().isEmpty());

    // The old copy still holds the field without prefix and would be refused again. The copy of
    // the articles is unchanged and still fits, because nothing was applied.
    companies = admin->TableDescriptor(QStringLiteral("GRCompany"));
    add(companies, QStringLiteral("U_Sector"), 10, 30);
    admin->ApplyTableDescriptors({{articles, colour}, {companies, {}}});
    EXPECT_TRUE(rawColumnExists(db, kTable, QStringLiteral("U_Colour")));
    EXPECT_TRUE(rawColumnExists(db, QStringLiteral("GRCompany"), QStringLiteral("U_Sector")));
    EXPECT_EQ(option(QStringLiteral("UserFields"), QStringLiteral("GRArticle#U_Colour")), QStringLiteral("Colour"));
}

// --- a link field's record link ---------------------------------------------------------------

// An article's link field to the companies: a record reaches the company
// through the link "Link_Supplier" (its name read through the path, also in
// a field list and a condition), and the clerk sets it by the link column.
TEST_P(DsUserFields, ALinkFieldReachesItsRowThroughItsRecordLink)
{
    // Change on the articles lets the clerk save the link column; Read on the companies is needed
    // as well, because the path fetches its values from there.
    grant(clerkId, QStringLiteral("REGISTER"), kTable, right::Read | right::Change);
    grant(clerkId, QStringLiteral("REGISTER"), QStringLiteral("GRCompany"), right::Read);
    auto d = descriptor();
    add(d, QStringLiteral("I_Supplier"), 4);
    add(d, QStringLiteral("I_Nowhere"), 4);   // no option row: no target, no record link
    apply(d, {{QStringLiteral("UserLinks"), QStringLiteral("GRArticle#I_Supplier"), QStringLiteral("GRCompany"), true, false}});
    const int32_t company = admin->Connection()->insertRow(QStringLiteral("GRCompany"),
                                                           {QStringLiteral("Code"), QStringLiteral("Name")},
                                                           {Variant(QStringLiteral("ACME")), Variant(QStringLiteral("Acme Ltd"))});
    const int32_t id = article(QStringLiteral("L1"));
    admin->Connection()->updateRow(kTable, id, {QStringLiteral("I_Supplier")}, {Variant(company)});
    // The clerk logs on after the administrator's change, as a client starting then does.
    clerk->Disconnect();
    clerk = connect(db, QStringLiteral("clerk"), QStringLiteral("pw"));

    // Once without a field list and once with one that names only the path. The record link must
    // be there in both, together with the column it rests on.
    for (const QString& fields : {QString(), QStringLiteral("Code,Link_Supplier.Name")}) {
        SCOPED_TRACE(fields.toStdString());
        auto rows = std::dynamic_pointer_cast<QELObjCache>(
            clerk->OpenRecords(kTable, QStringLiteral("Code"), QStringLiteral("Code = 'L1'"), fields, 4));
        // Null when the records were not opened or are of another kind, so one check covers both
        // before the object is used.
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->RecordCount(), 1);
        const int link = rows->fieldIndex(QStringLiteral("Link_Supplier"));
        // A missing field gives a negative index, so this must hold before the index is used on
        // the field definitions.
        ASSERT_GE(link, 0);
        const FieldDef& f = rows->fieldDefs()[std::size_t(link)];
        EXPECT_EQ(f.kind, FieldKind::Link);
        EXPECT_EQ(f.linkedType, QStringLiteral("GRCompany"));
        // Compared in lower case, because a database server may give the column's name back
        // folded.
        EXPECT_EQ(f.linkColumn.toLower(), QStringLiteral("i_supplier"));
        EXPECT_EQ(rows->Field(QStringLiteral("Link_Supplier.Name")).toText(), QStringLiteral("Acme Ltd"));
        // I_Nowhere has no option that names its target, so a link must not be made up from the
        // column's name alone.
        EXPECT_LT(rows->fieldIndex(QStringLiteral("Link_Nowhere")), 0);
    }
    // A condition over the link's path.
    auto found = clerk->OpenRecords(kTable, QStringLiteral("Code"), QStringLiteral("Link_Supplier.Code = 'ACME'"), {}, 4);
    ASSERT_TRUE(found);
    // The filter is on the company's code and not on a column of the article, so the one hit shows
    // that the condition was carried through the link.
    EXPECT_EQ(std::dynamic_pointer_cast<QELObjCache>(found)->RecordCount(), 1);

    // The clerk chooses another supplier: the link column changes, the path reads the new row.
    const int32_t other = admin->Connection()->insertRow(QStringLiteral("GRCompany"),
                                                         {QStringLiteral("Code"), QStringLiteral("Name")},
                                                         {Variant(QStringLiteral("BETA")), Variant(QStringLiteral("Beta Oy"))});
    auto rows = std::dynamic_pointer_cast<QELObjCache>(
        clerk->OpenRecords(kTable, QStringLiteral("Code"), QStringLiteral("Code = 'L1'"), {}, 4));
    ASSERT_TRUE(rows);
    rows->setField(QStringLiteral("I_Supplier"), Variant(other));
    // Read before Update: the path has to follow the new value in the record at once, and not show
    // Acme Ltd until the record is saved.
    EXPECT_EQ(rows->Field(QStringLiteral("Link_Supplier.Name")).toText(), QStringLiteral("Beta Oy"));
    rows->Update();
    // Read from the table itself, since the record would show the new value even if Update had
    // stored nothing.
    EXPECT_EQ(rawValue(db, QStringLiteral("SELECT I_Supplier FROM GRArticle WHERE ID = %1").arg(id)).toInt(), other);
}

// --- an ordinary user's own login on the database server ------------------------------------

class DsUserFieldsDirect : public DsUserFields {};
// A class of its own, so that this test can run for parameter 2 alone; the tests of DsUserFields
// are not repeated for it.
INSTANTIATE_TEST_SUITE_P(Backends, DsUserFieldsDirect, ::testing::Values(2), dstest::backendName);

TEST_P(DsUserFieldsDirect, AnOrdinaryLoginReadsTheNewColumnWhereHisRightsAllow)
{
    // Given before the column exists, so the right on the table has to reach a column that is
    // added later.
    grant(clerkId, QStringLiteral("REGISTER"), kTable, right::Read);
    const int32_t id = article(QStringLiteral("D"));
    auto d = descriptor();
    add(d, QStringLiteral("U_Colour"), 10, 20);
    apply(d);
    admin->Connection()->updateRow(kTable, id, {QStringLiteral("U_Colour")}, {Variant(QStringLiteral("red"))});

    // Opens the database with the clerk's own login and without the server in between, so what is
    // allowed or refused here is decided by the database's own rights. The login has to be set
    // before open.
    std::unique_ptr<PgBackend> b = makePostgresBackend();
    b->setLogin(QStringLiteral("clerk"), QStringLiteral("pw"));
    b->open(db, false);
    ResultSet r = b->query(QStringLiteral("SELECT U_Colour FROM GRArticle WHERE ID = ?"), {QVariant(id)});
    // Must hold before the first row is read in the next line.
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].toString(), QStringLiteral("red"));
    // Not written past his rights, nor a table he may not read.
    EXPECT_NE(errorOf([&] { b->exec(QStringLiteral("UPDATE GRArticle SET U_Colour = 'blue'")); }), 0);
    // No right on GRCurrency was given, so the database itself has to refuse the read; no
    // translation of the text stands before it here.
    EXPECT_NE(errorOf([&] { b->query(QStringLiteral("SELECT Code FROM GRCurrency")); }), 0);
    // Through the server as well.
    EXPECT_EQ(clerk->Connection()->readSql(QStringLiteral("SELECT U_Colour FROM GRArticle")).rows.size(), 1u);
}

}  // namespace
