#include "servfunc_fixture.h"

#include "pg_server.h"
#include "support/test_support.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace sftest {

using namespace qel;

namespace {

// Names the made-once database after the schema and the test program it
// was made by, so a changed schema or a new build (of the server that makes
// databases, among others) makes a new one.
QString templateKey()
{
    static const QString key = [] {
        QCryptographicHash h(QCryptographicHash::Sha1);
        h.addData(qeltest::readAll(qeltest::dataDir() + QStringLiteral("/schema/qel-schema.txt")));
        const QFileInfo program(QCoreApplication::applicationFilePath());
        h.addData(QStringLiteral("%1 %2").arg(program.lastModified().toMSecsSinceEpoch()).arg(program.size()).toUtf8());
        return QString::fromLatin1(h.result().toHex().left(12));
    }();
    return key;
}

}  // namespace

namespace {
void setKeyed(const ObjectPtr& o, const QString& member, Values values)
{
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
    if (IsSkipped() || HasFatalFailure())
        return;
    m_db = copyDatabase(QStringLiteral("sf"));
    m_admin = logon(m_db);
    if (!HasFailure())
        prepare();
}

QString ServFuncTest::copyDatabase(const QString& name)
{
    if (!onServer()) {
        const QString dir = QStringLiteral(QEL_TEST_TEMPLATE_DIR);
        QDir().mkpath(dir);
        const QString made = dir + QStringLiteral("/servfunc-") + templateKey() + QStringLiteral(".sqlite");
        if (!QFile::exists(made)) {
            // Those of earlier builds go.
            for (const QFileInfo& old : QDir(dir).entryInfoList({QStringLiteral("servfunc-*.sqlite")}, QDir::Files))
                if (old.absoluteFilePath() != QFileInfo(made).absoluteFilePath())
                    QFile::remove(old.absoluteFilePath());
            const QString fresh = newDatabase(QStringLiteral("template"));
            // Another test program may be making it too: the first rename wins.
            const QString part = made + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
            EXPECT_TRUE(QFile::copy(fresh, part));
            if (!QFile::rename(part, made))
                QFile::remove(part);
        }
        const QString db = databaseFor(name);
        EXPECT_TRUE(QFile::copy(made, db));
        QFile(db).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return db;
    }
    const QString copy = pgtest::copyOfMadeOnce(
        QStringLiteral("qeltmpl_servfunc_") + templateKey(), name,
        [this] { return databaseName(newDatabase(QStringLiteral("template"))); }, {QStringLiteral("Admin")});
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
