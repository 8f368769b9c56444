// Filter by selection, undo, a new order and an order through a link (the
// articles by their group's name) of a list of 100,000 articles (the orders
// of a list of 1,000,000 too), on SQLite
// and on PostgreSQL, each from the command's data work (the find
// runner, as the windows run it) to the first rows painted (a list window's
// grid over the record cache: the rows known with the current one in view;
// the rest of the count follows in slices, as in the window, and is checked
// outside the time), against the same condition in the list's order, or the
// same order, as one plain query (the sqlite3 C interface; libpq): the count
// and the first block of rows, shown in a plain table view of the list's size
// and painted the same way.
// PostgreSQL runs on the cluster named by PGHOST, PGPORT and PGUSER:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_filter_bench
#include "article_targets.h"
#include "list_view.h"
#include "measure.h"

#include "client/document/docobject.h"
#include "client/document/forminfo.h"
#include "client/grid/gridmodel.h"
#include "client/search/findrunner.h"
#include "components/layout/cellinfo.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableView>

using namespace qel;
using qelbench::ArticleTarget;
using qelbench::kArticles;

namespace {

qelbench::ArticleTargets* g_targets = nullptr;
constexpr int kBlock = grid::GridModel::BlockSize;
// The filter by selection: the cost of the clicked record (1,000 values,
// so 100 articles each).
const QString kCondition = QStringLiteral("Cost = 100.25");
const QByteArray kPlainCondition = "cost = 100.25";

// --- the plain side ----------------------------------------------------------------------------

// One plain query: the count of the rows and the first block in an order.
class Plain {
public:
    explicit Plain(const ArticleTarget& t) : m_db(t, t.plainConnection) {}
    // The count and the first block's codes and names; false when nothing
    // came back. The first block comes from the articles with the tables of
    // `joins`.
    bool countAndBlock(const QByteArray& where, const QByteArray& order, int& count, std::vector<QStringList>& rows,
                       const QByteArray& joins = {})
    {
        const QByteArray filter = where.isEmpty() ? QByteArray() : " WHERE " + where;
        count = int(m_db.scalar("SELECT COUNT(*) FROM grarticle" + filter));
        rows = m_db.rows("SELECT grarticle.code, grarticle.name FROM grarticle" + joins + filter + " ORDER BY " + order
                             + " LIMIT " + QByteArray::number(kBlock),
                         2);
        return count > 0 && !rows.empty();
    }
    // A statement that answers no rows.
    void exec(const QByteArray& sql) { m_db.column(sql, 0); }

private:
    qelbench::PlainArticles m_db;
};

// --- the window's side -------------------------------------------------------------------------------

// The articles by name as a list window shows them.
struct ListUnderTest : qelbench::ListView {
    explicit ListUnderTest(const ArticleTarget& t)
        : ListView(qelbench::articlesByName(t), {QStringLiteral("Code"), QStringLiteral("Name")})
    {
    }
};

void filterBySelection(benchmark::State& state, ArticleTarget* t)
{
    ListUnderTest list(*t);
    for (auto _ : state) {
        state.PauseTiming();
        list.run(search::FindRunner::RemoveFilter, QString());
        state.ResumeTiming();
        list.run(search::FindRunner::FilterBySelection, kCondition);
        list.paint();
        state.PauseTiming();
        if (list.rows() != kArticles / 1000)
            state.SkipWithError("wrong rows");
        state.ResumeTiming();
    }
}

void undo(benchmark::State& state, ArticleTarget* t)
{
    ListUnderTest list(*t);
    list.run(search::FindRunner::RemoveFilter, QString());
    for (auto _ : state) {
        state.PauseTiming();
        list.run(search::FindRunner::FilterBySelection, kCondition);
        state.ResumeTiming();
        list.run(search::FindRunner::UndoFilter, QString());
        list.paint();
        state.PauseTiming();
        if (list.rows() != kArticles)
            state.SkipWithError("wrong rows");
        state.ResumeTiming();
    }
}

// The list in a new order by the field, and back, by turns: a field of the
// articles, or one through a link (the article's group's name).
void order(benchmark::State& state, ArticleTarget* t, QString field)
{
    ListUnderTest list(*t);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        list.run(search::FindRunner::SetOrder, descending ? field + QStringLiteral(" DESC") : field);
        list.paint();
        state.PauseTiming();
        if (list.rows() != t->rows)
            state.SkipWithError("wrong rows");
        state.ResumeTiming();
    }
}

// 1,000 article groups, named in another order than their IDs, each holding
// 100 articles: what the order through the link sorts by.
void addArticleGroups(ArticleTarget* t)
{
    Plain p(*t);
    p.exec("INSERT INTO grarticlecat (code, name) SELECT 'G' || (id - 1), 'Group ' || ((id * 7919) % 1000) "
           "FROM grarticle WHERE id <= 1000");
    p.exec("UPDATE grarticle SET idgrarticlecat = (SELECT id FROM grarticlecat WHERE code = 'G0') + (id - 1) % 1000");
}

// The plain query in the list's order, or (alternate) in the order and its
// reverse by turns, as the new order alternates; its rows painted as the
// list's are.
void plain(benchmark::State& state, ArticleTarget* t, QByteArray where, QByteArray order, bool alternate,
           QByteArray joins)
{
    Plain p(*t);
    qelbench::PlainTable table({QStringLiteral("Code"), QStringLiteral("Name")}, qelbench::kListSize);
    bool descending = false;
    for (auto _ : state) {
        descending = alternate && !descending;
        int count = 0;
        std::vector<QStringList> rows;
        // The list orders Nulls first going up, last going down; PostgreSQL
        // is told so (its own order is the other way round).
        QByteArray by = descending ? order + " DESC" : order;
        if (t->kind == ds::dbkind::PostgreSQL)
            by += descending ? " NULLS LAST" : " NULLS FIRST";
        if (!joins.isEmpty())
            by += ", grarticle.id";
        if (!p.countAndBlock(where, by, count, rows, joins))
            state.SkipWithError("no rows");
        table.show(std::move(rows));
    }
}

// A new order and an order through a link (the articles get their groups
// first), each beside its plain side, under the names ending in n.
void timeOrders(ArticleTarget* t, const std::string& n)
{
    using qelbench::timed;
    timed("NewOrder/" + n, order, t, QStringLiteral("Code"));
    timed("NewOrderPlain/" + n, plain, t, QByteArray(), QByteArray("code"), true, QByteArray());
    addArticleGroups(t);
    timed("OrderThroughLink/" + n, order, t, QStringLiteral("GRArticleCat.Name"));
    timed("OrderThroughLinkPlain/" + n, plain, t, QByteArray(), QByteArray("grarticlecat.name"), true,
          QByteArray(" LEFT JOIN grarticlecat ON grarticlecat.id = grarticle.idgrarticlecat"));
}

void registerFor(ArticleTarget* t)
{
    const std::string n = t->name;
    using qelbench::timed;
    timed("FilterBySelection/" + n, filterBySelection, t);
    timed("FilterBySelectionPlain/" + n, plain, t, kPlainCondition, QByteArray("name"), false, QByteArray());
    timed("FilterUndo/" + n, undo, t);
    timed("FilterUndoPlain/" + n, plain, t, QByteArray(), QByteArray("name"), false, QByteArray());
    timeOrders(t, n);
    qelbench::addMeasure({"Filter by selection of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "FilterBySelection/" + n, "FilterBySelectionPlain/" + n});
    qelbench::addMeasure({"Filter undo of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "FilterUndo/" + n, "FilterUndoPlain/" + n});
    qelbench::addMeasure({"New order of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "NewOrder/" + n, "NewOrderPlain/" + n});
    // Measured beside the new order, under the same goal.
    qelbench::addMeasure({"Order through a link of 100,000 articles to the first rows painted (" + n + ")", 2.0,
                          "OrderThroughLink/" + n, "OrderThroughLinkPlain/" + n});
}

// The orders of the large list, under the same goals.
void registerLarge(ArticleTarget* t)
{
    const std::string n = t->name + "/1M";
    timeOrders(t, n);
    qelbench::addMeasure({"New order of 1,000,000 articles to the first rows painted (" + t->name + ")", 2.0,
                          "NewOrder/" + n, "NewOrderPlain/" + n});
    qelbench::addMeasure({"Order through a link of 1,000,000 articles to the first rows painted (" + t->name + ")", 2.0,
                          "OrderThroughLink/" + n, "OrderThroughLinkPlain/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    return qelbench::runOverArticles(argc, argv, QStringLiteral("filterbench"), g_targets, registerFor, registerLarge);
}
