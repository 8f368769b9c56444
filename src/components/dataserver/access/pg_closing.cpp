/*
 * Builds the PostgreSQL statements that decide whether a document or booking lies before a closing
 * day. A document's kind gives its area, the options give the area's day, and a date before that
 * day yields a text of marker, area and day; otherwise the result is NULL. Apart from that chain,
 * qel_system_work marks the running transaction in a table and qel_closing_free looks for the
 * mark. Areas and table names are written into the statements, so changes to them reach the
 * database only when the functions are made again.
 */
#include "components/dataserver/access/pg_closing.h"

#include "components/dataserver/backends/pg_backend.h"
#include "components/dataserver/core/closing.h"
#include "components/dataserver/core/session.h"

namespace qel::ds::pg {

namespace {

// Doubles each quote so the text stays one SQL literal: a'b becomes 'a''b'.
QString literal(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// Fixes the search_path in force at creation, so a caller's own path cannot redirect the
// unqualified names. It opens the $f$ quote that each body must close.
const QString kHead = QStringLiteral("SET search_path FROM CURRENT AS $f$ ");

}  // namespace

// The order counts: PostgreSQL by default checks a sql function's body on creation, so the table
// and the called functions come before the sql functions that use them.
QStringList closingFunctions(Session& s)
{
    // The first match wins if a table is listed under two areas; an unlisted kind gives NULL,
    // which closes nothing.
    QString kinds;
    for (const closing::Area& a : closing::areas())
        for (const QString& t : a.tables)
            kinds += QStringLiteral(" WHEN ") + literal(t.toLower()) + QStringLiteral(" THEN ") + literal(a.name);
    // qel_closing_day takes the later of the area's and the booking area's day, from rows without
    // a user: 45000 and 45100.5 give 45100. Seven digits at most keep the integer cast in range.
    const QString options = s.q(QStringLiteral("QELOption"));
    QStringList out;
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QString(kSystemWorkRelation)
               + QStringLiteral(" (pid integer NOT NULL, xact xid8 NOT NULL, PRIMARY KEY (pid, xact))");
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_area(kind text) RETURNS text LANGUAGE sql IMMUTABLE "
                          "SECURITY DEFINER ")
               + kHead + QStringLiteral("SELECT CASE lower(kind)") + kinds + QStringLiteral(" END $f$");
    // Option values that are no day numbers close nothing.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_day(area text) RETURNS integer LANGUAGE sql STABLE "
                          "SECURITY DEFINER ")
               + kHead
               + QStringLiteral("SELECT CASE WHEN area IS NULL THEN NULL ELSE (SELECT max(floor(trim(o.optvalue::text)::numeric))"
                                "::integer FROM %1 o WHERE o.category = %2 AND coalesce(o.idqeluser, 0) = 0 "
                                "AND o.name::text IN (%3, area) AND o.optvalue::text ~ '^\\s*[0-9]{1,7}(\\.[0-9]*)?\\s*$') END $f$")
                     .arg(options, literal(closing::category()), literal(closing::bookingArea()));
    // Day 45000 is 2023-03-15 at midnight: the day itself is still open, anything earlier is
    // closed. A NULL date does not close.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_dates(area text, d1 timestamp, d2 timestamp) RETURNS text "
                          "LANGUAGE plpgsql STABLE SECURITY DEFINER ")
               + kHead
               + QStringLiteral("DECLARE d integer; c timestamp; BEGIN d := qel_closing_day(area); "
                                "IF d IS NULL THEN RETURN NULL; END IF; c := timestamp '1899-12-30' + d * interval '1 day'; "
                                "IF d1 < c OR d2 < c THEN RETURN %1 || area || ':' || d; END IF; RETURN NULL; END $f$")
                     .arg(literal(closing::marker()));
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_document(doc integer) RETURNS text LANGUAGE sql STABLE "
                          "SECURITY DEFINER ")
               + kHead
               + QStringLiteral("SELECT qel_closing_dates(qel_closing_area(g.reftype::text), g.docdate, g.dealdate) FROM %1 g "
                                "WHERE g.id = doc $f$")
                     .arg(s.q(closing::documentTable()));
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_booking(b integer) RETURNS text LANGUAGE sql STABLE "
                          "SECURITY DEFINER ")
               + kHead
               + QStringLiteral("SELECT qel_closing_dates(%2, h.docdate, h.dealdate) FROM %1 h WHERE h.id = b $f$")
                     .arg(s.q(closing::bookingTable()), literal(closing::bookingArea()));
    // Here current_user is the owner: the invoker passes when he is the
    // owner too, or when this transaction is marked.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_closing_free(invoker text) RETURNS boolean LANGUAGE sql STABLE "
                          "SECURITY DEFINER ")
               + kHead
               + QStringLiteral("SELECT invoker = current_user::text OR EXISTS (SELECT 1 FROM %1 w WHERE w.pid = "
                                "pg_catalog.pg_backend_pid() AND w.xact = pg_catalog.pg_current_xact_id_if_assigned()) $f$")
                     .arg(QString(kSystemWorkRelation));
    // Deleting the backend's old rows first also lets a repeated call in one transaction insert
    // without a key conflict. A mark left by a committed transaction has no effect later, as the
    // transaction ID must match too.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION qel_system_work(work boolean) RETURNS void LANGUAGE plpgsql "
                          "SECURITY DEFINER ")
               + kHead
               + QStringLiteral("BEGIN PERFORM qel_admin_only(); DELETE FROM %1 WHERE pid = pg_catalog.pg_backend_pid(); "
                                "IF work THEN INSERT INTO %1 (pid, xact) VALUES (pg_catalog.pg_backend_pid(), "
                                "pg_catalog.pg_current_xact_id()); END IF; END $f$")
                     .arg(QString(kSystemWorkRelation));
    return out;
}

// PostgreSQL identifies a function by name and argument types, so these must agree with the
// statements above.
QStringList closingSignatures()
{
    return {QStringLiteral("qel_closing_area(text)"),
            QStringLiteral("qel_closing_day(text)"),
            QStringLiteral("qel_closing_dates(text, timestamp, timestamp)"),
            QStringLiteral("qel_closing_document(integer)"),
            QStringLiteral("qel_closing_booking(integer)"),
            QStringLiteral("qel_closing_free(text)"),
            QStringLiteral("qel_system_work(boolean)")};
}

}  // namespace qel::ds::pg
