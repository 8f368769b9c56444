// The report commands of the Tools menu as a user reaches them: Change
// Report on a saved invoice (the chooser of the invoice's reports, the
// choice kept for the next time) and Modify Report on the list of reports
// (the chosen report goes through the designer and is stored); on SQLite
// and PostgreSQL.
#include "client_fixture.h"

#include "client/output/reportdesigner.h"

#include <QtCore/QFile>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>

namespace acctest {
namespace {

class ReportCommands : public ClientOnBothBackends {
protected:
    void TearDown() override
    {
        qel::output::reportDesignerHook() = nullptr;
        ClientOnBothBackends::TearDown();
    }
    bool tools(const QString& item) { return screen.chooseMenu(mainWindow(), {QStringLiteral("Tools"), item}); }
};

// A designer that puts a mark into the definition it is given.
struct MarkingDesigner : qel::output::ReportDesigner {
    int* runs = nullptr;
    int edit(const QString& file) override
    {
        ++*runs;
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite))
            return 9;
        QByteArray bytes = f.readAll();
        bytes.replace("\"title\": \"", "\"title\": \"Marked ");
        f.resize(0);
        f.write(bytes);
        return 0;
    }
};

TEST_P(ReportCommands, ChangeReportChoosesAmongTheInvoicesReportsAndKeepsTheChoice)
{
    dbExec(QStringLiteral("INSERT INTO GRReport (Name, QELType, Copies, DontShow) "
                          "VALUES ('Short invoice', 'SDInvoice', 2, False)"));
    const SavedInvoice invoice = openSavedInvoice();
    ASSERT_TRUE(invoice.window);
    const QString wanted = QStringLiteral("SHORT INVOICE");
    QStringList offered;
    QString preselected;
    screen.handle(wanted, [&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>(QStringLiteral("cmbBoxFile"));
        ASSERT_TRUE(list);
        for (int i = 0; i < list->count(); ++i)
            offered << list->itemText(i);
        preselected = list->currentText();
        ASSERT_TRUE(screen.pressUntil(Qt::Key_Down, {}, [&] { return list->currentText() == wanted; }));
        screen.click(Screen::button(window, QStringLiteral("OK")));
    });
    ASSERT_TRUE(tools(QStringLiteral("Change Report")));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
    ASSERT_EQ(screen.takeBoxes().size(), 1u);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("SALES INVOICE"), wanted}));
    EXPECT_EQ(preselected, QStringLiteral("SALES INVOICE"));

    // The next time the chooser stands on the report chosen.
    screen.handle(QStringLiteral("Cancel"), [&](QWidget* window) {
        auto* list = window->findChild<QComboBox*>(QStringLiteral("cmbBoxFile"));
        ASSERT_TRUE(list);
        preselected = list->currentText();
        screen.click(Screen::button(window, QStringLiteral("Cancel")));
    });
    ASSERT_TRUE(tools(QStringLiteral("Change Report")));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty(); }));
    screen.takeBoxes();
    EXPECT_EQ(preselected, wanted);
}

TEST_P(ReportCommands, ModifyReportStoresTheReportOfTheCurrentRow)
{
    int runs = 0;
    qel::output::reportDesignerHook() = [&] {
        auto designer = std::make_unique<MarkingDesigner>();
        designer->runs = &runs;
        return designer;
    };
    // The definitions' sizes: the mark makes the edited one longer.
    const QString size = QStringLiteral("SELECT length(RepDescription) FROM GRReport WHERE Code = '%1'");
    const QString unitsBefore = db(size.arg(QStringLiteral("GRUnitList")));
    const QString taxesBefore = db(size.arg(QStringLiteral("GRTaxList")));
    ASSERT_FALSE(unitsBefore.isEmpty());
    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Settings")}, QStringLiteral("Reports (list)"));
    ASSERT_TRUE(list);
    QAbstractItemView* rows = Screen::views(list).value(0);
    ASSERT_TRUE(rows);
    std::pair<int, int> at{-1, -1};
    ASSERT_TRUE(screen.waitFor([&] { return (at = Screen::find(rows, QStringLiteral("Units"))).first >= 0; }));
    // The row is reached as a user reaches it: a click into the list, then the arrows.
    ASSERT_TRUE(screen.clickCell(rows, 0, at.second));
    ASSERT_TRUE(screen.arrowTo(rows, at.first, at.second));
    ASSERT_TRUE(tools(QStringLiteral("Modify Report")));
    ASSERT_TRUE(screen.waitFor([&] { return runs == 1; }));
    EXPECT_TRUE(screen.waitFor([&] {
        return db(size.arg(QStringLiteral("GRUnitList"))).toInt() > unitsBefore.toInt();
    })) << db(size.arg(QStringLiteral("GRUnitList"))).toStdString();
    EXPECT_EQ(db(size.arg(QStringLiteral("GRTaxList"))), taxesBefore);
    EXPECT_EQ(runs, 1);
}

QEL_DATA_BACKENDS(ReportCommands);

}  // namespace
}  // namespace acctest
