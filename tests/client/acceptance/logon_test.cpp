// The logon as a new user meets it: the demo database on a first start.
#include "client_fixture.h"

#include <QtWidgets/QMainWindow>

namespace acctest {
namespace {

using Logon = ClientTest;

TEST_F(Logon, TheDemoDatabaseLogsOnWithoutAMessage)
{
    ASSERT_TRUE(mainWindow());
    QStringList shown;
    for (const Box& box : logonBoxes)
        shown << box.text;
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace acctest
