// Cell buttons: what an address or file text may open (only web and mail
// addresses and existing documents that are no programs), file names kept
// relative to the documents folder, and the buttons driven by keys in a
// shown grid with dialogs answered by the test.
#include "grid_fixture.h"

#include "client/grid/gridbutton.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

namespace gridtest {
namespace {

using namespace qel;
using grid::OpenTarget;

TEST(GridOpenTarget, OnlyWebMailAndExistingDocuments)
{
    initTextsAndDates();
    QTemporaryDir docs;
    ASSERT_TRUE(docs.isValid());
    const auto write = [&](const QString& name, bool executable) {
        QFile f(docs.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    };
    write(QStringLiteral("offer.pdf"), false);
    write(QStringLiteral("run.sh"), false);
    write(QStringLiteral("tool"), true);
    struct Case {
        QString text;
        OpenTarget::Kind kind;
        const char* url;   // expected address ("" for none or documents)
    } cases[] = {
        {QStringLiteral("example.com"), OpenTarget::Address, "http://example.com"},
        {QStringLiteral(" www.example.com/a?b=1 "), OpenTarget::Address, "http://www.example.com/a?b=1"},
        {QStringLiteral("jane@example.com"), OpenTarget::Address, "mailto:jane@example.com"},
        {QStringLiteral("MAILTO:jane@example.com"), OpenTarget::Address, "mailto:jane@example.com"},
        {QStringLiteral("https://example.com/x"), OpenTarget::Address, "https://example.com/x"},
        {QStringLiteral("javascript:alert(1)"), OpenTarget::None, ""},
        {QStringLiteral("file:///etc/passwd"), OpenTarget::None, ""},
        {QStringLiteral("ftp://example.com"), OpenTarget::None, ""},
        {QStringLiteral("smb://server/share"), OpenTarget::None, ""},
        {QStringLiteral("http://"), OpenTarget::None, ""},
        {QStringLiteral("offer.pdf"), OpenTarget::Document, ""},            // relative: in the documents folder
        {docs.filePath(QStringLiteral("offer.pdf")), OpenTarget::Document, ""},
        {QStringLiteral("missing.pdf"), OpenTarget::Address, "http://missing.pdf"},   // no such document: a host
        {QStringLiteral("/srv/missing.pdf"), OpenTarget::None, ""},
        {QStringLiteral("run.sh"), OpenTarget::None, ""},                  // a script is a program
        {QStringLiteral("tool"), OpenTarget::None, ""},                    // so is an executable file
        {QStringLiteral("C:\\Windows\\notepad.exe"), OpenTarget::None, ""},
        {QStringLiteral("   "), OpenTarget::None, ""},
        {docs.path(), OpenTarget::None, ""},                                  // a folder is no document
    };
    for (const Case& c : cases) {
        const OpenTarget t = grid::openTargetOf(c.text, docs.path());
        EXPECT_EQ(t.kind, c.kind) << c.text.toStdString();
        if (c.kind == OpenTarget::Address) {
            EXPECT_EQ(t.url.toString(), QString::fromLatin1(c.url)) << c.text.toStdString();
        }
        if (c.kind == OpenTarget::Document) {
            EXPECT_EQ(t.url, QUrl::fromLocalFile(docs.filePath(QStringLiteral("offer.pdf"))));
        }
        // What is not opened says why, unless there was nothing to open.
        EXPECT_EQ(!t.refused, c.kind != OpenTarget::None || c.text.trimmed().isEmpty()) << c.text.toStdString();
        EXPECT_EQ(t.refusal.isEmpty(), !t.refused) << c.text.toStdString();
    }
}

TEST(GridOpenTarget, FileNamesRelativeToTheDocumentsFolder)
{
    EXPECT_EQ(grid::storedFileName(QStringLiteral("/srv/docs/a/b.pdf"), QStringLiteral("/srv/docs")), QStringLiteral("a/b.pdf"));
    EXPECT_EQ(grid::storedFileName(QStringLiteral("/srv/docsx/b.pdf"), QStringLiteral("/srv/docs")),
              QStringLiteral("/srv/docsx/b.pdf"));   // a folder of a similar name is elsewhere
    EXPECT_EQ(grid::storedFileName(QStringLiteral("/tmp/b.pdf"), QString()), QStringLiteral("/tmp/b.pdf"));
    EXPECT_EQ(grid::fullFileName(QStringLiteral("a/b.pdf"), QStringLiteral("/srv/docs")), QStringLiteral("/srv/docs/a/b.pdf"));
    EXPECT_EQ(grid::fullFileName(QStringLiteral("/tmp/b.pdf"), QStringLiteral("/srv/docs")), QStringLiteral("/tmp/b.pdf"));
}

// Dialogs answered by the test; what they were asked is kept.
class FakeDialogs : public grid::CellDialogs {
public:
    std::optional<Variant> date;
    std::optional<QString> text;
    std::optional<QString> file;
    bool agree = false;
    QStringList asked;
    QList<QUrl> opened;
    bool lastReadOnly = false;

    std::optional<Variant> pickDate(QWidget*, const Variant&) override
    {
        asked << QStringLiteral("date");
        return date;
    }
    std::optional<QString> editText(QWidget*, const QString&, const QString&, bool readOnly, bool) override
    {
        asked << QStringLiteral("text");
        lastReadOnly = readOnly;
        return text;
    }
    std::optional<QString> pickFile(QWidget*, const QString&, const QString&) override
    {
        asked << QStringLiteral("file");
        return file;
    }
    std::optional<QString> pickFolder(QWidget*, const QString&) override
    {
        asked << QStringLiteral("folder");
        return std::nullopt;
    }
    bool confirmOpen(QWidget*, const QString&) override
    {
        asked << QStringLiteral("confirm");
        return agree;
    }
    bool openWithDesktop(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    void refuse(QWidget*, const QString&) override { asked << QStringLiteral("refused"); }
};

class GridButtonTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        addPriceLists({QStringLiteral("B1")}, {QStringLiteral("example.com")});
        m_data = dataObject(QStringLiteral("GRPriceList"), QStringLiteral("Code = 'B1'"));
    }
    SDObjectPtr m_data;
    FakeDialogs m_dialogs;
};

TEST_F(GridButtonTest, DateAndMemoButtonsByKeys)
{
    auto memo = makeCell(10, QStringLiteral("Name"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), makeCell(1, QStringLiteral("BeginDate")), memo});
    g->setCellDialogs(&m_dialogs);
    ASSERT_TRUE(g->hasCellButton(1));
    EXPECT_FALSE(g->hasCellButton(0));
    g->setCurrentCell(0, 1);
    m_dialogs.date = Variant::fromDate(dateSerial(2026, 2, 3));
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_EQ(m_dialogs.asked, QStringList{QStringLiteral("date")});
    ASSERT_TRUE(g->commitRow());
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("03.02.2026"));
    // Cancelled: nothing changes.
    m_dialogs.date.reset();
    EXPECT_FALSE(g->ButtonClick(1));
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("03.02.2026"));

    // A memo that may not be edited opens read-only and writes nothing.
    memo->setEditable(false);
    g->setCurrentCell(0, 2);
    m_dialogs.text = QStringLiteral("new text");
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4);
    EXPECT_TRUE(m_dialogs.lastReadOnly);
    EXPECT_EQ(g->model()->shownText(0, 2), QStringLiteral("example.com"));
    memo->setEditable(true);
    EXPECT_TRUE(g->ButtonClick(2));
    EXPECT_FALSE(m_dialogs.lastReadOnly);
    ASSERT_TRUE(g->commitRow());
    EXPECT_EQ(dbValue(QStringLiteral("SELECT Name FROM GRPriceList WHERE Code='B1'")), QStringLiteral("new text"));
}

TEST_F(GridButtonTest, AddressAndDocumentCellsOpenThroughTheDesktopOnly)
{
    QTemporaryDir docs;
    auto address = makeCell(19, QStringLiteral("Name"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), address});
    g->setCellDialogs(&m_dialogs);
    g->DocumentsFolder = docs.path();
    g->setCurrentCell(0, 1);
    QTest::keyClick(g->GridCtrl(), Qt::Key_F4, Qt::ShiftModifier);
    ASSERT_EQ(m_dialogs.opened.size(), 1);
    EXPECT_EQ(m_dialogs.opened[0].toString(), QStringLiteral("http://example.com"));

    // A document asks first; No opens nothing.
    QFile f(docs.filePath(QStringLiteral("offer.pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(g->commitCellText(1, QStringLiteral("offer.pdf")));
    m_dialogs.agree = false;
    EXPECT_FALSE(g->OpenCellAddress(1));
    EXPECT_EQ(m_dialogs.asked.last(), QStringLiteral("confirm"));
    m_dialogs.agree = true;
    EXPECT_TRUE(g->OpenCellAddress(1));
    EXPECT_EQ(m_dialogs.opened.last(), QUrl::fromLocalFile(docs.filePath(QStringLiteral("offer.pdf"))));
    // A command line is never run: refused with a reason.
    ASSERT_TRUE(g->commitCellText(1, QStringLiteral("/bin/sh -c id")));
    const int opened = int(m_dialogs.opened.size());
    EXPECT_FALSE(g->OpenCellAddress(1));
    EXPECT_EQ(m_dialogs.asked.last(), QStringLiteral("refused"));
    EXPECT_EQ(int(m_dialogs.opened.size()), opened);
}

}  // namespace
}  // namespace gridtest
