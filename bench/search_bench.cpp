// The quick find and the find over 100,000 articles, on SQLite and on
// PostgreSQL, against the same LIKE query done plainly (the sqlite3 C
// interface; libpq):
//   - quick find: from the typed text to the first hits shown (the search
//     sets the rows' filter, the hits list reads its count and paints its
//     first rows) against the count and the first block of rows of the same
//     condition in the list's order, shown in a plain table view of the hits
//     list's size and painted the same way;
//   - scrolling through the hits afterwards reads each row once (counter
//     rows_read_per_row);
//   - FindEx with any part of the name against the first matching row in the
//     list's order: over a list whose grid read its count, and at once after
//     the list opened (the match's place needs the keys up to it).
// The rows are open before the clock runs on both sides (the look-up's list
// is open when its quick find starts). SQLite always runs; PostgreSQL runs
// on the cluster named by PGHOST, PGPORT and PGUSER (its superuser), as
// scripts/pg-harness run gives them:
//   scripts/pg-harness run /tmp/qel-bench -- build/bench/qel_search_bench
#include "article_targets.h"
#include "measure.h"
#include "shown.h"

#include "client/grid/gridmodel.h"
#include "client/search/hitsview.h"
#include "client/search/quickfinddialog.h"
#include "components/dataserver/access/users.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>

using namespace qel;
using qelbench::ArticleTarget;

namespace {

qelbench::ArticleTargets* g_targets = nullptr;
constexpr int kBlock = grid::GridModel::BlockSize;
// What the user types: about 300 names hold it.
const QString kTyped = QStringLiteral("432");
// What FindEx looks for: one name holds it, in the middle of the order.
const QString kFound = QStringLiteral("54321");

// --- the plain side ----------------------------------------------------------------------------

// The plain LIKE query: the count and the first block of rows in the list's
// order (count plus visible rows), or the first match alone. With
// `translatorsLike` (SQLite) the condition is the one the SQL translator
// writes there, qel_like (Unicode case folding), instead of the built-in
// LIKE (ASCII case folding): what the project's own LIKE costs is told apart.
class PlainLike {
public:
    explicit PlainLike(const ArticleTarget& t, bool translatorsLike = false)
        : m_db(t, g_targets->plainConnection()), m_translatorsLike(translatorsLike)
    {
    }
    // The matches' count and the first block's names; false when nothing came back.
    bool countAndBlock(const QString& text, int& count, QStringList& names)
    {
        const QByteArray pattern = patternOf(text);
        count = int(m_db.scalar("SELECT COUNT(*) FROM grarticle WHERE " + condition(), &pattern));
        names = m_db.column("SELECT id, name FROM grarticle WHERE " + condition() + " ORDER BY name LIMIT "
                                + QByteArray::number(kBlock),
                            1, &pattern);
        return count > 0 && !names.isEmpty();
    }
    // The ID of the first match in the list's order.
    int64_t first(const QString& text)
    {
        const QByteArray pattern = patternOf(text);
        return m_db.scalar("SELECT id FROM grarticle WHERE " + condition() + " ORDER BY name LIMIT 1", &pattern);
    }

private:
    QByteArray condition() const { return m_translatorsLike ? "qel_like(name, $1, 1)" : "name LIKE $1"; }
    QByteArray patternOf(const QString& text) const
    {
        const QChar any = m_translatorsLike ? QLatin1Char('*') : QLatin1Char('%');
        return (any + text + any).toUtf8();
    }

    qelbench::PlainArticles m_db;
    bool m_translatorsLike = false;
};

// --- the quick find --------------------------------------------------------------------------------

// The quick find dialog over the articles' names, as it stands on the screen.
void showQuickFind(search::QuickFindDialog& d, const ds::CachePtr& rows)
{
    d.setFieldName(QStringLiteral("Name"));
    d.setDataOB(rows);
    qelbench::showExposed(d, QSize(420, 600));
}

void quickFind(benchmark::State& state, ArticleTarget* t)
{
    SDObjectPtr data = qelbench::articlesByName(*t);
    const ds::CachePtr rows = data->Data();
    search::QuickFindDialog d;
    showQuickFind(d, rows);
    for (auto _ : state) {
        state.PauseTiming();
        rows->setFilter(QString());   // the next search selects afresh
        d.setSearchString(QString());
        state.ResumeTiming();
        d.setSearchString(kTyped);
        d.search();
        qelbench::paintNow(*d.hits());
        if (d.hits()->rows() == 0)
            state.SkipWithError("no hits");
    }
}

// The plain rows shown in a table of the hits list's size (measured on a
// dialog off the clock), one column without row numbers, as the hits list.
void quickFindPlain(benchmark::State& state, ArticleTarget* t, bool translatorsLike)
{
    QSize hitsSize;
    {
        search::QuickFindDialog d;
        showQuickFind(d, qelbench::articlesByName(*t)->Data());
        hitsSize = d.hits()->size();
    }
    qelbench::PlainTable table({QStringLiteral("Name")}, hitsSize);
    table.view.verticalHeader()->hide();
    table.view.horizontalHeader()->setStretchLastSection(true);
    PlainLike plain(*t, translatorsLike);
    for (auto _ : state) {
        int count = 0;
        QStringList names;
        if (!plain.countAndBlock(kTyped, count, names))
            state.SkipWithError("no rows");
        std::vector<QStringList> rows;
        rows.reserve(size_t(names.size()));
        for (const QString& name : names)
            rows.push_back({name});
        table.show(std::move(rows));
    }
}

// Every hit's cell asked for once, top to bottom, as scrolling does.
void scrollHits(benchmark::State& state, ArticleTarget* t)
{
    SDObjectPtr data = qelbench::articlesByName(*t);
    search::QuickFindDialog d;
    d.setFieldName(QStringLiteral("Name"));
    d.setDataOB(data->Data());
    d.setSearchString(QStringLiteral("1"));
    d.search();
    int64_t read = 0, rows = 0;
    for (auto _ : state) {
        d.hits()->reread();
        grid::GridModel& model = *d.hits()->hitsModel();
        const int64_t before = model.rowsRead();
        for (int r = 0; r < model.rowCount(); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 0), Qt::DisplayRole));
        read += model.rowsRead() - before;
        rows += model.rowCount();
    }
    state.counters["rows_read_per_row"] = rows > 0 ? double(read) / double(rows) : 0;
}

// --- FindEx ----------------------------------------------------------------------------------------

// FindEx over a list open for a moment: its grid read the count after the
// first paint (in slices between frames), so the keys are known.
void findEx(benchmark::State& state, ArticleTarget* t)
{
    SDObjectPtr data = qelbench::articlesByName(*t);
    data->Data()->RecordCount();
    for (auto _ : state) {
        state.PauseTiming();
        data->Data()->MoveFirst();
        state.ResumeTiming();
        if (!data->FindEx(QStringLiteral("Name"), kFound, 0, 0))
            state.SkipWithError("not found");
    }
}

// FindEx at once after the list opened: the match's place needs the keys
// in the list's order up to it.
void findExAfterOpen(benchmark::State& state, ArticleTarget* t)
{
    for (auto _ : state) {
        state.PauseTiming();
        SDObjectPtr data = qelbench::articlesByName(*t);
        state.ResumeTiming();
        if (!data->FindEx(QStringLiteral("Name"), kFound, 0, 0))
            state.SkipWithError("not found");
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}

void findExPlain(benchmark::State& state, ArticleTarget* t, bool translatorsLike)
{
    PlainLike plain(*t, translatorsLike);
    for (auto _ : state)
        if (plain.first(kFound) == 0)
            state.SkipWithError("not found");
}

void registerFor(ArticleTarget* t)
{
    const std::string n = t->name;
    using qelbench::timed;
    timed("QuickFind/" + n, quickFind, t);
    timed("QuickFindPlain/" + n, quickFindPlain, t, false);
    timed("ScrollHits/" + n, scrollHits, t)->Iterations(3);
    timed("FindEx/" + n, findEx, t);
    timed("FindExPlain/" + n, findExPlain, t, false);
    qelbench::addMeasure({"Quick find of 100,000 articles, typed text to first hits shown (" + n + ")", 2.0,
                          "QuickFind/" + n, "QuickFindPlain/" + n});
    qelbench::addMeasure({"FindEx any part in 100,000 articles (" + n + ")", 2.0, "FindEx/" + n, "FindExPlain/" + n});
    timed("FindExAfterOpen/" + n, findExAfterOpen, t);
    qelbench::addMeasure({"FindEx any part at once after opening 100,000 articles (" + n + ")", 2.0,
                          "FindExAfterOpen/" + n, "FindExPlain/" + n});
    if (t->kind != ds::dbkind::SQLite)
        return;
    // The same with the translator's LIKE on the plain side too.
    timed("QuickFindPlainQelLike/" + n, quickFindPlain, t, true);
    timed("FindExPlainQelLike/" + n, findExPlain, t, true);
    qelbench::addMeasure({"Quick find, against the plain query with qel_like (" + n + ")", 2.0, "QuickFind/" + n,
                          "QuickFindPlainQelLike/" + n});
    qelbench::addMeasure({"FindEx any part, against the plain query with qel_like (" + n + ")", 2.0, "FindEx/" + n,
                          "FindExPlainQelLike/" + n});
}

}  // namespace

int main(int argc, char** argv)
{
    return qelbench::runOverArticles(argc, argv, QStringLiteral("searchbench"), g_targets, registerFor);
}
