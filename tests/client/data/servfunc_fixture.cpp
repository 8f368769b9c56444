/*
 * Gives each server-function test a database of its own and an administrator's session on it.
 * SetUp copies the made-once database, logs on and only then calls prepare, so a suite can insert
 * rows there. The member helpers work through m_admin and therefore need a finished SetUp.
 * setItems and setFields share one setter that passes each name as the argument of a member.
 */
#include "servfunc_fixture.h"

#include "pg_server.h"
#include "support/made_once.h"
#include "support/test_support.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/server/server.h"

namespace sftest {

using namespace qel;

namespace {

// Names the made-once database after the schema and the build of the test
// program (of the server that makes databases, among others).
QString templateKey()
{
    static const QString key =
        qeltest::buildKey(qeltest::readAll(qeltest::dataDir() + QStringLiteral("/schema/qel-schema.txt")));
    return key;
}

}  // namespace

namespace {
void setKeyed(const ObjectPtr& o, const QString& member, Values values)
{
    // Pairs are written in list order, each as a one-argument member set: {"A", 1} on a parameters
    // object becomes Item("A") = 1.
    for (const auto& [name, value] : values) {
        Args key{Variant(QLatin1String(name))};
        o->set(member, key, value);
    }
}
}  // namespace

void setItems(const ObjectPtr& bag, Values values)
{
    setKeyed(bag, QStringLiteral("Item"), values);
}

void setFields(const ObjectPtr& cache, Values values)
{
    setKeyed(cache, QStringLiteral("Field"), values);
}

Variant day(int y, int m, int d)
{
    return Variant::fromDate(dateSerial(y, m, d));
}

Currency cy(const char* text)
{
    return Variant(QString::fromLatin1(text)).toCurrency();
}

void ServFuncTest::SetUp()
{
    BackendTest::SetUp();
    // A skip or fatal assertion in the base SetUp only leaves that function, so it has to be
    // checked again here.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = copyDatabase(QStringLiteral("sf"));
    if (HasFatalFailure())
        return;
    m_admin = logon(m_db);
    // HasFailure also counts non-fatal failures, so prepare does not run on a session whose logon
    // reported one.
    if (!HasFailure())
        prepare();
}

QString ServFuncTest::copyDatabase(const QString& name)
{
    if (!onServer()) {
        QString why;
        const QString made = qeltest::madeOnce(
            QStringLiteral(QEL_TEST_TEMPLATE_DIR), QStringLiteral("servfunc-") + templateKey() + QStringLiteral(".sqlite"),
            QStringLiteral("servfunc-*"), QString(),
            [this] {
                // A failed build hands back an empty string instead of the path of a half-made
                // database.
                const QString fresh = newDatabase(QStringLiteral("template"));
                return HasFailure() ? QString() : fresh;
            },
            &why);
        const QString db = databaseFor(name);
        // Without a made file, why keeps the reason given by madeOnce; otherwise it takes the
        // result of the copy.
        if (!made.isEmpty())
            why = qeltest::copyMadeOnce(made, db);
        // ASSERT_TRUE needs a function returning void, hence the lambda. It leaves only the
        // lambda, so db is returned even on failure and SetUp must check HasFatalFailure.
        [&why] { ASSERT_TRUE(why.isEmpty()) << why.toStdString(); }();
        return db;
    }
    const QString copy = pgtest::copyOfMadeOnce(
        QStringLiteral("qeltmpl_servfunc_") + templateKey(), name,
        [this] {
            const QString made = newDatabase(QStringLiteral("template"));
            return HasFailure() ? QString() : databaseName(made);
        },
        {QStringLiteral("Admin")});
    return writeServerFile(name + QStringLiteral(".qeldb"), QStringLiteral("PostgreSQL"), copy);
}

ObjectPtr ServFuncTest::conn() const
{
    return std::static_pointer_cast<Object>(m_admin->QELConnect());
}

int32_t ServFuncTest::insert(const QString& table, Values values)
{
    QStringList fields;
    std::vector<Variant> vs;
    for (const auto& [name, value] : values) {
        fields << QLatin1String(name);
        vs.push_back(value);
    }
    // A server error becomes a non-fatal failure and the ID 0, so the test goes on and its later
    // checks may fail as a result.
    try {
        return m_admin->QELConnect()->insertRow(table, fields, vs);
    } catch (const Error& e) {
        ADD_FAILURE() << "insert into " << table.toStdString() << ": " << e.description().toStdString();
        return 0;
    }
}

void ServFuncTest::option(const QString& category, const QString& name, const Variant& value)
{
    m_admin->QELConnect()->WriteSystemOption(0, category, name, value);
}

ObjectPtr ServFuncTest::params() const
{
    return std::static_pointer_cast<Object>(m_admin->Server()->NewParams());
}

ObjectPtr ServFuncTest::openCache(const QString& table, const QString& condition) const
{
    return m_admin->Server()->OpenRecords(table, QStringLiteral("ID"), condition, QString(), 2);
}

}  // namespace sftest
