// What the main window sets up for the program: the colours of invalid,
// required and alternating cells kept for all users (written on first
// start, unreadable values as their defaults), the date pattern of the
// system's short date, the background picture, the busy animation's timing.
#include "client/document/cellstyles.h"
#include "client/shell/mainwin/mainlook.h"
#include "shared/settings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUuid>
#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>

#include <gtest/gtest.h>

using namespace qel;
namespace wincolor = qel::cellstyle::wincolor;

namespace {

TEST(MainLook, BaseAlternateColourDarkensTheRedPartWithoutWrapping)
{
    struct Case {
        QColor window;
        uint32_t expected;
    };
    const Case cases[] = {
        {QColor(255, 255, 255), 0xFFFFDFu},   // white: &HFFFFDF
        {QColor(240, 240, 240), 0xF0F0D0u},
        {QColor(32, 40, 50), 0x322800u},
        {QColor(20, 20, 20), 0x141434u},      // dark: lighter, never a red
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainlook::baseAlternateColor(c.window), c.expected) << c.window.name().toStdString();
}

class MainLookColours : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings = std::make_unique<QELSettings>(QStringLiteral("QEL look ") + QUuid::createUuid().toString(QUuid::Id128));
        settings->setUser(QStringLiteral("admin"));
        before = cellstyle::CellStyles::program();
    }
    void TearDown() override
    {
        cellstyle::CellStyles::program() = before;
        QFile::remove(settings->fileName());
    }
    QString stored(const char* key)
    {
        settings->setUser(QStringLiteral("Default"));
        const QString v = settings->Value(QString::fromLatin1(key), Variant(QStringLiteral("<none>")));
        settings->setUser(QStringLiteral("admin"));
        return v;
    }
    std::unique_ptr<QELSettings> settings;
    cellstyle::CellStyles before;
};

TEST_F(MainLookColours, FirstStartWritesTheDefaultsForAllUsers)
{
    const mainlook::Colours c = mainlook::loadColours(*settings, QColor(255, 255, 255));
    EXPECT_EQ(c.error, wincolor::DefaultError);
    EXPECT_EQ(c.required, wincolor::DefaultRequired);
    EXPECT_EQ(c.alternate, 0xFFFFDFu);
    EXPECT_EQ(stored(mainlook::kErrorColor), QStringLiteral("65535"));
    EXPECT_EQ(stored(mainlook::kRequiredColor), QStringLiteral("15657207"));
    EXPECT_EQ(stored(mainlook::kAltColor), QStringLiteral("16777183"));
    EXPECT_EQ(settings->User(), QStringLiteral("admin"));   // the section is the user's again
    const cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    EXPECT_EQ(styles.errorColor(), wincolor::DefaultError);
    EXPECT_EQ(styles.alternateColor(), 0xFFFFDFu);
    EXPECT_EQ(styles.baseAlternateColor(), 0xFFFFDFu);
}

TEST_F(MainLookColours, StoredColoursAreTakenAndUnreadableOnesCountAsDefaults)
{
    settings->setUser(QStringLiteral("Default"));
    settings->setValue(QStringLiteral("ErrorColor"), Variant(QStringLiteral("255")));
    settings->setValue(QStringLiteral("RequiredColor"), Variant(QStringLiteral("green")));
    settings->setValue(QStringLiteral("AltColor"), Variant(QStringLiteral("-2147483643")));   // the window colour
    settings->setUser(QStringLiteral("admin"));
    const mainlook::Colours c = mainlook::loadColours(*settings, QColor(255, 255, 255));
    EXPECT_EQ(c.error, 255u);
    EXPECT_EQ(c.required, wincolor::DefaultRequired);
    EXPECT_EQ(c.alternate, wincolor::Window);
    // What is stored stays as it was.
    EXPECT_EQ(stored(mainlook::kRequiredColor), QStringLiteral("green"));
    EXPECT_EQ(cellstyle::CellStyles::program().requiredColor(), wincolor::DefaultRequired);
    // A value beyond a colour is no colour either.
    settings->setUser(QStringLiteral("Default"));
    settings->setValue(QStringLiteral("ErrorColor"), Variant(QStringLiteral("33554432")));
    settings->setUser(QStringLiteral("admin"));
    EXPECT_EQ(mainlook::loadColours(*settings, QColor(255, 255, 255)).error, wincolor::DefaultError);
}

TEST(MainLook, DatePatternOfTheSystemsShortDate)
{
    struct Case {
        QLocale locale;
        const char* pattern;
    };
    const Case cases[] = {
        {QLocale(QLocale::Estonian, QLocale::Estonia), "dd.mm.yyyy"},
        {QLocale(QLocale::German, QLocale::Germany), "dd.mm.yyyy"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "mm/dd/yyyy"},   // a two-digit year: the format's order
        {QLocale(QLocale::Swedish, QLocale::Sweden), "yyyy-mm-dd"},
    };
    for (const Case& c : cases) {
        const DatePattern p = mainlook::systemDatePattern(c.locale);
        EXPECT_EQ(p.text(), QString::fromLatin1(c.pattern)) << c.locale.name().toStdString();
    }
    const DatePattern dotted = mainlook::systemDatePattern(QLocale(QLocale::Estonian, QLocale::Estonia));
    EXPECT_EQ(dotted.sepPos1(), 2);
    EXPECT_EQ(dotted.sepPos2(), 5);
}

TEST(MainLook, BackgroundPictureIsCentredAndAMissingFileChangesNothing)
{
    QMdiArea area;
    area.resize(400, 300);
    area.show();
    const QBrush plain = area.background();
    EXPECT_FALSE(mainlook::setBackgroundPicture(area, QStringLiteral("/no/such/picture.png")));
    EXPECT_FALSE(mainlook::setBackgroundPicture(area, QString()));
    EXPECT_EQ(area.background(), plain);

    QTemporaryDir dir;
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString path = dir.filePath(QStringLiteral("back.png"));
    ASSERT_TRUE(red.save(path));
    ASSERT_TRUE(mainlook::setBackgroundPicture(area, path));
    const auto centreIsRed = [&] {
        const QImage shown = area.background().texture().toImage();
        EXPECT_EQ(shown.size(), area.viewport()->size());
        return shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::red)
               && shown.pixelColor(2, 2) != QColor(Qt::red);
    };
    EXPECT_TRUE(centreIsRed());
    area.resize(600, 500);
    QCoreApplication::processEvents();
    EXPECT_TRUE(centreIsRed());   // still in the middle
}

TEST(MainLook, TheBusyAnimationStopsHalfASecondAfterTheLastStop)
{
    BusyAnimation busy;
    // A stop waits the whole delay: what is left of it, and the time that
    // passed since the stop however busy the machine, make the delay.
    const auto stopWaitsTheDelay = [&] {
        QElapsedTimer since;
        since.start();
        busy.stop();
        EXPECT_TRUE(busy.playing());   // not at once
        EXPECT_GT(busy.stopsIn() + since.elapsed(), BusyAnimation::StopDelayMs - 100);
    };
    EXPECT_FALSE(busy.playing());
    busy.play();
    EXPECT_TRUE(busy.playing());
    EXPECT_EQ(busy.stopsIn(), -1);
    stopWaitsTheDelay();
    QTest::qWait(100);
    // The next wait message within the gap cancels the stop; its own stop
    // waits the whole delay again.
    busy.play();
    EXPECT_EQ(busy.stopsIn(), -1);
    stopWaitsTheDelay();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busy.playing(); }, 60000));
    // Closed, it ends at once.
    busy.play();
    busy.close();
    EXPECT_FALSE(busy.playing());
    EXPECT_EQ(busy.stopsIn(), -1);
}

}  // namespace
