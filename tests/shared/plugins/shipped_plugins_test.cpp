// The shipped table-files plug-in on copies of the demo database: a
// navigator shortcut exported and imported into another folder, and units
// through CSV and table-data files.
#include "template_fixture.h"

#include "components/dataserver/cache/record_cache.h"
#include "shared/folderimport.h"
#include "shared/msgbox.h"
#include "shared/plugman.h"
#include "shared/progress.h"
#include "shared/uistrings.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <utility>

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

// A file of several tables into a folder: the folders keep their tree below
// it by the IDs of the file (a parent the file lacks is the folder itself),
// the shortcuts go into their folders' copies, a form found by its key is
// linked and one this database lacks is left empty and reported; every new
// folder gets the rights rows of the folder's users. The same file again
// finds its rows.
TEST_P(TableFiles, AFolderTreeOfSeveralTablesIntoAFolder)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    const QString target = value(db, QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELSales'"));
    ASSERT_FALSE(target.isEmpty());
    const QString file = m_dir.filePath(QStringLiteral("tree.qeldata"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("table\tQELTree\ncolumns\tID\tName\tIDQELTree\tQELIndex\n"
            "12\tGrand\t11\t\n10\tTop\t999\tQELSystemMark\n11\tChild\t10\t\n"
            "table\tQELShortcut\ncolumns\tID\tName\tIDQELTree\tIDQELForms>QELForms.QELIndex\n"
            "50\tIn child\t11\tQELGRArticleList\n51\tIn target\t777\tNoSuchForm\n");
    f.close();
    PlugInPtr in = plugIn(plugkind::Import);
    ASSERT_TRUE(in);
    in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("QELShortcut")));
    in->Parameters()->setItem(QStringLiteral("QELTreeID"), Variant(target.toInt()));
    ASSERT_TRUE(in->Import(server->Connection(), file));
    EXPECT_EQ(in->lastCounts().inserted, 5);
    ASSERT_EQ(in->lastCounts().missing.size(), 1u);
    EXPECT_EQ(in->lastCounts().missing[0].value, QStringLiteral("NoSuchForm"));
    const auto child = [&](const QString& parent, const char* name) {
        return value(db, QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = '%2'")
                             .arg(parent, QLatin1String(name)));
    };
    const QString top = child(target, "Top");
    ASSERT_FALSE(top.isEmpty());
    const QString middle = child(top, "Child");
    ASSERT_FALSE(middle.isEmpty());
    const QString grand = child(middle, "Grand");
    ASSERT_FALSE(grand.isEmpty());
    // No system mark comes in with a folder.
    EXPECT_EQ(value(db, QStringLiteral("SELECT COALESCE(QELIndex, '') FROM QELTree WHERE ID = %1").arg(top)), QString());
    EXPECT_EQ(value(db, QStringLiteral("SELECT IDQELForms FROM QELShortcut WHERE IDQELTree = %1 AND Name = 'In child'").arg(middle)),
              value(db, QStringLiteral("SELECT ID FROM QELForms WHERE QELIndex = 'QELGRArticleList'")));
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1 AND Name = 'In target' "
                                       "AND IDQELForms IS NULL").arg(target)),
              QStringLiteral("1"));
    // The users of the folder and the importer, in each new folder.
    const QString users = value(db, QStringLiteral("SELECT COUNT(DISTINCT IDQELUser) FROM QELUTrees WHERE IDQELTree = %1 "
                                                   "OR IDQELUser = (SELECT ID FROM QELUser WHERE Name = 'Admin')")
                                        .arg(target));
    EXPECT_GT(users.toInt(), 1);
    for (const QString& folder : {top, middle, grand})
        EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(DISTINCT IDQELUser) FROM QELUTrees WHERE IDQELTree = %1").arg(folder)),
                  users);

    ASSERT_TRUE(in->Import(server->Connection(), file));
    EXPECT_EQ(in->lastCounts().inserted, 0);
    EXPECT_EQ(in->lastCounts().unchanged, 5);
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM QELTree WHERE Name IN ('Top', 'Child', 'Grand')")),
              QStringLiteral("3"));
}

// Two different shortcuts of one name in one folder are both imported, each
// with its own form; the same file again finds both (in the order of their
// rows), and a shortcut repeated alike in every value is one shortcut.
TEST_P(TableFiles, ShortcutsOfOneNameInAFolderAreEachImported)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    const QString target = value(db, QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELSales'"));
    ASSERT_FALSE(target.isEmpty());
    const QString file = m_dir.filePath(QStringLiteral("twins.qeldata"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("table\tQELTree\ncolumns\tID\tName\tIDQELTree\n10\tTwins\t999\n"
            "table\tQELShortcut\ncolumns\tID\tName\tIDQELTree\tIDQELForms>QELForms.QELIndex\n"
            "50\tTwin\t10\tQELGRArticleList\n51\tTwin\t10\tQELGRCompanyList\n52\tTwin\t10\tQELGRArticleList\n");
    f.close();
    PlugInPtr in = plugIn(plugkind::Import);
    ASSERT_TRUE(in);
    in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("QELShortcut")));
    in->Parameters()->setItem(QStringLiteral("QELTreeID"), Variant(target.toInt()));
    ASSERT_TRUE(in->Import(server->Connection(), file));
    EXPECT_EQ(in->lastCounts().inserted, 3);
    const QString folder = value(db, QStringLiteral("SELECT ID FROM QELTree WHERE IDQELTree = %1 AND Name = 'Twins'").arg(target));
    ASSERT_FALSE(folder.isEmpty());
    // The twins by the form each opens: the first and the second of the name.
    const auto shown = [&] {
        QStringList forms;
        for (const char* which : {"MIN", "MAX"})
            forms << value(db, QStringLiteral("SELECT F.QELIndex FROM QELShortcut S JOIN QELForms F ON F.ID = S.IDQELForms "
                                              "WHERE S.ID = (SELECT %1(ID) FROM QELShortcut WHERE IDQELTree = %2 AND Name = 'Twin')")
                                   .arg(QLatin1String(which), folder));
        forms << value(db, QStringLiteral("SELECT COUNT(*) FROM QELShortcut WHERE IDQELTree = %1").arg(folder));
        return forms.join(QLatin1Char(','));
    };
    EXPECT_EQ(shown(), QStringLiteral("QELGRArticleList,QELGRCompanyList,2"));

    ASSERT_TRUE(in->Import(server->Connection(), file));
    EXPECT_EQ(in->lastCounts().inserted, 0);
    EXPECT_EQ(in->lastCounts().unchanged, 3);
    EXPECT_EQ(shown(), QStringLiteral("QELGRArticleList,QELGRCompanyList,2"));
}

// An export holds a link by its row's key: the ID of another database's
// row means nothing here.
TEST_P(TableFiles, LinksLeaveByTheirRowsKeys)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    const QString shortcut = value(db, QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex = 'QELSCGRArticle'"));
    ds::CachePtr row = ds::QELObjCache::openServer(server, QStringLiteral("QELShortcut"), QString(),
                                                   QStringLiteral("ID=") + shortcut, QString(), 4);
    ASSERT_TRUE(row);
    const QString file = m_dir.filePath(QStringLiteral("one.qeldata"));
    PlugInPtr out = plugIn(plugkind::Export);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Export(row, Variant(shortcut.toInt()), file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QString columns = lines.filter(QRegularExpression(QStringLiteral("^columns\t"))).value(0);
    EXPECT_TRUE(columns.contains(QStringLiteral("\tIDQELForms>QELForms.QELIndex"))) << columns.toStdString();
    EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(QStringLiteral("\tQELGRArticleList"))) << lines.join(QLatin1Char('\n')).toStdString();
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

// A file the database cannot take whole: the user reads the file, line and
// column and chooses; the program goes on and nothing is half written.
TEST_P(TableFiles, ABadFileIsToldByItsLineAndTheUserChooses)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    UIStrings::InitUIStrings();
    UIStrings::setUILanguage(lang::English);
    QStringList prompts;
    int32_t reply = answer::Yes;
    setMsgBoxAnswerer([&](const QString& prompt, int32_t, const QString&) {
        prompts << prompt;
        return reply;
    });
    struct Restore {
        ~Restore() { setMsgBoxAnswerer(nullptr); }
    } restore;
    const auto found = m_man.candidates(QStringLiteral("GRUnit"));
    const auto importer = std::find_if(found.cbegin(), found.cend(),
                                       [](const PlugInDescriptor& d) { return d.kind == plugkind::Import; });
    ASSERT_NE(importer, found.cend());
    const auto importFile = [&](const char* fileName, const QByteArray& text) {
        const QString path = m_dir.filePath(QString::fromLatin1(fileName));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        PlugInPtr in = std::make_shared<PlugInObject>(*importer, lang::English);
        in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRUnit")));
        in->SetCallback(std::make_shared<QelIProcessor>());
        prompts.clear();
        return std::make_pair(path, in->Import(server->Connection(), path));
    };
    const QByteArray colour = "# units\ntable\tGRUnit\nkey\tCode\ncolumns\tCode\tName\tColour\nzz1\tZed one\tred\n";
    const QString count = QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code = 'zz1'");

    // No: the import stops, nothing is written.
    reply = answer::No;
    auto [path, ran] = importFile("colour.qeldata", colour);
    EXPECT_FALSE(ran);
    ASSERT_EQ(prompts.size(), 1);
    const QString unitsCaption = prompts[0].section(QStringLiteral(" is not a field of "), 1).section(QLatin1Char('.'), 0, 0);
    EXPECT_EQ(prompts[0], UIStrings::GetUIString(2870, {path, QStringLiteral("4"), QStringLiteral("Colour"), unitsCaption}));
    EXPECT_FALSE(unitsCaption.isEmpty());
    EXPECT_EQ(value(db, count), QStringLiteral("0"));

    // Yes: the rest is imported without the column (then the counts are confirmed).
    reply = answer::Yes;
    std::tie(path, ran) = importFile("colour.qeldata", colour);
    EXPECT_TRUE(ran);
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'zz1'")), QStringLiteral("Zed one"));

    // A row the database refuses: the file and its line are named; nothing
    // of the file is written, the program goes on.
    std::tie(path, ran) = importFile("long.qeldata", "table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\nzz2\tTwo\n\nzz3\t" +
                                                         QByteArray(300, 'n') + "\n");
    EXPECT_FALSE(ran);
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(UIStrings::GetUIString(2871, {path, QString()}).trimmed())) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[0].contains(UIStrings::GetUIString(3202, {path, QStringLiteral("6"), QString()}).trimmed()))
        << prompts[0].toStdString();
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code IN ('zz2', 'zz3')")), QStringLiteral("0"));
}

// The reader's refusals of a file are told in the user's language, naming
// the file and, where it is known, the line.
TEST_P(TableFiles, TheReadersRefusalsAreToldInTheUsersLanguage)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    UIStrings::InitUIStrings();
    struct Restore {
        ~Restore() { UIStrings::setUILanguage(lang::English); }
    } restore;
    UIStrings::setUILanguage(lang::Estonian);
    const auto found = m_man.candidates(QStringLiteral("GRUnit"));
    const auto importer = std::find_if(found.cbegin(), found.cend(),
                                       [](const PlugInDescriptor& d) { return d.kind == plugkind::Import; });
    ASSERT_NE(importer, found.cend());
    const struct {
        const char* file;
        QByteArray text;
        int textId;
        QStringList more;  // the text's arguments after the file
    } cases[] = {
        {"header.qeldata", "# units\ntabel\tGRUnit\n", 3455, {QStringLiteral("2"), QStringLiteral("tabel")}},
        {"nocolumns.qeldata", "table\tGRUnit\nkey\tCode\n", 3457, {}},
        {"empty.csv", "", 3456, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = m_dir.filePath(QString::fromLatin1(c.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        PlugInPtr in = std::make_shared<PlugInObject>(*importer, lang::Estonian);
        in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRUnit")));
        QString told;
        try {
            in->Import(server->Connection(), path);
        } catch (const Error& e) {
            told = e.description();
        }
        const QString reason = UIStrings::GetUIString(c.textId, QStringList{path} + c.more);
        EXPECT_EQ(told, UIStrings::GetUIString(2406, {importer->name, reason}));
    }

    // Folders imported into a folder need their names.
    const QString target = value(db, QStringLiteral("SELECT ID FROM QELTree WHERE QELIndex = 'QELSales'"));
    const QString path = QStringLiteral("folders.qeldata");
    QString told;
    try {
        importIntoFolder(*server,
                         {TableData::parse(QStringLiteral("table\tQELTree\nkey\tQELIndex\ncolumns\tID\tQELIndex\t"
                                                          "NameENG\n1\tQELX\tx\n"),
                                           path)},
                         target.toInt());
    } catch (const Error& e) {
        told = e.description();
    }
    EXPECT_EQ(told, UIStrings::GetUIString(3203, {path, UIStrings::GetUIString(3452)}));
    EXPECT_EQ(told, QStringLiteral("Fail %1: Kaustadel peab olema veerg Name.").arg(path));
}

// The cells reach the database as the file holds them: the empty text and
// no value apart, escapes, quotes, control characters and other scripts
// through the protocol's lines; more rows than one line carries; a cell
// that reads like a reference to a file is a text, never the file's content.
TEST_P(TableFiles, CellsArriveAsTheFileHoldsThem)
{
    const QString db = demoCopy();
    ds::ServerPtr server = connect(db);
    struct Case {
        const char* code;
        QByteArray cell;    // the Name cell in the table-data file
        QString stored;     // Name in the database; "<null>" for no value
    };
    const Case cases[] = {
        {"zc01", "Plain", QStringLiteral("Plain")},
        {"zc02", "\"\"", QString()},
        {"zc03", "", QStringLiteral("<null>")},
        {"zc04", "say \"hi\" \\\\ ok", QStringLiteral("say \"hi\" \\ ok")},
        {"zc05", "tab\\there\\nline", QStringLiteral("tab\there\nline")},
        {"zc06", "\\#hash", QStringLiteral("#hash")},
        {"zc07", "\\@file:secret.txt", QStringLiteral("@file:secret.txt")},
        {"zc08", "\xC3\x95un \xE2\x82\xAC \xF0\x9F\x94\xA8", QString::fromUtf8("\xC3\x95un \xE2\x82\xAC \xF0\x9F\x94\xA8")},
    };
    QByteArray text = "table\tGRUnit\nkey\tCode\ncolumns\tCode\tName\n";
    for (const Case& c : cases)
        text += QByteArray(c.code) + '\t' + c.cell + '\n';
    constexpr int kMore = 1100;   // more rows than one rows line carries
    for (int i = 0; i < kMore; ++i)
        text += "zm" + QByteArray::number(i).rightJustified(4, '0') + "\tMany " + QByteArray::number(i) + '\n';
    // A file the reference would name, where the host runs.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    struct Back {
        QString to;
        ~Back() { QDir::setCurrent(to); }
    } back{before};
    for (const auto& [name, bytes] : {std::pair<const char*, QByteArray>{"secret.txt", "the secret"},
                                      {"units.qeldata", text},
                                      {"units.csv", "Code;Name\nzq01;@file:secret.txt\n"}}) {
        QFile f(m_dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    for (const char* file : {"units.qeldata", "units.csv"}) {
        SCOPED_TRACE(file);
        PlugInPtr in = plugIn(plugkind::Import);
        ASSERT_TRUE(in);
        in->Parameters()->setItem(QStringLiteral("QELType"), Variant(QStringLiteral("GRUnit")));
        ASSERT_TRUE(in->Import(server->Connection(), m_dir.filePath(QString::fromLatin1(file))));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(value(db, QStringLiteral("SELECT COALESCE(Name, '<null>') FROM GRUnit WHERE Code = '%1'")
                                .arg(QLatin1String(c.code))),
                  c.stored);
    }
    EXPECT_EQ(value(db, QStringLiteral("SELECT COUNT(*) FROM GRUnit WHERE Code LIKE 'zm%'")), QString::number(kMore));
    EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'zm1099'")), QStringLiteral("Many 1099"));
    EXPECT_EQ(value(db, QStringLiteral("SELECT Name FROM GRUnit WHERE Code = 'zq01'")), QStringLiteral("@file:secret.txt"));
}

TEMPLATE_ON_BOTH(TableFiles);
