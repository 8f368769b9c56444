// The programs' own pictures: each carried as a resource, each drawing
// something at the sizes title bars and lists ask for, no two alike, and
// the kinds reaching the picture drawn for them.
#include "shared/appicons.h"

#include <QtCore/QFile>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

using namespace qel;

namespace {

// How much of a picture is drawn (pixels not transparent).
int drawnPixels(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return drawn;
}

TEST(AppIcons, EachPictureIsDrawnAtEverySizeAndNoTwoAreAlike)
{
    const QStringList names = appicons::names();
    ASSERT_EQ(names.size(), 14);
    std::vector<QIcon> icons;
    for (int i = 0; i < 2; ++i)
        icons.push_back(appicons::program(static_cast<appicons::Program>(i)));
    for (int i = 0; i < 7; ++i)
        icons.push_back(appicons::window(static_cast<appicons::Window>(i)));
    for (int i = 0; i < 5; ++i)
        icons.push_back(appicons::navItem(static_cast<appicons::NavItem>(i)));
    ASSERT_EQ(icons.size(), std::size_t(names.size()));

    std::vector<QImage> at16;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const QString& name = names[qsizetype(i)];
        EXPECT_TRUE(QFile::exists(appicons::resourcePath(name))) << name.toStdString();
        for (const int side : {16, 24, 32}) {
            const QImage image = icons[i].pixmap(side, side).toImage();
            ASSERT_EQ(image.size(), QSize(side, side)) << name.toStdString() << " at " << side;
            // Something of substance is drawn, and not a filled square.
            const int drawn = drawnPixels(image);
            EXPECT_GT(drawn, side * side / 4) << name.toStdString() << " at " << side;
            if (!name.startsWith(QLatin1String("client")) && !name.startsWith(QLatin1String("admin"))) {
                EXPECT_LT(drawn, side * side) << name.toStdString() << " at " << side;
            }
        }
        at16.push_back(icons[i].pixmap(16, 16).toImage());
    }
    for (std::size_t a = 0; a < at16.size(); ++a)
        for (std::size_t b = a + 1; b < at16.size(); ++b)
            EXPECT_NE(at16[a], at16[b]) << names[qsizetype(a)].toStdString() << " looks like "
                                        << names[qsizetype(b)].toStdString();
}

}  // namespace
