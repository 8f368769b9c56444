// The shipped table-files plug-in on copies of the demo database: a
// navigator shortcut exported and imported into another folder, and units
// through CSV and table-data files.
#include "template_fixture.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/plugman.h"

#include <QtCore/QFile>

using namespace qel;

namespace shippedpluginstest {

class TableFiles : public tmpltest::TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        ASSERT_TRUE(m_man.Create({QStringLiteral(QEL_SHIPPED_PLUGINS)}));
    }
    PlugInPtr plugIn(int kind)
    {
        for (const PlugInDescriptor& d : m_man.candidates(QStringLiteral("QELShortcut")))
            if (d.kind == kind && d.name.startsWith(QLatin1String("qel-table-files")))
                return std::make_shared<PlugInObject>(d, lang::English);
        ADD_FAILURE() << "no table-files plug-in of kind " << kind;
        return nullptr;
    }
    clsPlugMan m_man;
};

}  // namespace shippedpluginstest

using namespace shippedpluginstest;

TEST_P(TableFiles, ShortcutIntoAnotherFolder)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    const QString shortcut = value(db, QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = 'QELSCGRArticle'"));
    const QString target = value(db, QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELSales'"));
    ASSERT_FALSE(shortcut.isEmpty());
    ASSERT_FALSE(target.isEmpty());
    ds::CachePtr row = ds::QELObjCache::openServer(server, QStringLiteral("QELShortcut"), QString(),
                                                   QStringLiteral("ID=") + shortcut, QString(), 4);
    ASSERT_TRUE(row);
    const QString file = m_dir.filePath(QStringLiteral("shortcut.qeldata"));
    PlugInPtr out = plugIn(plugkind::Export);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Accept(row));
    ASSERT_TRUE(out->Export(row, Variant(shortcut.toInt()), file));
    ASSERT_TRUE(QFile::exists(file));

    PlugInPtr in = plugIn(plugkind::Import);
    ASSERT_TRUE(in);
    in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("QELShortcut")));
    in->Parameters()->setItem(QStringLiteral("QELTreeID"), Variant(target.toInt()));
    ASSERT_TRUE(in->Import(server->Connection(), file));
    EXPECT_EQ(in->lastCounts().inserted, 1);
    // A copy in the target folder; the original stays where it was.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1 AND Name = "
                                       "(SELECT Name FROM QELShortcut WHERE ID = %2)").arg(target, shortcut)),
              QStringLiteral("1"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE QELIndex = 'QELSCGRArticle'")),
              QStringLiteral("1"));
}

TEST_P(TableFiles, UnitsThroughCsvAndTableData)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    struct Case {
        const char* file;
        QByteArray text;
    };
    const Case cases[] = {
        {"units.csv", "Code;Name\nzz1;\"Zed; one\"\nzz2;Zed two\n"},
        {"units.qeldata", "table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\nzz1\tZed; one\nzz2\tZed two\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = m_dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        const auto found = m_man.candidates(QStringLiteral("GRUnit"));
        const auto importer = std::find_if(found.cbegin(), found.cend(),
                                           [](const PlugInDescriptor& d) { return d.kind == plugkind::Import; });
        ASSERT_NE(importer, found.cend());
        PlugInPtr in = std::make_shared<PlugInObject>(*importer, lang::English);
        in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRUnit")));
        ASSERT_TRUE(in->Import(server->Connection(), path));
        // The key matches the rows of the first file when the second comes.
        EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code IN ('zz1', 'zz2') ORDER BY Code")),
                  QStringLiteral("Zed; one,Zed two"));
    }
}

TEMPLATE_ON_BOTH(TableFiles);
