// The registry of numbered properties and named operations against the
// dispatch tables, and the error table.
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/user_object.h"
#include "components/dataserver/core/errors.h"
#include "components/dataserver/server/registry.h"
#include "components/dataserver/core/registry_names.h"
#include "components/dataserver/server/server.h"

#include <gtest/gtest.h>

namespace dserr = qel::ds::err;

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace qel::ds;

namespace {
QStringList builtNames(Target target)
{
    QStringList out;
    for (const OperationInfo& o : operationRegistry())
        if (o.target == target && o.status != Status::Later)
            out << QString::fromLatin1(o.name).toLower();
    out.sort();
    return out;
}

QStringList lowerSorted(QStringList l)
{
    for (QString& s : l)
        s = s.toLower();
    l.sort();
    return l;
}
}  // namespace

// Every name a dispatch table answers is in the registry, and every name the
// registry says is answered has a handler.
TEST(DsRegistry, DispatchTablesMatchTheRegistry)
{
    EXPECT_EQ(lowerSorted(QELServ::procedureNames()), builtNames(Target::Server));
    EXPECT_EQ(lowerSorted(QELConnect::functionNames()), builtNames(Target::Connection));
    EXPECT_EQ(lowerSorted(QELUserAdmin::operationNames()), builtNames(Target::UserObject));
}

TEST(DsRegistry, EntriesAreUnique)
{
    QSet<QString> seen;
    for (const PropertyInfo& p : propertyRegistry()) {
        const QString key = QStringLiteral("%1/%2").arg(int(p.target)).arg(p.number);
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
        EXPECT_TRUE(p.meaning && *p.meaning);
    }
    seen.clear();
    for (const OperationInfo& o : operationRegistry()) {
        const QString key = QStringLiteral("%1/%2").arg(int(o.target)).arg(QString::fromLatin1(o.name).toLower());
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
    }
    QSet<int32_t> numbers;
    for (const ErrorInfo& e : errorTable()) {
        EXPECT_FALSE(numbers.contains(e.number)) << std::hex << e.number;
        numbers.insert(e.number);
    }
}

// The named constants callers write (registry_names.h) and the registry
// describe the same numbers and names: each constant has its entry, each
// entry one constant, and no name stands for two numbers.
TEST(DsRegistry, EveryNumberAndNameHasOneConstant)
{
    QSet<QString> names;
    for (const NamedNumber& n : namedProperties()) {
        const QString key = QStringLiteral("%1/%2").arg(int(n.target)).arg(QLatin1String(n.name));
        EXPECT_FALSE(names.contains(key)) << "named twice: " << key.toStdString();
        names.insert(key);
        EXPECT_NE(findProperty(n.target, n.number), nullptr) << "no registry entry for " << n.name;
    }
    for (const PropertyInfo& p : propertyRegistry()) {
        int constants = 0;
        for (const NamedNumber& n : namedProperties())
            constants += n.target == p.target && n.number == p.number;
        EXPECT_EQ(constants, 1) << "property " << p.number << " of target " << int(p.target);
    }

    for (const NamedOperation& o : namedOperations())
        EXPECT_NE(findOperation(o.target, QLatin1String(o.name)), nullptr) << "no registry entry for " << o.name;
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const OperationInfo& o : operationRegistry()) {
        const QString name = QLatin1String(o.name);
        if (!identifier.match(name).hasMatch())
            continue;   // an entry for a family of names ("Create*", lists)
        int constants = 0;
        for (const NamedOperation& n : namedOperations())
            constants += n.target == o.target && name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(constants, 1) << o.name;
    }
}

TEST(DsRegistry, ErrorsCarryTheirMeaningAndDetail)
{
    try {
        fail(dserr::StructureOutOfDate, QStringLiteral("version 0"));
        FAIL();
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), int32_t(0x8004026B));
        EXPECT_EQ(e.source(), QStringLiteral("QELServer"));
        EXPECT_EQ(e.description(), QStringLiteral("Database structure is out of date: version 0"));
    }
}
