// Finding, filtering and ordering the sales invoices list as a user does:
// filter by selection and its excluding form from the Data menu, the
// toolbar and the grid's menu on every kind of column (a number, dates, a
// partner and a currency reached through their links, an amount), the
// filters stepped back and removed, Ctrl+F on a partner that filters the
// documents, the list ordered by date descending and back, and by the
// partner through the invoice's link in the order dialog and by a click on
// the partner column's header. Each step is
// checked by the rows the list shows and the status bar, the partner's rows
// also against the database; on SQLite and PostgreSQL.
#include "client_fixture.h"

#include "client/grid/gridsort.h"
#include "client/header/uniedit.h"
#include "client/search/finddialog.h"
#include "client/search/orderdialog.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <functional>
#include <set>

namespace acctest {
namespace {

// How the user asks for the filter.
enum class Way { Menu, Toolbar, GridMenu };

const char* nameOf(Way way)
{
    switch (way) {
    case Way::Menu: return "Data menu";
    case Way::Toolbar: return "toolbar";
    case Way::GridMenu: return "grid menu";
    }
    return "";
}

class ListFilters : public ClientOnBothBackends {
protected:
    // The invoice the filters are made on: its partner and currency have
    // other invoices, and not all of them.
    static QString sample() { return QStringLiteral("SI-00002"); }

    void openList()
    {
        m_list = openFromNavigator({QStringLiteral("Sales")}, QStringLiteral("Sales invoices (list)"));
        ASSERT_TRUE(m_list);
        m_rows = Screen::views(m_list).value(0);
        ASSERT_TRUE(m_rows);
        ASSERT_TRUE(screen.waitFor([&] { return m_rows->model()->rowCount() > 1; }));
        m_all = shown(QStringLiteral("Number"));
    }
    int col(const QString& caption) const { return Screen::column(m_rows, caption); }
    // Whether the column's header shows the mark of a filter by selection.
    bool marked(const QString& caption) const
    {
        const auto* view = qobject_cast<const QTableView*>(m_rows);
        const auto* header = view ? qobject_cast<const qel::grid::GridHeader*>(view->horizontalHeader()) : nullptr;
        return header && header->marks(col(caption)).selFilter;
    }
    // The texts of a column in every row the list shows.
    QStringList shown(const QString& caption) const
    {
        QStringList texts;
        const int c = col(caption);
        for (int r = 0; r < m_rows->model()->rowCount(); ++r)
            texts << Screen::cellText(m_rows, r, c);
        return texts;
    }
    int rowOf(const QString& number) const { return int(shown(QStringLiteral("Number")).indexOf(number)); }
    QString currentNumber() const
    {
        return Screen::cellText(m_rows, m_rows->currentIndex().row(), col(QStringLiteral("Number")));
    }
    // The numbers of the unfiltered list whose column shows the text (or
    // does not, for an exclusion), in the list's order.
    QStringList numbersWhere(const QString& caption, const QString& text, bool equal) const
    {
        QStringList out;
        for (qsizetype r = 0; r < m_all.size(); ++r)
            if ((m_allColumns.value(caption).value(r) == text) == equal)
                out << m_all[r];
        return out;
    }
    void rememberColumns(const QStringList& captions)
    {
        for (const QString& caption : captions)
            m_allColumns[caption] = shown(caption);
    }
    // The list shows these invoices in this order, and its status bar their count.
    ::testing::AssertionResult shows(const QStringList& numbers)
    {
        // The count, with "filtered" while a filter is in force.
        const QString count = QStringLiteral("/%1").arg(numbers.size());
        const auto counted = [&] {
            const QString status = statusText();
            return status.contains(count + QLatin1Char(')')) || status.contains(count + QStringLiteral(", filtered)"));
        };
        screen.waitFor([&] { return shown(QStringLiteral("Number")) == numbers && counted(); });
        const QStringList now = shown(QStringLiteral("Number"));
        if (now != numbers)
            return ::testing::AssertionFailure() << "shown " << now.join(QLatin1Char(' ')).toStdString() << "\nwanted "
                                                 << numbers.join(QLatin1Char(' ')).toStdString();
        if (!counted())
            return ::testing::AssertionFailure() << "status " << statusText().toStdString();
        return ::testing::AssertionSuccess();
    }
    // A database on a server asks before it filters or clears the filter
    // (the connection's AskFilter, which its speed setting turns on); the
    // user answers Yes. The question the last action asked, if any.
    bool asks() const { return GetParam() == datatest::Backend::Postgres; }
    void planYes(const QString& question)
    {
        if (!question.isEmpty() && asks())
            screen.answer(QStringLiteral("Yes"));
    }
    void expectAsked(const QString& question)
    {
        const std::vector<Box> boxes = screen.takeBoxes();
        screen.forgetPlans();
        if (question.isEmpty() || !asks()) {
            EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
            return;
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, question);
        EXPECT_EQ(boxes[0].pressed, QStringLiteral("Yes"));
    }
    static QString refilter() { return QStringLiteral("Are you sure you want to filter the data again?"); }
    static QString clearFilter() { return QStringLiteral("Are you sure you want to clear the data filter?"); }

    // The cell of the invoice in the column clicked, then the filter asked the user's way.
    void filterBy(Way way, const QString& number, const QString& caption)
    {
        filterWay(way, number, caption);
        expectAsked(refilter());
    }
    void filterWay(Way way, const QString& number, const QString& caption)
    {
        const int row = rowOf(number);
        ASSERT_GE(row, 0) << number.toStdString();
        ASSERT_TRUE(screen.clickCell(m_rows, row, col(caption)));
        planYes(refilter());
        switch (way) {
        case Way::Menu:
            ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Data"), QStringLiteral("Filter By Selection")}));
            break;
        case Way::Toolbar: {
            QAbstractButton* button = Screen::button(mainWindow()->findChild<QToolBar*>(), QStringLiteral("Filter By Selection"));
            ASSERT_TRUE(button);
            ASSERT_TRUE(button->isEnabled());
            screen.click(button);
            break;
        }
        case Way::GridMenu:
            ASSERT_TRUE(screen.chooseIn(screen.contextMenu(m_rows, row, col(caption)), {QStringLiteral("Filter")}));
            break;
        }
    }
    // A Data menu item; the question it asks answered.
    void data(const QString& item)
    {
        const QString question = item == QLatin1String("Remove Filter") ? clearFilter()
                                 : item.startsWith(QLatin1String("Filter")) ? refilter()
                                                                            : QString();
        planYes(question);
        ASSERT_TRUE(screen.chooseMenu(mainWindow(), {QStringLiteral("Data"), item})) << item.toStdString();
        if (!question.isEmpty())
            expectAsked(question);
    }
    bool dataItemEnabled(const QString& item)
    {
        QMenu* menu = screen.openMenu(mainWindow(), QStringLiteral("Data"));
        bool enabled = false;
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->isVisible() && a->text().remove(QLatin1Char('&')) == item)
                enabled = a->isEnabled();
        screen.key(Qt::Key_Escape);
        return enabled;
    }

    QMdiSubWindow* m_list = nullptr;
    QAbstractItemView* m_rows = nullptr;
    QStringList m_all;                           // the numbers of the unfiltered list
    QHash<QString, QStringList> m_allColumns;    // the texts of its columns
};

// Every kind of column filters and excludes by the cell clicked, whichever
// way the user asks; the list keeps the invoice it stood on, and Remove
// Filter brings every invoice back.
TEST_P(ListFilters, FilterAndExcludeBySelectionOnEveryKindOfColumn)
{
    openList();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* caption;
        Way way;
    } cases[] = {
        {"Partner", Way::Menu},      {"Partner", Way::Toolbar}, {"Partner", Way::GridMenu},
        {"Number", Way::GridMenu},   {"Date", Way::Toolbar},    {"Due date", Way::Menu},
        {"Currency", Way::GridMenu}, {"Total", Way::Menu},
    };
    QStringList captions;
    for (const auto& c : cases)
        captions << QString::fromLatin1(c.caption);
    rememberColumns(captions);
    const int at = rowOf(sample());
    ASSERT_GE(at, 0);
    for (const auto& c : cases) {
        const QString caption = QString::fromLatin1(c.caption);
        SCOPED_TRACE(caption.toStdString() + " by the " + nameOf(c.way));
        const QString text = m_allColumns[caption].value(at);
        const QStringList matching = numbersWhere(caption, text, true);
        ASSERT_LT(matching.size(), m_all.size());

        filterBy(c.way, sample(), caption);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(shows(matching));
        EXPECT_EQ(currentNumber(), sample());
        data(QStringLiteral("Remove Filter"));
        EXPECT_TRUE(shows(m_all));

        // Excluding: the other invoices; the list stands on one of them.
        ASSERT_TRUE(screen.clickCell(m_rows, rowOf(sample()), col(caption)));
        data(QStringLiteral("Filter Excluding Selection"));
        const QStringList others = numbersWhere(caption, text, false);
        EXPECT_TRUE(shows(others));
        EXPECT_FALSE(shown(caption).contains(text));
        const QString standing = currentNumber();
        EXPECT_TRUE(others.contains(standing)) << standing.toStdString();
        data(QStringLiteral("Remove Filter"));
        EXPECT_TRUE(shows(m_all));
        EXPECT_EQ(currentNumber(), standing);
    }
    // The partner's invoices are those the database holds for the partner.
    const QString partner = m_allColumns[QStringLiteral("Partner")].value(at);
    filterBy(Way::Menu, sample(), QStringLiteral("Partner"));
    const QStringList stored =
        db(QStringLiteral("SELECT I.DocNo FROM SDInvoice I JOIN GRCompany C ON C.ID = I.IDPartner "
                          "WHERE C.Name = '%1' ORDER BY I.DocNo")
               .arg(partner))
            .split(QLatin1Char(','));
    QStringList listed = shown(QStringLiteral("Number"));
    QStringList inList;
    for (const QString& number : stored)
        if (m_all.contains(number))
            inList << number;
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, inList);
    EXPECT_GT(inList.size(), 1);
    Screen::shot(mainWindow(), QStringLiteral("list_filtered_by_partner.png"));
}

// Ctrl+F on a partner's cell: the find dialog offers the column (by its
// header's caption, the path behind it) and the partner's name; with the
// filter "Documents" the list keeps only that partner's invoices, standing
// on the first one found. Remove Filter brings the others back.
TEST_P(ListFilters, FindAPartnerWithTheDocumentsFilter)
{
    openList();
    ASSERT_FALSE(HasFatalFailure());
    rememberColumns({QStringLiteral("Partner")});
    const int partnerColumn = col(QStringLiteral("Partner"));
    // Another partner than the first row's, with more than one invoice.
    const QString partner = m_allColumns[QStringLiteral("Partner")].value(rowOf(sample()));
    ASSERT_NE(partner, m_allColumns[QStringLiteral("Partner")].value(0));
    const QStringList matching = numbersWhere(QStringLiteral("Partner"), partner, true);
    ASSERT_GT(matching.size(), 1);
    ASSERT_TRUE(screen.clickCell(m_rows, 0, partnerColumn));

    QString offeredField, offeredPath, offeredText;
    screen.handle(QStringLiteral("find"), [&](QWidget* window) {
        auto* d = qobject_cast<qel::search::FindDialog*>(window);
        ASSERT_TRUE(d) << window->windowTitle().toStdString();
        offeredField = d->fieldBox()->currentText();
        offeredPath = d->FieldExpr();
        offeredText = d->textBox()->text();
        screen.click(d->textBox());
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(partner);
        screen.click(d->filterBox());
        ASSERT_TRUE(screen.waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QAbstractItemView* entries = d->filterBox()->view();
        const auto [row, column] = Screen::find(entries, QStringLiteral("Documents"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(screen.clickCell(entries, row, column));
        EXPECT_EQ(d->filterBox()->currentText(), QStringLiteral("Documents"));
        Screen::shot(d, QStringLiteral("find_partner_documents.png"));
        screen.click(d->okButton());
    });
    planYes(refilter());
    screen.key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty() && !QApplication::activeModalWidget(); }));
    std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), asks() ? 2u : 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Find"));
    if (asks()) {
        EXPECT_EQ(boxes[1].text, refilter());
    }
    screen.forgetPlans();
    // The column as the list's header names it; the find goes by its path.
    EXPECT_EQ(offeredField, QStringLiteral("Partner"));
    EXPECT_EQ(offeredPath, QStringLiteral("Partner.Name"));
    EXPECT_EQ(offeredText, m_allColumns[QStringLiteral("Partner")].value(0));

    EXPECT_TRUE(shows(matching));
    EXPECT_EQ(currentNumber(), matching.value(0));
    EXPECT_EQ(Screen::cellText(m_rows, m_rows->currentIndex().row(), partnerColumn), partner);
    Screen::shot(mainWindow(), QStringLiteral("find_partner_filtered.png"));
    data(QStringLiteral("Remove Filter"));
    EXPECT_TRUE(shows(m_all));
    EXPECT_EQ(currentNumber(), matching.value(0));
}

// The same in an invoice's window: Ctrl+F on its partner with the filter
// "Documents" leaves the window the partner's invoices, the next of which
// Data > Next shows.
TEST_P(ListFilters, FindAPartnerInAnInvoiceFiltersItsDocuments)
{
    QMdiSubWindow* invoice = openInvoice(sample());
    ASSERT_TRUE(invoice);
    QAbstractItemView* head = headerOf(invoice);
    const QString partner = field(head, QStringLiteral("Partner"));
    const QStringList theirs =
        db(QStringLiteral("SELECT I.DocNo FROM SDInvoice I JOIN GRCompany C ON C.ID = I.IDPartner "
                          "WHERE C.Name = '%1' AND I.TotalAmount >= 0 ORDER BY I.ID")
               .arg(partner))
            .split(QLatin1Char(','));
    ASSERT_GT(theirs.size(), 1);
    const QModelIndex cell = fieldCell(head, QStringLiteral("Partner"));
    ASSERT_TRUE(screen.clickCell(head, cell.row(), cell.column()));
    screen.handle(QStringLiteral("find"), [&](QWidget* window) {
        auto* d = qobject_cast<qel::search::FindDialog*>(window);
        ASSERT_TRUE(d) << window->windowTitle().toStdString();
        EXPECT_EQ(d->textBox()->text(), partner);
        screen.click(d->filterBox());
        ASSERT_TRUE(screen.waitFor([&] { return QApplication::activePopupWidget() != nullptr; }));
        QAbstractItemView* entries = d->filterBox()->view();
        const auto [row, column] = Screen::find(entries, QStringLiteral("Documents"));
        ASSERT_GE(row, 0);
        ASSERT_TRUE(screen.clickCell(entries, row, column));
        screen.click(d->okButton());
    });
    planYes(refilter());
    screen.key(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty() && !QApplication::activeModalWidget(); }));
    screen.takeBoxes();
    screen.forgetPlans();
    const QString count = QStringLiteral("/%1, filtered)").arg(theirs.size());
    EXPECT_TRUE(screen.waitFor([&] { return statusText().contains(count); })) << statusText().toStdString();
    EXPECT_EQ(field(head, QStringLiteral("Number")), sample());
    data(QStringLiteral("Next"));
    EXPECT_TRUE(screen.waitFor([&] { return field(head, QStringLiteral("Number")) == theirs.value(1); }))
        << field(head, QStringLiteral("Number")).toStdString();
    EXPECT_EQ(field(head, QStringLiteral("Partner")), partner);
    Screen::shot(mainWindow(), QStringLiteral("invoice_documents_of_partner.png"));
}

// Filters stack: a currency, then a partner among that currency's invoices;
// "Restore previous filter" steps back one filter at a time to the whole
// list, after which neither it nor Remove Filter can be chosen; two filters
// again go at once with Remove Filter.
TEST_P(ListFilters, RestoreThePreviousFilterAndRemoveThemAll)
{
    openList();
    ASSERT_FALSE(HasFatalFailure());
    rememberColumns({QStringLiteral("Currency"), QStringLiteral("Partner")});
    const int at = rowOf(sample());
    const QString currency = m_allColumns[QStringLiteral("Currency")].value(at);
    const QString partner = m_allColumns[QStringLiteral("Partner")].value(at);
    const QStringList inCurrency = numbersWhere(QStringLiteral("Currency"), currency, true);
    QStringList both;
    for (const QString& number : numbersWhere(QStringLiteral("Partner"), partner, true))
        if (inCurrency.contains(number))
            both << number;
    ASSERT_LT(both.size(), inCurrency.size()) << "the partner has every invoice of the currency";
    EXPECT_FALSE(dataItemEnabled(QStringLiteral("Remove Filter")));
    EXPECT_FALSE(dataItemEnabled(QStringLiteral("Restore previous filter")));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "restored step by step" : "removed at once");
        filterBy(Way::Menu, sample(), QStringLiteral("Currency"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(shows(inCurrency));
        filterBy(Way::GridMenu, sample(), QStringLiteral("Partner"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(shows(both));
        EXPECT_TRUE(marked(QStringLiteral("Currency")));
        EXPECT_TRUE(marked(QStringLiteral("Partner")));
        EXPECT_TRUE(dataItemEnabled(QStringLiteral("Restore previous filter")));
        if (round == 0) {
            // The currency's filter is in force again, and its mark with it.
            data(QStringLiteral("Restore previous filter"));
            EXPECT_TRUE(shows(inCurrency));
            EXPECT_EQ(currentNumber(), sample());
            EXPECT_TRUE(marked(QStringLiteral("Currency")));
            EXPECT_FALSE(marked(QStringLiteral("Partner")));
            data(QStringLiteral("Restore previous filter"));
        } else {
            data(QStringLiteral("Remove Filter"));
        }
        EXPECT_TRUE(shows(m_all));
        EXPECT_EQ(currentNumber(), sample());
        EXPECT_FALSE(marked(QStringLiteral("Currency")));
        EXPECT_FALSE(marked(QStringLiteral("Partner")));
        EXPECT_FALSE(dataItemEnabled(QStringLiteral("Remove Filter")));
        EXPECT_FALSE(dataItemEnabled(QStringLiteral("Restore previous filter")));
    }
}

// Data > Data Order...: the invoices by date, newest first (the date typed
// into the first picker, Descending chosen); the list keeps its invoice and
// the database's order of the dates. Remove Order puts the first order back.
TEST_P(ListFilters, OrderByDateDescendingAndBack)
{
    openList();
    ASSERT_FALSE(HasFatalFailure());
    rememberColumns({QStringLiteral("Date")});
    ASSERT_TRUE(screen.clickCell(m_rows, rowOf(sample()), col(QStringLiteral("Number"))));
    screen.handle(QStringLiteral("order"), [&](QWidget* window) {
        auto* d = qobject_cast<qel::search::OrderDialog*>(window);
        ASSERT_TRUE(d) << window->windowTitle().toStdString();
        screen.click(d->picker(0)->textBox());
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(QStringLiteral("Date"));
        screen.click(d->descending(0));
        Screen::shot(d, QStringLiteral("order_by_date.png"));
        screen.click(d->okButton());
    });
    data(QStringLiteral("Data Order"));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty() && !QApplication::activeModalWidget(); }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Order Data"));

    // The same invoices, each with its own date, the dates newest first
    // (invoices of one day in any order among themselves); the newest is
    // the newest the database holds for them.
    ASSERT_TRUE(screen.waitFor([&] { return shown(QStringLiteral("Number")) != m_all; }));
    const auto pairs = [&](const QStringList& numbers, const QStringList& dates) {
        std::set<std::pair<QString, QString>> out;
        for (qsizetype i = 0; i < numbers.size(); ++i)
            out.emplace(numbers[i], dates.value(i));
        return out;
    };
    const QStringList dates = shown(QStringLiteral("Date"));
    EXPECT_EQ(pairs(shown(QStringLiteral("Number")), dates), pairs(m_all, m_allColumns[QStringLiteral("Date")]));
    QStringList newestFirst = m_allColumns[QStringLiteral("Date")];
    std::sort(newestFirst.begin(), newestFirst.end(), std::greater<QString>());
    EXPECT_EQ(dates, newestFirst);
    const QDate newest = dbDate(QStringLiteral("SELECT MAX(DocDate) FROM SDInvoice WHERE DocNo IN ('%1')")
                                    .arg(m_all.join(QStringLiteral("','"))));
    EXPECT_EQ(dates.value(0), newest.toString(Qt::ISODate));
    EXPECT_EQ(currentNumber(), sample());
    // The record panel counts the invoice where it now stands.
    const QString place = QStringLiteral("(%1/%2)").arg(shown(QStringLiteral("Number")).indexOf(sample()) + 1).arg(m_all.size());
    EXPECT_TRUE(screen.waitFor([&] { return statusText().contains(place); })) << statusText().toStdString();
    Screen::shot(mainWindow(), QStringLiteral("list_by_date_descending.png"));

    data(QStringLiteral("Remove Order"));
    EXPECT_TRUE(shows(m_all));
    EXPECT_EQ(currentNumber(), sample());
}

// Ordered by the partner, reached through the invoice's link: Data > Data
// Order with the path typed and Descending chosen, then clicks on the
// Partner column's header (no order, then ascending). The list shows the same invoices
// with their own partners, the partners in that order, and stays on its
// invoice.
TEST_P(ListFilters, OrderByThePartnerThroughTheLinkInTheDialogAndByTheHeader)
{
    openList();
    ASSERT_FALSE(HasFatalFailure());
    const QString partner = QStringLiteral("Partner");
    rememberColumns({partner});
    ASSERT_TRUE(screen.clickCell(m_rows, rowOf(sample()), col(QStringLiteral("Number"))));
    const auto pairs = [&](const QStringList& numbers, const QStringList& partners) {
        std::multiset<std::pair<QString, QString>> out;
        for (qsizetype i = 0; i < numbers.size(); ++i)
            out.emplace(numbers[i], partners.value(i));
        return out;
    };
    // The partners in the order the database sorts names: without regard to case.
    const auto sorted = [](QStringList names, bool descending) {
        std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
            const int c = QString::compare(a, b, Qt::CaseInsensitive);
            return descending ? c > 0 : c < 0;
        });
        return names;
    };
    const QStringList before = m_allColumns[partner];
    ASSERT_NE(before, sorted(before, true));

    screen.handle(QStringLiteral("order"), [&](QWidget* window) {
        auto* d = qobject_cast<qel::search::OrderDialog*>(window);
        ASSERT_TRUE(d) << window->windowTitle().toStdString();
        screen.click(d->picker(0)->textBox());
        screen.key(Qt::Key_A, Qt::ControlModifier);
        screen.type(QStringLiteral("Partner.Name"));
        screen.click(d->descending(0));
        screen.click(d->okButton());
    });
    data(QStringLiteral("Data Order"));
    ASSERT_TRUE(screen.waitFor([&] { return !screen.boxes().empty() && !QApplication::activeModalWidget(); }));
    const std::vector<Box> boxes = screen.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Order Data"));
    ASSERT_TRUE(screen.waitFor([&] { return shown(QStringLiteral("Number")) != m_all; }));
    EXPECT_EQ(shown(partner), sorted(before, true));
    EXPECT_EQ(pairs(shown(QStringLiteral("Number")), shown(partner)), pairs(m_all, before));
    EXPECT_EQ(currentNumber(), sample());

    // Clicks on the Partner column's header, which shows the order descending:
    // the first takes the order away, the second orders the partners ascending.
    auto* table = qobject_cast<QTableView*>(m_rows);
    ASSERT_TRUE(table);
    QHeaderView* header = table->horizontalHeader();
    const int c = col(partner);
    const auto clickHeader = [&] {
        screen.click(header->viewport(), QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                                                header->height() / 2));
    };
    clickHeader();
    ASSERT_TRUE(screen.waitFor([&] { return shown(QStringLiteral("Number")) == m_all; }))
        << shown(QStringLiteral("Number")).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(currentNumber(), sample());
    clickHeader();
    ASSERT_TRUE(screen.waitFor([&] { return shown(partner) == sorted(before, false); }))
        << shown(partner).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(pairs(shown(QStringLiteral("Number")), shown(partner)), pairs(m_all, before));
    EXPECT_EQ(currentNumber(), sample());
    Screen::shot(mainWindow(), QStringLiteral("list_by_partner.png"));
}

QEL_DATA_BACKENDS(ListFilters);

}  // namespace
}  // namespace acctest
