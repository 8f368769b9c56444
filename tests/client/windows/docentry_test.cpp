// Entering a sales invoice as a user does, by keys and clicks on the real
// windows over a copy of the demo database: a new document, its rows, the
// totals and defaults that follow each change, the required fields, and Esc.
// Each case checks what the screen shows and what the database holds.
#include "docflow_fixture.h"

#include "client/sheet/qelbrowser.h"
#include "client/sheet/qeldocsheet.h"
#include "client/windows/wincmd_defaultdata.h"
#include "shared/commands.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolBar>

namespace {

using namespace qel;

class DocumentEntry : public flowtest::DocumentFlow {
public:
    // The toolbar button of a command, clicked.
    void clickToolButton(const QString& command)
    {
        for (QToolBar* bar : m_main->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->objectName() == command) {
                    QWidget* button = bar->widgetForAction(action);
                    ASSERT_TRUE(button && button->isEnabled()) << command.toStdString();
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    return;
                }
        FAIL() << "no button " << command.toStdString();
    }

protected:
    QAction* toolAction(const QString& command)
    {
        for (QToolBar* bar : m_main->findChildren<QToolBar*>())
            for (QAction* action : bar->actions())
                if (action->objectName() == command)
                    return action;
        return nullptr;
    }
    QELGrid* rowsOf(SheetWindow* doc)
    {
        QELDocSheet* sheet = sheetOf(doc);
        return sheet && sheet->docBrow() ? sheet->docBrow()->grid(1) : nullptr;
    }
    QString headText(SheetWindow* doc, const QString& expr)
    {
        QELHeader& head = *sheetOf(doc)->docHead();
        const auto [r, c] = position(head, expr);
        return r < 0 ? QStringLiteral("<no cell>") : head.shownText(r, c);
    }
    int invoices() { return dbValue(QStringLiteral("SELECT COUNT(*) FROM SDInvoice")).toInt(); }
};

// ---------------------------------------------------------------- New

// Ctrl+N and the toolbar's New on an invoice with rows: the header and the
// rows grid are empty, the grid waits on its add-new row with the first cell
// current, and nothing says a row cannot be added.
TEST_F(DocumentEntry, NewGivesAnEmptyDocumentReadyForItsFirstRow)
{
    const std::vector<std::pair<const char*, std::function<void(DocumentEntry&)>>> ways = {
        {"Ctrl+N", [](DocumentEntry&) { key(Qt::Key_N, Qt::ControlModifier); }},
        {"toolbar", [](DocumentEntry& t) { t.clickToolButton(QStringLiteral("cmdDataNew")); }},
    };
    for (const auto& [name, how] : ways) {
        SCOPED_TRACE(name);
        SheetWindow* doc = openInvoice(1);
        ASSERT_TRUE(doc);
        QELGrid* rows = rowsOf(doc);
        ASSERT_TRUE(rows);
        ASSERT_GT(dataRows(*rows), 0);
        ASSERT_FALSE(headText(doc, QStringLiteral("Partner.Name")).isEmpty());
        status.clear();

        how(*this);
        EXPECT_TRUE(doc->docOB->isAddNew);
        EXPECT_EQ(headText(doc, QStringLiteral("Partner.Name")), QString());
        EXPECT_EQ(headText(doc, QStringLiteral("DocNo")), QString());
        EXPECT_EQ(dataRows(*rows), 0);
        ASSERT_EQ(rows->model()->rowCount(), 1);
        EXPECT_TRUE(rows->model()->isAddNewRow(0));
        EXPECT_EQ(rows->Row(), 0);
        EXPECT_EQ(rows->Col(), column(*rows, QStringLiteral("GRArticle.Code")));
        EXPECT_FALSE(status.contains(UIStrings::GetUIString(1206))) << status.join(QLatin1Char('|')).toStdString();
        shot(QStringLiteral("docentry_new.png"));

        answer = 7;   // No: the untouched new document goes with its window
        m_main->mdiArea()->closeAllSubWindows();
        settle();
        answer = 6;
    }
}

// ---------------------------------------------------------------- required fields

// Ctrl+S on a new invoice without a partner: refused with a message naming
// the partner's caption in the user's language, the focus on that cell,
// nothing written; with the partner the same keys save it.
TEST_F(DocumentEntry, AnEmptyRequiredFieldRefusesTheSaveAndTakesTheFocus)
{
    window::hooks().languageLayout = true;
    SheetWindow* doc = openInvoice(1);
    ASSERT_TRUE(doc);
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(doc->docOB->isAddNew);
    QELHeader& head = *sheetOf(doc)->docHead();
    const auto [pr, pc] = position(head, QStringLiteral("Partner.Name"));
    ASSERT_GE(pr, 0);
    ASSERT_EQ(head.aCells(pr, pc)->caption(), QStringLiteral("Partner"));
    // Something typed elsewhere makes the document changed.
    const auto [rr, rc] = position(head, QStringLiteral("ReferenceNo"));
    ASSERT_GE(rr, 0);
    click(head, rr, rc);
    type(QStringLiteral("77"));
    key(Qt::Key_Return);
    const int before = invoices();
    prompts.clear();

    key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts.front(), UIStrings::GetUIString(1861, {Variant(QStringLiteral("Partner"))}));
    EXPECT_TRUE(prompts.front().contains(QLatin1String("Partner")));
    EXPECT_EQ(invoices(), before);
    EXPECT_TRUE(doc->docOB->isAddNew);
    EXPECT_EQ(QApplication::focusWidget(), head.view());
    EXPECT_EQ(head.currentRow(), pr);
    EXPECT_EQ(head.currentCol(), pc);
    EXPECT_EQ(headText(doc, QStringLiteral("ReferenceNo")), QStringLiteral("77"));

    // The partner given, the same keys save.
    const QString partner = dbValue(QStringLiteral("SELECT Name FROM GRCompany ORDER BY ID LIMIT 1"));
    ASSERT_TRUE(head.beginCellEdit(pr, pc));
    ASSERT_TRUE(head.commitCellText(pr, pc, partner)) << head.cellError().toStdString();
    settle();
    prompts.clear();
    key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(invoices(), before + 1);
    EXPECT_FALSE(doc->docOB->isAddNew);
}

}  // namespace
