// Imports and exports through a plug-in on copies of the demo database, on
// SQLite and on the test server: rows in through the table-data import in
// one transaction with the user's rights, rows out with the refresh request.
#include "plugin_fixture.h"
#include "template_fixture.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/errordialog.h"
#include "shared/filedialogcontrol.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/settings.h"

#include <QtCore/QFile>

using namespace qel;
using plugtest::PlugInFolder;

namespace plugindatatest {

class PlugInData : public tmpltest::TemplateTest {
protected:
    void SetUp() override
    {
        TemplateTest::SetUp();
        m_folder.add(QStringLiteral("units"), QStringLiteral("Units"), plugkind::Import, QStringLiteral("GRUnit"),
                     QStringLiteral("units"));
        m_folder.add(QStringLiteral("unitsout"), QStringLiteral("UnitsOut"), plugkind::Export,
                     QStringLiteral("GRUnit"), QStringLiteral("units"),
                     {{QStringLiteral("FileMask"), QStringLiteral("Units|*.units")}});
        m_man.setSettings(&m_settings);
        ASSERT_TRUE(m_man.Create({m_folder.path()}));
        filedialog::chooser() = [this](const filedialog::Request&) {
            filedialog::Answer a;
            a.paths << m_file;
            return a;
        };
        // An error inside the progress window is answered without a box.
        ErrorDialog::setAnswerProvider([](const QString&, int32_t, int32_t) { return answer::Ignore; });
    }
    void TearDown() override
    {
        filedialog::chooser() = &filedialog::showChooser;
        ErrorDialog::setAnswerProvider(nullptr);
        TemplateTest::TearDown();
    }

    void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    PlugInFolder m_folder;
    QELSettings m_settings;
    clsPlugMan m_man;
    QString m_file;
};

}  // namespace plugindatatest

using namespace plugindatatest;

TEST_P(PlugInData, UnitsRoundTripThroughImportAndExport)
{
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    m_file = m_dir.filePath(QStringLiteral("in.units"));
    // A new unit and one the template has (its name changes).
    write(m_file, "zz1;Zed one\npcs;piece of it\n");
    ASSERT_TRUE(m_man.Import(server->Connection(), QStringLiteral("GRUnit")));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'zz1'")), QStringLiteral("Zed one"));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")),
              QStringLiteral("piece of it"));
    EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code IN ('zz1', 'pcs')")),
              QStringLiteral("2"));

    // The same rows go out again, the user's selection as a list of bookmarks.
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QStringLiteral("Code IN ('zz1', 'pcs')"), QString(), 4);
    ASSERT_TRUE(cache);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    EXPECT_TRUE(m_man.Export(cache, Variant()));
    EXPECT_EQ(read(m_file), QByteArray("pcs;piece of it\nzz1;Zed one\n"));
    EXPECT_EQ(m_man.Flag(), QStringLiteral("RefreshCurrent"));
    EXPECT_EQ(m_settings.Value(QStringLiteral("ExportData_GRUnit_UnitsOut_File")), m_file);
    EXPECT_EQ(m_settings.Value(QStringLiteral("ExportData_GRUnit_Index")), QStringLiteral("1"));

    cache->MoveFirst();
    cache->MoveNext();
    const Variant second = cache->Bookmark();
    EXPECT_TRUE(m_man.Export(cache, Variant(VariantArray::fromList({second}))));
    EXPECT_EQ(read(m_file), QByteArray("zz1;Zed one\n"));
}

TEST_P(PlugInData, ImportRefusedByRightsChangesNothing)
{
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source, QStringLiteral("Clerk"));
    m_file = m_dir.filePath(QStringLiteral("in.units"));
    write(m_file, "zz1;Zed one\npcs;changed\n");
    EXPECT_FALSE(m_man.Import(server->Connection(), QStringLiteral("GRUnit")));
    EXPECT_EQ(value(source, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz1'")), QStringLiteral("0"));
    EXPECT_EQ(value(source, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'pcs'")), QStringLiteral("piece"));
}

TEST_P(PlugInData, RefusedAcceptRunsNothingAndClearsTheFlag)
{
    PlugInFolder refusing;
    refusing.add(QStringLiteral("no"), QStringLiteral("Refuser"), plugkind::Export, QStringLiteral("GRUnit"),
                 QStringLiteral("refuse"));
    const QString source = demoCopy();
    ds::ServerPtr server = connect(source);
    ds::CachePtr cache = ds::QELObjCache::openServer(server, QStringLiteral("GRUnit"), QStringLiteral("Code"),
                                                     QString(), QString(), 4);
    m_file = m_dir.filePath(QStringLiteral("out.units"));
    ASSERT_TRUE(m_man.Export(cache, Variant()));
    EXPECT_EQ(m_man.Flag(), QStringLiteral("RefreshCurrent"));

    ASSERT_TRUE(m_man.Create({refusing.path()}));
    int runs = 0;
    m_man.setRunner([&](const ObjectPtr&, const PlugInPtr&, int, const QString&, const QString&, const Variant&) {
        ++runs;
        return true;
    });
    QFile::remove(m_file);
    EXPECT_FALSE(m_man.Export(cache, Variant()));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(QFile::exists(m_file));
    // The refresh request belongs to the export that gave it.
    EXPECT_EQ(m_man.Flag(), QString());
}

TEMPLATE_ON_BOTH(PlugInData);
