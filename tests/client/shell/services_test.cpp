// The shell's global procedures that need no database.
#include "client/document/cellcheck.h"
#include "client/document/dochooks.h"
#include "client/shell/shellservices.h"

#include "shared/bug_fixture.h"
#include "shared/datetyping.h"
#include "shared/keys.h"
#include "shared/uistrings.h"

#include <QtCore/QThread>

using namespace qel;

namespace {

// The shell's texts come from the program's text table, filled once as the
// client does at start.
class ShellTexts : public ::testing::Environment {
public:
    void SetUp() override { UIStrings::InitUIStrings(); }
};
// Registering from a static initializer puts the environment in place before the tests start, so
// its SetUp runs ahead of the first one. Googletest takes ownership of the object and deletes it;
// the pointer is kept only so that the call has somewhere to stand.
[[maybe_unused]] ::testing::Environment* const kShellTexts = ::testing::AddGlobalTestEnvironment(new ShellTexts);

TEST(ParseIniText, SectionsKeysAndLinesWithoutEquals)
{
    // Line ends are mixed on purpose: CR LF, a lone LF and, after [Second], a lone CR. Blanks
    // surround one key and its value, one line has no equals sign, and "[]" opens a section
    // without a name.
    const ds::ParamsPtr p = ParseIniText(QStringLiteral("before=ignored\r\n[Mail]\r\n key = value \r\nkey2=value2\r\n"
                                                        "a line without equals\r\nafter=still read\n[]\nlost=x\n"
                                                        "[Second]\rsub=a=b\r\n"));
    const ds::ParamsPtr mail = p->child(QStringLiteral("Mail"));
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->Item(QStringLiteral("key")).toText(), QStringLiteral("value"));
    EXPECT_EQ(mail->Item(QStringLiteral("key2")).toText(), QStringLiteral("value2"));
    // A line without "=" does not end the text.
    EXPECT_EQ(mail->Item(QStringLiteral("after")).toText(), QStringLiteral("still read"));
    // A key ahead of the first section header is dropped, not stored at the top level.
    EXPECT_FALSE(p->Exists(QStringLiteral("before")));
    // The empty header "[]" ends Mail, so lost=x that follows it must not turn up there.
    EXPECT_FALSE(mail->Exists(QStringLiteral("lost")));
    // Only the first equals sign divides key from value: "sub=a=b" gives sub the value "a=b".
    EXPECT_EQ(p->child(QStringLiteral("Second"))->Item(QStringLiteral("sub")).toText(), QStringLiteral("a=b"));
    // A missing key reads as empty.
    EXPECT_TRUE(mail->Item(QStringLiteral("missing")).toText().isEmpty());
}

TEST(OpenUrl, OnlyWebAndMailAddressesAreOpened)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"www.example.com", "http://www.example.com"},
        {"https://example.com/a?b=c", "https://example.com/a?b=c"},
        {"HTTP://Example.com", "http://example.com"},
        {"jaan@example.ee", "mailto:jaan@example.ee"},
        {"mailto:jaan@example.ee", "mailto:jaan@example.ee"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.com/x", nullptr},
        {"../report.pdf", nullptr},
        {"C:\\Windows\\notepad.exe", nullptr},
        {"smb://server/share", nullptr},
        {"http://", nullptr},
        {"report.pdf", "http://report.pdf"},   // a host name like any other, opened in the browser
    };
    for (const auto& [address, expected] : cases) {
        const std::optional<QUrl> url = addressToOpen(QString::fromUtf8(address));
        if (!expected) {
            EXPECT_FALSE(url) << address;
        } else {
            EXPECT_TRUE(url) << address;
            // EXPECT_TRUE does not stop the test, so the optional is tested again before it is
            // dereferenced.
            if (url) {
                EXPECT_EQ(url->toString().toStdString(), expected);
            }
        }
    }
}

TEST(RefreshHandler, StampsPerTable)
{
    // A table that was never updated has stamp 0. The stamps are reached without an object and
    // shared by the whole process, so this holds only while no earlier test has updated the same
    // name.
    EXPECT_EQ(QELRefreshHandler::Last(QStringLiteral("SHArticleStamp")), 0);
    const int64_t loaded = QELRefreshHandler::Timestamp();
    EXPECT_GT(loaded, 0);
    // The pause lets the clock move on; without it two stamps could be equal and the strict
    // comparisons below would fail.
    QThread::msleep(3);
    QELRefreshHandler::Update(QStringLiteral("SHArticleStamp"));
    // The name is asked for in another case than it was updated in: both must find the same stamp.
    const int64_t first = QELRefreshHandler::Last(QStringLiteral("sharticlestamp"));
    EXPECT_GT(first, loaded);   // a list loaded before must read again
    QThread::msleep(3);
    QELRefreshHandler::Update(QStringLiteral("SHARTICLESTAMP"));
    EXPECT_GT(QELRefreshHandler::Last(QStringLiteral("SHArticleStamp")), first);
    // Updating one table leaves the stamps of the others alone.
    EXPECT_EQ(QELRefreshHandler::Last(QStringLiteral("SHCompanyStamp")), 0);
}

TEST(CellValues, ByFieldType)
{
    // Typed dates are read in the program's date pattern.
    const DatePattern before = DatePattern::current();
    // The sample date fixes the order day, month, year with dots. The pattern is global, so the
    // old one is saved above and put back at the end.
    DatePattern::setCurrent(*DatePattern::fromRegionalText(QStringLiteral("31.12.1899")));
    struct Case {
        int type;
        int size;
        const char* format;
        Variant value;
        bool ok;
    };
    // The pairs sit on the limits: Byte takes 255 but not 256, and Integer refuses 40000 because
    // it ends at 32767. Text of size 0 takes 127 characters and not 128, while size 5 stops at
    // five. A date may use slashes although the pattern has dots, but digits without separators
    // are refused.
    const Case cases[] = {
        {datatype::Boolean, 0, "", Variant(QStringLiteral("True")), true},
        {datatype::Boolean, 0, "", Variant(QStringLiteral("maybe")), false},
        {datatype::Byte, 0, "", Variant(QStringLiteral("255")), true},
        {datatype::Byte, 0, "", Variant(QStringLiteral("256")), false},
        {datatype::Integer, 0, "", Variant(QStringLiteral("40000")), false},
        {datatype::Long, 0, "", Variant(QStringLiteral("12x")), false},
        {datatype::Currency, 0, "", Variant(QStringLiteral("12.3456")), true},
        {datatype::Double, 0, "", Variant(QStringLiteral("1e3")), true},
        {datatype::Date, 0, "date", Variant(QStringLiteral("1.2.2024")), true},
        {datatype::Date, 0, "date", Variant(QStringLiteral("1/2/2024")), true},
        {datatype::Date, 0, "date", Variant(QStringLiteral("01022024")), false},
        {datatype::Date, 0, "date", Variant(QStringLiteral("12:30")), true},   // a time of day
        {datatype::Date, 0, "", Variant(QStringLiteral(".  .")), true},        // an empty date mask
        {datatype::Date, 0, "date", Variant(QStringLiteral("nonsense")), false},
        {datatype::Text, 0, "", Variant(QString(127, QLatin1Char('x'))), true},
        {datatype::Text, 0, "", Variant(QString(128, QLatin1Char('x'))), false},
        {datatype::Text, 5, "", Variant(QStringLiteral("12345")), true},
        {datatype::Text, 5, "", Variant(QStringLiteral("123456")), false},
        {datatype::Memo, 0, "", Variant(QString(5000, QLatin1Char('x'))), true},
        {datatype::Long, 0, "", Variant(QStringLiteral("   ")), true},   // empty: always
        {0, 0, "", Variant(QStringLiteral("anything")), true},
    };
    for (const Case& c : cases) {
        // validValue may replace the value it is given, so it works on a copy and the failure
        // message can still print the original.
        Variant v = c.value;
        EXPECT_EQ(UIGlobalCells::validValue(c.type, c.size, QString::fromUtf8(c.format), v), c.ok)
            << c.type << " " << c.value.toText().left(20).toStdString();
    }
    // Integer and Long cells hold the number afterwards.
    Variant seven(QStringLiteral("007"));
    // The text "007" is accepted and comes back as the number 7, so the caller's variant changes
    // its kind.
    EXPECT_TRUE(UIGlobalCells::validValue(datatype::Integer, 0, QString(), seven));
    EXPECT_EQ(seven.kind(), Variant::Kind::Integer);
    EXPECT_EQ(seven.toLong(), 7);
    DatePattern::setCurrent(before);
}

TEST(KeyTexts, Names)
{
    // Without a key there is no name, even when a modifier is held.
    EXPECT_EQ(keys::GetKeyName(0, keys::shift::Ctrl), QString());
    EXPECT_EQ(keys::GetKeyName('S', keys::shift::Ctrl | keys::shift::Shift), QStringLiteral("Ctrl+Shift+S"));
    // The function keys have consecutive codes, so F1 + 4 is F5.
    EXPECT_EQ(keys::GetKeyName(keys::vk::F1 + 4, 0), QStringLiteral("F5"));
    EXPECT_EQ(keys::fromQtKey(Qt::Key_F5), keys::vk::F1 + 4);
    // Converting from Qt and back must return the same key.
    EXPECT_EQ(keys::qtKeyOf(keys::fromQtKey(Qt::Key_Q)), int(Qt::Key_Q));
    EXPECT_EQ(keys::shiftOf(Qt::ControlModifier | Qt::AltModifier), keys::shift::Ctrl | keys::shift::Alt);
}

}  // namespace
