// Merging register records as an administrator does it: the articles list
// from the navigator, two articles chosen there (one with its cursor, one
// with the record selectors), Data > Aggregate records..., the article kept
// searched by its code in the dialog and confirmed; the invoices' rows of
// the merged articles then name the kept one (on SQLite and PostgreSQL).
#include "client_fixture.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QTableView>

namespace acctest {
namespace {

class MergeRecords : public ClientOnBothBackends {
protected:
    // An article's code and ID as the database holds them.
    QString idOf(const QString& code) { return db(QStringLiteral("SELECT ID FROM GRArticle WHERE Code = '%1'").arg(code)); }
    QString rowsOf(const QString& id)
    {
        return db(QStringLiteral("SELECT COUNT(*) FROM SDInvoiceRow WHERE IDGRArticle = %1").arg(id));
    }
};

TEST_P(MergeRecords, AnAdministratorMergesTwoArticlesIntoOne)
{
    // Two sold articles and a third of the same unit and quantity type, which stays.
    const QString first = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle WHERE ID IN (SELECT IDGRArticle FROM SDInvoiceRow)"));
    ASSERT_FALSE(first.isEmpty());
    const QString unit = db(QStringLiteral("SELECT IDGRUnit FROM GRArticle WHERE Code = '%1'").arg(first));
    const QString kind = db(QStringLiteral("SELECT COALESCE(QuantityType, '') FROM GRArticle WHERE Code = '%1'").arg(first));
    const QString alike = QStringLiteral(" AND IDGRUnit = %1 AND COALESCE(QuantityType, '') = '%2'").arg(unit, kind);
    const QString second = db(QStringLiteral("SELECT MIN(Code) FROM GRArticle WHERE Code > '%1'").arg(first) + alike);
    ASSERT_FALSE(second.isEmpty()) << "no second article like " << first.toStdString();
    const QString kept = db(QStringLiteral("SELECT MAX(Code) FROM GRArticle WHERE Code > '%1'").arg(second) + alike);
    ASSERT_FALSE(kept.isEmpty()) << "no third article like " << first.toStdString();
    const QString firstId = idOf(first), secondId = idOf(second), keptId = idOf(kept);
    const int rowsBefore = rowsOf(firstId).toInt() + rowsOf(secondId).toInt() + rowsOf(keptId).toInt();
    ASSERT_GT(rowsOf(firstId).toInt(), 0);

    QMdiSubWindow* list = openFromNavigator({QStringLiteral("Registers")}, QStringLiteral("Articles (list)"));
    ASSERT_TRUE(list);
    QAbstractItemView* rows = Screen::views(list).value(0);
    ASSERT_TRUE(rows);
    const int code = Screen::column(rows, QStringLiteral("Code"));
    ASSERT_GE(code, 0) << Screen::columnCaptions(rows).join(QLatin1Char('|')).toStdString();

    // Both rows brought into view with the arrow keys, then marked with
    // their record selectors (Ctrl for the second).
    const int firstRow = Screen::find(rows, first).first;
    const int secondRow = Screen::find(rows, second).first;
    ASSERT_GE(firstRow, 0);
    ASSERT_GE(secondRow, 0);
    ASSERT_TRUE(screen.clickCell(rows, 0, code));
    ASSERT_TRUE(screen.arrowTo(rows, secondRow, code));
    ASSERT_TRUE(screen.arrowTo(rows, firstRow, code));
    auto* table = qobject_cast<QTableView*>(rows);
    ASSERT_TRUE(table);
    QHeaderView* selectors = table->verticalHeader();
    const auto selector = [&](int row) {
        return QPoint(selectors->width() / 2, selectors->sectionViewportPosition(row) + selectors->sectionSize(row) / 2);
    };
    screen.click(selectors->viewport(), selector(firstRow));
    screen.click(selectors->viewport(), selector(secondRow), Qt::ControlModifier);
    ASSERT_EQ(rows->selectionModel()->selectedRows().size(), 2);

    // The dialog: the two listed, the kept one searched by its code and confirmed.
    QStringList listed;
    screen.handle(QStringLiteral("aggregate"), [&](QWidget* dialog) {
        listed.clear();
        QAbstractItemView* chosen = Screen::views(dialog).value(0);
        for (int r = 0; chosen && r < chosen->model()->rowCount(); ++r)
            listed << Screen::cellText(chosen, r, 0);
        QLineEdit* search = dialog->findChild<QLineEdit*>();
        ASSERT_TRUE(search);
        screen.click(search);
        screen.type(kept);
        screen.key(Qt::Key_Return);
        QAbstractItemView* hits = Screen::views(dialog).value(1);
        ASSERT_TRUE(hits);
        ASSERT_TRUE(screen.waitFor([&] { return Screen::find(hits, kept).first >= 0; }));
        const auto [row, column] = Screen::find(hits, kept);
        ASSERT_TRUE(screen.clickCell(hits, row, column));
        Screen::shot(dialog, QStringLiteral("merge_dialog.png"));
        // The click once this answer is done: the question it asks is the next modal window.
        screen.answer(QStringLiteral("Yes"));
        QPointer<QAbstractButton> aggregate = Screen::button(dialog, QStringLiteral("Aggregate"));
        ASSERT_TRUE(aggregate);
        QTimer::singleShot(0, &screen, [this, aggregate] {
            if (aggregate)
                screen.click(aggregate);
        });
    });
    ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Data"), QStringLiteral("Aggregate records")}));
    ASSERT_TRUE(screen.waitFor([&] { return screen.boxes().size() >= 2; }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Aggregate records"));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Are you sure you want to aggregate the selected records?"));
    EXPECT_EQ(boxes[1].pressed, QStringLiteral("Yes"));
    EXPECT_EQ(listed, QStringList({first, second}));

    // The database: the two are gone, their invoice rows name the kept one.
    EXPECT_EQ(db(QStringLiteral("SELECT COUNT(*) FROM GRArticle WHERE ID IN (%1, %2)").arg(firstId, secondId)), QStringLiteral("0"));
    EXPECT_EQ(rowsOf(keptId).toInt(), rowsBefore);
    // The screen: the list without them, standing on the kept one.
    ASSERT_TRUE(screen.waitFor([&] { return Screen::find(rows, first).first < 0; }));
    EXPECT_LT(Screen::find(rows, second).first, 0);
    EXPECT_EQ(Screen::cellText(rows, rows->currentIndex().row(), code), kept);
    const QString count = db(QStringLiteral("SELECT COUNT(*) FROM GRArticle"));
    EXPECT_TRUE(statusText().contains(QStringLiteral("/") + count + QLatin1Char(')'))) << statusText().toStdString();
    Screen::shot(mainWindow(), QStringLiteral("merge_after.png"));
}

QEL_DATA_BACKENDS(MergeRecords);

}  // namespace
}  // namespace acctest
