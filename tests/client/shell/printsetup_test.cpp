// The printer printing starts with: the one the user's DefaultPrinter option
// names when it is installed, else the system's default.
#include "client/shell/print/printsetup.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

TEST(StartingPrinter, TheOptionsPrinterWhenInstalledElseTheSystemsDefault)
{
    const QStringList installed = {QStringLiteral("Office Laser"), QStringLiteral("Lab")};
    const struct {
        const char* option;
        QStringList installed;
        const char* systemDefault;
        const char* expected;
    } cases[] = {
        {"", installed, "Lab", "Lab"},                              // no option: the system's default
        {"Office Laser", installed, "Lab", "Office Laser"},         // the option's printer
        {"office laser", installed, "Lab", "Office Laser"},         // case ignored, spelled as installed
        {"  Lab ", installed, "Office Laser", "Lab"},               // spaces around the name
        {"Gone", installed, "Lab", "Lab"},                          // no longer installed
        {"Office", installed, "Lab", "Lab"},                        // a part of a name is no name
        {"Office Laser", {}, "", ""},                               // no printers at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(qel::printing::startingPrinter(QString::fromUtf8(c.option), c.installed, QString::fromUtf8(c.systemDefault)),
                  QString::fromUtf8(c.expected))
            << c.option;
}

}  // namespace
