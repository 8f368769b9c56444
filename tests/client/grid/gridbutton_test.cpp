// Cell buttons: what an address or file text may open (only web and mail
// addresses and existing documents that are no programs), file names kept
// relative to the documents folder, and the buttons driven by keys in a
// shown grid with dialogs answered by the test.
#include "grid_fixture.h"

#include "client/grid/gridbutton.h"
#include "client/grid/gridview.h"
#include "memo_answer.h"
#include "shared/filedialogcontrol.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPaintDevice>
#include <QtGui/QPaintEngine>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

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

// The memo button opens the program's memo editor over the current cell,
// titled with the column's caption; OK writes the text into the cell.
TEST_F(GridButtonTest, TheMemoButtonOpensTheMemoEditorOverTheCellUnderItsCaption)
{
    auto memo = makeCell(10, QStringLiteral("Name"));
    memo->setCaption(QStringLiteral("Comments for the list"));
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), memo});
    g->setCurrentCell(0, 1);
    settle();
    QTableView* view = g->GridCtrl();
    const QRect cell = view->visualRect(g->model()->index(0, 1));
    const QPoint cellCorner = view->viewport()->mapToGlobal(cell.topLeft());
    MemoSeen seen;
    answerMemoEditor(QStringLiteral("typed"), seen);
    QTest::keyClick(view, Qt::Key_F4);
    EXPECT_EQ(seen.title, QStringLiteral("Comments for the list"));
    EXPECT_EQ(seen.frameCorner, cellCorner);
    EXPECT_EQ(g->model()->shownText(0, 1), QStringLiteral("typed"));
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

// A paint device that keeps where each text was drawn, in device coordinates.
class TextPlaces : public QPaintDevice {
public:
    struct Text {
        QString text;
        QRectF place;
    };
    explicit TextPlaces(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const std::vector<Text>& texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            const QRectF local(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            texts.push_back({item.text(), m_transform.mapRect(local)});
        }
        Type type() const override { return User; }
        std::vector<Text> texts;

    private:
        QTransform m_transform;
    };
    QSize m_size;
    mutable Engine m_engine;
};

// The "..." button of the current date cell stands beside the cell's text,
// never over it: a date column designed too narrow is widened for the whole
// date beside the button; in a column the user made narrower, the text
// drawn ends left of the button; a cell without the button shows all of it.
TEST_F(GridButtonTest, TheDateButtonNeverCoversTheDatesEnd)
{
    auto dateCell = makeCell(1, QStringLiteral("BeginDate"));
    dateCell->setWidth(45 * grid::TwipsPerPixel);   // designed for the date alone
    auto g = makeGrid(m_data, {makeCell(1, QStringLiteral("Code")), dateCell});
    ASSERT_TRUE(g->commitCellText(1, QStringLiteral("28.12.2026")));
    ASSERT_TRUE(g->commitRow());
    QTableView* view = g->GridCtrl();
    const QString date = g->model()->shownText(0, 1);
    ASSERT_EQ(date, QStringLiteral("28.12.2026"));
    const auto textIn = [&](const QRect& cell) {
        TextPlaces device(view->viewport()->size());
        view->viewport()->render(&device);
        for (const TextPlaces::Text& t : device.texts())
            if (cell.contains(t.place.center().toPoint()))
                return t;
        return TextPlaces::Text{};
    };

    // As designed: the whole date beside the button.
    g->setCurrentCell(0, 1);
    settle();
    const QRect designed = view->visualRect(g->model()->index(0, 1));
    const TextPlaces::Text whole = textIn(designed);
    EXPECT_EQ(whole.text, date);
    EXPECT_LE(whole.place.right(), grid::GridDelegate::buttonRect(designed).left() + 0.5);

    // Narrowed by the user to the date's own width.
    view->horizontalHeader()->resizeSection(1, view->fontMetrics().horizontalAdvance(date) + 10);
    g->setCurrentCell(0, 0);
    settle();
    const QRect cell = view->visualRect(g->model()->index(0, 1));
    EXPECT_EQ(textIn(cell).text, date);   // no button: the whole date

    g->setCurrentCell(0, 1);
    settle();
    ASSERT_TRUE(g->hasCellButton(1));
    const QRect button = grid::GridDelegate::buttonRect(cell);
    const TextPlaces::Text shown = textIn(cell);
    ASSERT_FALSE(shown.text.isEmpty());
    EXPECT_LE(shown.place.right(), button.left() + 0.5) << shown.text.toStdString();
}

}  // namespace
}  // namespace gridtest

namespace qel::grid {
namespace {

// The program's cell dialogs choose files and folders through the program-wide
// file dialog control: its chooser sees where the choice starts, its answer
// (or a cancel) is the cell's.
TEST(GridCellDialogs, FilesAndFoldersAreChosenThroughTheProgramWideFileDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<filedialog::Request> asked;
    QStringList answer{dir.filePath(QStringLiteral("chosen.txt"))};
    filedialog::chooser() = [&](const filedialog::Request& r) {
        asked.push_back(r);
        return filedialog::Answer{answer, 0};
    };
    QWidget over;
    CellDialogs& dialogs = standardCellDialogs();
    EXPECT_EQ(dialogs.pickFile(&over, dir.path(), QString()), std::optional<QString>(answer.front()));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, filedialog::Kind::OpenFile);
    EXPECT_EQ(asked[0].owner, &over);
    EXPECT_EQ(QDir(asked[0].folder), QDir(dir.path()));
    EXPECT_EQ(dialogs.pickFile(&over, dir.path(), dir.filePath(QStringLiteral("old.txt"))),
              std::optional<QString>(answer.front()));
    EXPECT_EQ(asked[1].fileName, QStringLiteral("old.txt"));
    answer = QStringList{dir.path()};
    EXPECT_EQ(dialogs.pickFolder(&over, dir.path()), std::optional<QString>(QDir::toNativeSeparators(dir.path())));
    EXPECT_EQ(asked[2].kind, filedialog::Kind::Folder);
    answer.clear();
    EXPECT_EQ(dialogs.pickFile(&over, dir.path(), QString()), std::nullopt);
    EXPECT_EQ(dialogs.pickFolder(&over, dir.path()), std::nullopt);
    filedialog::chooser() = filedialog::showChooser;
}

}  // namespace
}  // namespace qel::grid
