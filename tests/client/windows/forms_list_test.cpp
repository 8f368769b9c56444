// The Forms list in Estonian, Latvian and Finnish as a user orders and
// searches it: a click on the Name column's header orders the rows by the
// names the list shows in the user's language (a second click the other way
// round), Data > Data Order names the field and orders by the shown names
// too, and Ctrl+F with a shown name finds the form's row. A form whose
// Latvian and Finnish names are blank shows and sorts by its English one.
// An order saved in one language orders the list reopened in another by the
// names of that one; filter by selection and the find dialog's completion
// while typing go by the shown name too. On SQLite and PostgreSQL.
#include "docflow_fixture.h"

#include "client/header/uniedit.h"
#include "client/search/findcodes.h"
#include "client/search/finddialog.h"
#include "client/search/orderdialog.h"
#include "client/search/searchinstall.h"
#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "raw_db.h"
#include "shared/settings.h"
#include "shared/uistrings.h"

#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

#include <algorithm>
#include <functional>

namespace {

using namespace qel;

class FormsList : public flowtest::DocumentFlow {
protected:
    void SetUp() override
    {
        DocumentFlow::SetUp();
        // The order dialog of Data > Data Order, as the client installs it.
        search::installSearch();
    }
    void TearDown() override
    {
        delete m_answer.data();
        UIStrings::setUILanguage(lang::English);
        DocumentFlow::TearDown();
    }

    // The modal dialog of the next command answered once it shows: `act`
    // gets it (of the class asked for) and closes it.
    template <class Dialog> void answer(std::function<void(Dialog&)> act)
    {
        delete m_answer.data();
        m_answered = false;
        m_answer = new QTimer;
        m_answer->setInterval(10);
        QObject::connect(m_answer, &QTimer::timeout, m_answer, [this, act] {
            auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            m_answer->stop();
            m_answer->deleteLater();
            m_answered = true;
            act(*d);
        });
        m_answer->start();
    }
    // After the command: the dialog was answered, the list active again.
    void answered(const char* what)
    {
        EXPECT_TRUE(m_answered) << "no " << what << " dialog came up";
        delete m_answer.data();
        QApplication::setActiveWindow(m_main);
        settle();
    }

    // A click on the column's header, where a user clicks it.
    static void clickHeader(QELGrid& grid, int col)
    {
        QHeaderView* header = grid.GridCtrl()->horizontalHeader();
        QApplication::setActiveWindow(header->window());
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
    }
    // The texts of a column in every row the list shows.
    static QStringList columnTexts(QELGrid& grid, int col)
    {
        QStringList texts;
        for (int r = 0; r < dataRows(grid); ++r)
            texts << shown(grid, r, col);
        return texts;
    }
    // The names in the order the database sorts texts: without regard to case.
    static QStringList sorted(QStringList names, bool descending)
    {
        std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            const int c = QString::compare(a, b, Qt::CaseInsensitive);
            return descending ? c > 0 : c < 0;
        });
        return names;
    }
    // Ctrl+F in the Name column with the text typed over the proposed one;
    // the index of the row the list stands on after it.
    QString find(QELGrid& grid, int nameCol, int indexCol, const QString& text)
    {
        click(grid, 0, nameCol);
        answer<search::FindDialog>([&](search::FindDialog& d) {
            d.textBox()->selectAll();
            QTest::keyClicks(d.textBox(), text);
            d.setMatchMode(search::findmatch::Whole);
            d.setDirection(search::finddir::All);
            d.setFindFilter(search::findfilter::None);
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
        });
        key(Qt::Key_F, Qt::ControlModifier);
        answered("find");
        return shown(grid, grid.Row(), indexCol);
    }

    // The Forms list opened in the language (no messages before), with its
    // Name and QELIndex columns (-1 where one is missing).
    struct Opened {
        ListWindow* list = nullptr;
        int nameCol = -1;
        int indexCol = -1;
    };
    Opened openForms(int language)
    {
        UIStrings::setUILanguage(language);
        prompts.clear();
        Opened o;
        o.list = openShortcut(QStringLiteral("QELSCQELForms"));
        if (o.list) {
            o.nameCol = column(*o.list->grid(), QStringLiteral("Name"));
            o.indexCol = column(*o.list->grid(), QStringLiteral("QELIndex"));
        }
        return o;
    }

    QPointer<QTimer> m_answer;
    bool m_answered = false;
};

using FormsListOnBoth = gridtest::OnBothBackends<FormsList>;
QEL_DATA_BACKENDS(FormsListOnBoth);

TEST_P(FormsListOnBoth, OrdersAndFindsByTheNamesShownInTheUsersLanguage)
{
    rawExec(m_db, QStringLiteral("UPDATE QELForms SET Name_LAT = '  ', Name_FIN = '' WHERE QELIndex = 'QELGRUnitDoc'"));
    const struct {
        int language;
        const char* unit;  // the shown name of QELGRUnitDoc
        const char* forms;  // the shown name of QELFormsList
    } cases[] = {
        {lang::Estonian, "Ühik", "Vormid"},
        {lang::Latvian, "Unit", "Formas"},
        {lang::Finnish, "Unit", "Lomakkeet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UIStrings::languageCode(c.language).toStdString());
        const Opened opened = openForms(c.language);
        ASSERT_TRUE(opened.list && opened.nameCol >= 0 && opened.indexCol >= 0);
        ListWindow* list = opened.list;
        QELGrid& grid = *list->grid();
        const int nameCol = opened.nameCol;
        const int indexCol = opened.indexCol;
        const QStringList before = columnTexts(grid, nameCol);
        const int unitRow = int(columnTexts(grid, indexCol).indexOf(QStringLiteral("QELGRUnitDoc")));
        ASSERT_GE(unitRow, 0);
        EXPECT_EQ(shown(grid, unitRow, nameCol), QString::fromUtf8(c.unit));

        // The header: ascending, then descending, by the names shown.
        for (const bool descending : {false, true}) {
            clickHeader(grid, nameCol);
            const QStringList names = columnTexts(grid, nameCol);
            EXPECT_EQ(names, sorted(before, descending)) << (descending ? "descending" : "ascending");
        }
        clickHeader(grid, nameCol);  // no order again

        // Data > Data Order: the picker names the field, not a term; the
        // name chosen with Descending orders by the names shown.
        clickHeader(grid, nameCol);
        QString offered;
        answer<search::OrderDialog>([&](search::OrderDialog& d) {
            offered = d.picker(0)->textBox()->text();
            QTest::mouseClick(d.descending(0), Qt::LeftButton);
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
        });
        ASSERT_TRUE(run(QStringLiteral("cmdDataOrder")));
        answered("order");
        EXPECT_FALSE(offered.isEmpty());
        EXPECT_FALSE(offered.contains(QLatin1Char('('))) << offered.toStdString();
        EXPECT_EQ(columnTexts(grid, nameCol), sorted(before, true));

        // Ctrl+F with a shown name finds its form.
        EXPECT_EQ(find(grid, nameCol, indexCol, QString::fromUtf8(c.forms)), QStringLiteral("QELFormsList"));
        EXPECT_EQ(find(grid, nameCol, indexCol, QString::fromUtf8(c.unit)), QStringLiteral("QELGRUnitDoc"));
        EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();
        list->subWindow()->close();
        settle();
    }
}

// The order a user saves goes with the shortcut (the order page saves the
// running order and makes it the user's default): reopened in another
// language the list orders by that language's names and marks the column.
// An order saved by an earlier version as the term of the first language's
// names reads the same way.
TEST_P(FormsListOnBoth, ASavedOrderFollowsTheLanguageTheListIsReopenedIn)
{
    const struct {
        int saved;  // the language the order is made in
        int reopened;
        bool asTerm;  // saved as that language's term rather than through the list
    } cases[] = {
        {lang::Finnish, lang::Latvian, false},
        {lang::Latvian, lang::Estonian, false},
        {lang::Estonian, lang::Finnish, false},
        {lang::Finnish, lang::English, true},
    };
    const int32_t shortcut
        = dbValue(QStringLiteral("SELECT ID FROM QELShortcut WHERE QELIndex='QELSCQELForms'")).toInt();
    const auto connection = m_admin->Server()->Connection();
    ASSERT_TRUE(connection);
    // The saved order and the user's default row of the shortcut, as the
    // order page writes them (an order's filter type is 2).
    const auto saveDefault = [&](const QString& terms) {
        const int32_t order = connection->insertRow(
            QStringLiteral("GRFilter"),
            {QStringLiteral("QELType"), QStringLiteral("FilterType"), QStringLiteral("Name"), QStringLiteral("Terms")},
            {Variant(QStringLiteral("QELForms")), Variant(int32_t(2)), Variant(QStringLiteral("By name")),
             Variant(terms)});
        rawExec(m_db, QStringLiteral("DELETE FROM QELUDefault WHERE IDQELShortcut = %1").arg(shortcut));
        connection->insertRow(
            QStringLiteral("QELUDefault"),
            {QStringLiteral("IDQELShortcut"), QStringLiteral("IDQELUser"), QStringLiteral("IDSequence")},
            {Variant(shortcut), Variant(m_admin->UserID()), Variant(order)});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UIStrings::languageCode(c.saved).toStdString() + " to "
                     + UIStrings::languageCode(c.reopened).toStdString());
        UIStrings::setUILanguage(c.saved);
        ListWindow* list = openShortcut(QStringLiteral("QELSCQELForms"));
        ASSERT_TRUE(list);
        const int nameCol = column(*list->grid(), QStringLiteral("Name"));
        ASSERT_GE(nameCol, 0);
        QString saved;
        if (c.asTerm) {
            saved = QStringLiteral("Coalesce(IIf(Trim([Name_FIN]) = '', Null, Trim([Name_FIN])), "
                                   "IIf(Trim([Name_ENG]) = '', Null, Trim([Name_ENG])), [Name]) DESC");
        } else {
            clickHeader(*list->grid(), nameCol);
            clickHeader(*list->grid(), nameCol);  // descending
            saved = list->docOB->FInfo()->RTOrder;
            // Kept by the field, not by the language's term.
            EXPECT_EQ(saved, QStringLiteral("Name DESC"));
        }
        saveDefault(saved);
        list->subWindow()->close();
        settle();

        UIStrings::setUILanguage(c.reopened);
        list = openShortcut(QStringLiteral("QELSCQELForms"));
        ASSERT_TRUE(list);
        QELGrid& grid = *list->grid();
        const QStringList names = columnTexts(grid, nameCol);
        EXPECT_EQ(names, sorted(names, true)) << saved.toStdString();
        EXPECT_EQ(grid.headerMarks(nameCol).sort, QStringLiteral("DESC")) << saved.toStdString();
        list->subWindow()->close();
        settle();
        // The next case's list opens in no order.
        rawExec(m_db, QStringLiteral("DELETE FROM QELUDefault WHERE IDQELShortcut = %1").arg(shortcut));
    }
}

// In each language: filter by selection on a form's shown name keeps the
// rows that show that name, and Ctrl+F's completion while typing offers the
// first name shown that begins with the keys typed.
TEST_P(FormsListOnBoth, FilterBySelectionAndTypedCompletionGoByTheShownName)
{
    rawExec(m_db, QStringLiteral("UPDATE QELForms SET Name_LAT = '  ', Name_FIN = '' WHERE QELIndex = 'QELGRUnitDoc'"));
    QELSettings::instance().setValue(QStringLiteral("Superseek"), Variant(true));
    const struct {
        int language;
        const char* unit;  // the shown name of QELGRUnitDoc
        const char* typed;  // the beginning of the shown name of QELFormsList
    } cases[] = {
        {lang::Estonian, "Ühik", "vorm"},
        {lang::Latvian, "Unit", "form"},
        {lang::Finnish, "Unit", "lomak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(UIStrings::languageCode(c.language).toStdString());
        const Opened opened = openForms(c.language);
        ASSERT_TRUE(opened.list && opened.nameCol >= 0 && opened.indexCol >= 0);
        ListWindow* list = opened.list;
        QELGrid& grid = *list->grid();
        const int nameCol = opened.nameCol;
        const int indexCol = opened.indexCol;

        // The completion: the first row in the list's order whose shown name
        // begins with the keys, whatever their case.
        const QString typed = QString::fromUtf8(c.typed);
        QString expected;
        for (const QString& name : columnTexts(grid, nameCol))
            if (expected.isEmpty() && name.startsWith(typed, Qt::CaseInsensitive))
                expected = name;
        ASSERT_FALSE(expected.isEmpty());
        click(grid, 0, nameCol);
        QString completed;
        answer<search::FindDialog>([&](search::FindDialog& d) {
            d.setMatchMode(search::findmatch::Start);
            d.textBox()->clear();
            QTest::keyClicks(d.textBox(), typed);
            completed = d.textBox()->text();
            d.reject();
        });
        key(Qt::Key_F, Qt::ControlModifier);
        answered("find");
        EXPECT_EQ(completed, expected);
        EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QStringLiteral(" | ")).toStdString();

        // Filter by selection on the unit form's name.
        const int unitRow = int(columnTexts(grid, indexCol).indexOf(QStringLiteral("QELGRUnitDoc")));
        ASSERT_GE(unitRow, 0);
        click(grid, unitRow, nameCol);
        ASSERT_TRUE(run(QStringLiteral("cmdFilterBySel")));
        settle();
        const QStringList names = columnTexts(grid, nameCol);
        EXPECT_FALSE(names.isEmpty());
        EXPECT_EQ(names.count(QString::fromUtf8(c.unit)), names.size()) << names.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(columnTexts(grid, indexCol).contains(QStringLiteral("QELGRUnitDoc")));
        list->subWindow()->close();
        settle();
    }
    QELSettings::instance().Delete(QStringLiteral("Superseek"));
}

}  // namespace
