/*
 * Gives each record cache test a copied database and an Admin session on it, then helpers that
 * fill the database, open caches and read results back. SetUp must finish first, since the other
 * members work through m_db and m_admin. Reading through raw goes past the server, so a test can
 * compare the stored rows with what a cache shows.
 */
#include "objcache_fixture.h"


namespace dstest {

using namespace qel;
using namespace qel::ds;

void ObjCacheTest::SetUp()
{
    DataServerTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // again before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = copiedDatabase();
    m_admin = connect(m_db, QStringLiteral("Admin"), QStringLiteral("secret"));
}

CachePtr ObjCacheTest::open(const QString& source, const QString& order, const QString& filter, const QString& fields,
                            int mode, const ServerPtr& server)
{
    const ServerPtr s = server ? server : m_admin;
    ObjectPtr o = s->OpenRecords(source, order, filter, fields, mode);
    // A failed expectation does not stop the test, so the caller can still receive a null cache.
    EXPECT_TRUE(o) << source.toStdString() << ": " << s->lastOpenError().toStdString();
    return std::dynamic_pointer_cast<QELObjCache>(o);
}

QStringList ObjCacheTest::column(const CachePtr& c, const QString& field)
{
    QStringList out;
    if (c->RecordCount() == 0)
        return out;
    // The walk moves the caller's cursor, so its position is kept and put back afterwards.
    const Variant bm = c->Bookmark();
    c->MoveFirst();
    while (!c->isEOF()) {
        out << c->Field(field).toText();
        c->MoveNext();
    }
    if (!bm.isNull())
        c->setBookmark(bm);
    return out;
}

QString ObjCacheTest::raw(const QString& sql) const
{
    return rawColumn(m_db, sql).join(QLatin1Char(','));
}

void ObjCacheTest::addCompanies(int count) const
{
    QStringList values;
    // For i = 2 the row is ('C002', 'Name 2', 20); count must be at least 1, or VALUES has no
    // rows.
    for (int i = 1; i <= count; ++i)
        values << QStringLiteral("('C%1', 'Name %2', %3)").arg(i, 3, 10, QLatin1Char('0')).arg(i).arg(i * 10);
    exec(QStringLiteral("INSERT INTO GRCompany (Code, Name, CreditLimit) VALUES ") + values.join(QLatin1Char(',')));
}

ServerPtr ObjCacheTest::connectClerk(int32_t granted, const QString& companyCondition)
{
    const int32_t clerk = addUser(m_admin, QStringLiteral("clerk"), QStringLiteral("pw"));
    // The rights row is stored before the clerk connects, so it is in place when his session
    // starts.
    m_admin->Connection()->insertRow(
        QStringLiteral("QELUrights"),
        {QStringLiteral("IDQELUser"), QStringLiteral("Category"), QStringLiteral("ObjectName"),
         QStringLiteral("Granted"), QStringLiteral("FCondition"), QStringLiteral("FActive")},
        {Variant(int(clerk)), Variant("REGISTER"), Variant("GRCompany"), Variant(granted), Variant(companyCondition),
         Variant(true)});
    return connect(m_db, QStringLiteral("clerk"), QStringLiteral("pw"));
}

}  // namespace dstest

using dstest::ObjCacheTest;
DS_ON_BOTH_BACKENDS(ObjCacheTest);
