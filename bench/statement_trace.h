// The statements the SQLite connections of a benchmark run while the data
// server does some work once, kept so that the plain side can run the same
// statements: install() once before any connection opens (every connection
// then carries an idle trace), seen() around the work.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <sqlite3.h>

#include <functional>
#include <utility>

namespace qelbench {

class StatementTrace {
public:
    // Which statements are kept: the text (expanded, trimmed) and its first
    // word in capitals.
    using Keep = std::function<bool(const QString& text, const QString& firstWord)>;

    static void install() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(traceEveryConnection)); }

    // The statements `keep` takes that any connection ran while `work` ran.
    static QStringList seen(const Keep& keep, const std::function<void()>& work)
    {
        state().keep = keep;
        state().seen.clear();
        work();
        state().keep = nullptr;
        return std::exchange(state().seen, {});
    }

    // Every CREATE, ALTER and DROP: a change of the structure.
    static bool structure(const QString&, const QString& word)
    {
        return word == QLatin1String("CREATE") || word == QLatin1String("ALTER") || word == QLatin1String("DROP");
    }

private:
    struct State {
        Keep keep;
        QStringList seen;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    static int traceStatement(unsigned, void*, void* stmt, void*)
    {
        if (!state().keep)
            return 0;
        char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        if (!sql)
            return 0;
        const QString text = QString::fromUtf8(sql).trimmed();
        sqlite3_free(sql);
        if (state().keep(text, text.section(QLatin1Char(' '), 0, 0).toUpper()))
            state().seen << text;
        return 0;
    }
    static int traceEveryConnection(sqlite3* db, const char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
        return SQLITE_OK;
    }
};

}  // namespace qelbench
