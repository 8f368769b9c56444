// The PostgreSQL side of the storage conventions: citext for text, and the
// qel_* functions that the emitted SQL calls where PostgreSQL has no
// function of the same meaning. Interval codes are those of the parser
// (1 year, 2 quarter, 3 month, 4 day of year, 5 day, 6 weekday, 7 week,
// 8 hour, 9 minute, 10 second).
#include "components/sql/sql.h"

namespace qel::sql {

namespace {

// A function whose body is one expression of its arguments. The planner puts
// the expression in place of the call (inlines it), so a Round over 100,000
// rows costs about what the built-in round costs, not a function call each.
// On PostgreSQL 14 and later the body is a standard SQL body: it is parsed
// when the function is made and its names are bound then, so no search path
// reaches it when it runs and it needs none pinned (a pinned one, a SET
// clause, would stop the inlining). Before 14 it is a text body, pinned like
// every other function of the owner. A body binds the functions above it.
struct ExpressionFunction {
    // Written straight after CREATE OR REPLACE FUNCTION, so it holds the argument names the body
    // uses and any DEFAULT. PostgreSQL refuses a replacement that changes the return type or
    // renames an argument of a function that already exists, while a change of argument types
    // makes a second overload and leaves the old one in place. No head says STRICT, so a Null
    // argument reaches the body: qel_val turns it into 0 and qel_isnumeric into false.
    const char* head;         // name(arguments) RETURNS type
    // Must be no stricter than what the body calls. qel_cstr(timestamp) uses to_char, and
    // qel_cdate uses to_timestamp and a cast from text to timestamp, which depend on session
    // settings, so both are STABLE. Marking such a function IMMUTABLE would let PostgreSQL fold
    // its result into a cached plan, and would also stop the inlining, because the planner does
    // not inline an IMMUTABLE function whose expression is less than immutable.
    const char* volatility;   // IMMUTABLE or STABLE
    // One bare expression, with no SELECT, no RETURN and no closing semicolon, since
    // postgresSupportSql adds these. It must not contain two dollar signs in a row, because the
    // text form is quoted with them; a single one, as in the regular expressions, does no harm. An
    // argument named more than once, like x in qel_round, keeps the call from being inlined when
    // the caller passes a volatile expression for it.
    const char* body;
};

// Entries that share a name are overloads picked by argument type. Rounding corrects ties by
// halving first: 2.5 gives 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4. In qel_cdate
// the eight-digit test must come before the number test, or 20240115 would be read as a count of
// days from 1899-12-30. Code 7 of qel_datepart starts weeks on Sunday: if 1 January is a Saturday
// it gives (0 + 6) / 7 + 1 = 1, and the next day (1 + 6) / 7 + 1 = 2.
constexpr ExpressionFunction kExpressionFunctions[] = {
    // Round half to even. A whole-number Round takes the remainder once; the
    // planner drops the branch that constant decimals do not take.
    {"qel_round(x numeric, n integer DEFAULT 0) RETURNS numeric", "IMMUTABLE",
     R"(CASE WHEN n = 0 THEN CASE WHEN abs(x % 1) = 0.5 THEN 2 * round(x / 2) ELSE round(x) END
  WHEN abs(x - trunc(x, n)) * power(10::numeric, n) = 0.5 THEN 2 * round(x / 2, n) ELSE round(x, n) END)"},
    {"qel_round(x double precision, n integer DEFAULT 0) RETURNS double precision", "IMMUTABLE",
     "qel_round(x::numeric, n)::double precision"},
    {"qel_round(x integer, n integer DEFAULT 0) RETURNS integer", "IMMUTABLE", "x"},

    {"qel_cstr(x text) RETURNS text", "IMMUTABLE", "x"},
    {"qel_cstr(x boolean) RETURNS text", "IMMUTABLE", "CASE WHEN x THEN '-1' WHEN NOT x THEN '0' END"},
    {"qel_cstr(x integer) RETURNS text", "IMMUTABLE", "x::text"},
    {"qel_cstr(x bigint) RETURNS text", "IMMUTABLE", "x::text"},
    {"qel_cstr(x numeric) RETURNS text", "IMMUTABLE",
     "CASE WHEN x = trunc(x) THEN trunc(x)::text ELSE rtrim(rtrim(x::text, '0'), '.') END"},
    {"qel_cstr(x double precision) RETURNS text", "IMMUTABLE",
     R"(CASE WHEN x = 0 THEN '0'
  ELSE qel_cstr(round(x::numeric, greatest(0, 14 - floor(log(abs(x::numeric))))::integer)) END)"},
    {"qel_cstr(x timestamp) RETURNS text", "STABLE",
     R"(CASE WHEN x::time = time '00:00' THEN to_char(x, 'DD.MM.YYYY')
  WHEN x::date = date '1899-12-30' THEN to_char(x, 'HH24:MI:SS')
  ELSE to_char(x, 'DD.MM.YYYY HH24:MI:SS') END)"},

    // CLng rounds half to even as Round does.
    {"qel_clng(x numeric) RETURNS integer", "IMMUTABLE", "qel_round(x, 0)::integer"},
    {"qel_clng(x double precision) RETURNS integer", "IMMUTABLE", "qel_clng(x::numeric)"},
    {"qel_clng(x text) RETURNS integer", "IMMUTABLE", "qel_clng(replace(btrim(x), ',', '.')::numeric)"},
    {"qel_clng(x boolean) RETURNS integer", "IMMUTABLE", "CASE WHEN x THEN -1 WHEN NOT x THEN 0 END"},

    {"qel_cbool(x text) RETURNS boolean", "IMMUTABLE",
     R"(CASE WHEN lower(btrim(x)) IN ('true', 'yes', 'on') THEN true
  WHEN lower(btrim(x)) IN ('false', 'no', 'off') THEN false
  ELSE replace(btrim(x), ',', '.')::numeric <> 0 END)"},
    {"qel_cdate(x text) RETURNS timestamp", "STABLE",
     R"(CASE WHEN x ~ '^\s*\d{8}(\s|$)'
    THEN (substr(btrim(x), 1, 4) || '-' || substr(btrim(x), 5, 2) || '-' || substr(btrim(x), 7))::timestamp
  WHEN x ~ '^\s*[+-]?[0-9]+([.,][0-9]+)?\s*$'
    THEN timestamp '1899-12-30' + replace(btrim(x), ',', '.')::numeric * interval '1 day'
  WHEN x ~ '^\s*\d{1,2}\.\d{1,2}\.\d{2,4}' THEN to_timestamp(btrim(x), 'DD.MM.YYYY HH24:MI:SS')::timestamp
  ELSE btrim(x)::timestamp END)"},

    {"qel_intdiv(a double precision, b double precision) RETURNS integer", "IMMUTABLE",
     "CASE WHEN qel_clng(b) = 0 THEN NULL ELSE qel_clng(a) / qel_clng(b) END"},
    {"qel_mod(a double precision, b double precision) RETURNS integer", "IMMUTABLE",
     "CASE WHEN qel_clng(b) = 0 THEN NULL ELSE qel_clng(a) % qel_clng(b) END"},

    {"qel_datepart(code integer, x timestamp) RETURNS integer", "IMMUTABLE",
     R"(CASE code
  WHEN 1 THEN extract(year FROM x)::integer
  WHEN 2 THEN extract(quarter FROM x)::integer
  WHEN 3 THEN extract(month FROM x)::integer
  WHEN 4 THEN extract(doy FROM x)::integer
  WHEN 5 THEN extract(day FROM x)::integer
  WHEN 6 THEN extract(dow FROM x)::integer + 1
  WHEN 7 THEN (extract(doy FROM x)::integer - 1 + extract(dow FROM date_trunc('year', x))::integer) / 7 + 1
  WHEN 8 THEN extract(hour FROM x)::integer
  WHEN 9 THEN extract(minute FROM x)::integer
  WHEN 10 THEN floor(extract(second FROM x))::integer
  END)"},
    {"qel_dateadd(code integer, n double precision, x timestamp) RETURNS timestamp", "IMMUTABLE",
     R"(CASE code
  WHEN 1 THEN x + make_interval(years => trunc(n)::integer)
  WHEN 2 THEN x + make_interval(months => 3 * trunc(n)::integer)
  WHEN 3 THEN x + make_interval(months => trunc(n)::integer)
  WHEN 7 THEN x + make_interval(days => 7 * trunc(n)::integer)
  WHEN 8 THEN x + make_interval(hours => trunc(n)::integer)
  WHEN 9 THEN x + make_interval(mins => trunc(n)::integer)
  WHEN 10 THEN x + make_interval(secs => trunc(n))
  ELSE x + make_interval(days => trunc(n)::integer)
  END)"},
    {"qel_datediff(code integer, a timestamp, b timestamp) RETURNS integer", "IMMUTABLE",
     R"(CASE code
  WHEN 1 THEN extract(year FROM b)::integer - extract(year FROM a)::integer
  WHEN 2 THEN (extract(year FROM b)::integer * 4 + extract(quarter FROM b)::integer)
            - (extract(year FROM a)::integer * 4 + extract(quarter FROM a)::integer)
  WHEN 3 THEN (extract(year FROM b)::integer * 12 + extract(month FROM b)::integer)
            - (extract(year FROM a)::integer * 12 + extract(month FROM a)::integer)
  WHEN 6 THEN ((b::date - a::date) / 7)::integer
  WHEN 7 THEN (((b::date - extract(dow FROM b)::integer) - (a::date - extract(dow FROM a)::integer)) / 7)::integer
  WHEN 8 THEN (floor(extract(epoch FROM b) / 3600) - floor(extract(epoch FROM a) / 3600))::integer
  WHEN 9 THEN (floor(extract(epoch FROM b) / 60) - floor(extract(epoch FROM a) / 60))::integer
  WHEN 10 THEN (round(extract(epoch FROM b)) - round(extract(epoch FROM a)))::integer
  ELSE (b::date - a::date)::integer
  END)"},
    {"qel_dateserial(y integer, m integer, d integer) RETURNS timestamp", "IMMUTABLE",
     R"((make_date(CASE WHEN y BETWEEN 0 AND 29 THEN 2000 + y WHEN y BETWEEN 30 AND 99 THEN 1900 + y ELSE y END, 1, 1)
  + make_interval(months => m - 1) + make_interval(days => d - 1))::timestamp)"},

    {"qel_instr(start integer, s text, f text) RETURNS integer", "IMMUTABLE",
     R"(CASE
  WHEN f = '' THEN CASE WHEN start > length(s) + 1 THEN 0 ELSE start END
  WHEN start > length(s) THEN 0
  WHEN strpos(lower(substr(s, start)), lower(f)) = 0 THEN 0
  ELSE strpos(lower(substr(s, start)), lower(f)) + start - 1
  END)"},
    {"qel_replace(s text, f text, r text) RETURNS text", "IMMUTABLE",
     R"(CASE WHEN f = '' THEN s
  ELSE regexp_replace(s, regexp_replace(f, '([\\^$.|?*+()\[\]{}])', '\\\1', 'g'), replace(r, '\', '\\'), 'gi') END)"},
    {"qel_val(s text) RETURNS double precision", "IMMUTABLE",
     R"(COALESCE(substring(regexp_replace(ltrim(s, E' \t\r\n'), '[ \t]', '', 'g')
  FROM '^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?')::double precision, 0))"},
    {"qel_isnumeric(s text) RETURNS boolean", "IMMUTABLE",
     R"(COALESCE(s ~ '^\s*[+-]?([0-9]+[.,]?[0-9]*|[.,][0-9]+)([eE][+-]?[0-9]+)?\s*$', false))"},
};

// The functions that need statements of their own: a text that may not
// convert is caught as an exception, a pattern is built in a loop.
const char* const kProceduralFunctions = R"SQL(
-- CAST and CONVERT of a text: Null when it does not convert, because SQL
-- does not fix the order in which guarded conditions run.
CREATE OR REPLACE FUNCTION qel_tonumeric(x text) RETURNS numeric LANGUAGE plpgsql IMMUTABLE AS
$$ BEGIN RETURN replace(btrim(x), ',', '.')::numeric; EXCEPTION WHEN others THEN RETURN NULL; END $$;
CREATE OR REPLACE FUNCTION qel_totimestamp(x text) RETURNS timestamp LANGUAGE plpgsql STABLE AS
$$ BEGIN
  IF x ~ '^\s*[+-]?[0-9.,]*\s*$' AND x !~ '^\s*\d{8}\s*$' THEN RETURN NULL; END IF;
  RETURN qel_cdate(x);
EXCEPTION WHEN others THEN RETURN NULL; END $$;
-- CONVERT(datetime, x, style): the order of day, month and year from the
-- style, any of / . - between them (none for 12 and 112), the style's year
-- digits (two: 2000-2049 and 1950-1999), an optional time; 8 and 108 a time
-- alone, on day zero. Null when the text is no such date.
CREATE OR REPLACE FUNCTION qel_todate(x text, style integer) RETURNS timestamp LANGUAGE plpgsql IMMUTABLE AS
$$
DECLARE
  t constant text := '(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?';
  m text[];
  ymd text[];
  digits integer := CASE WHEN style < 100 AND style NOT IN (20, 21, 23) THEN 2 ELSE 4 END;
  y integer;
  h integer := 0;
  mi integer := 0;
  sec numeric := 0;
BEGIN
  IF x IS NULL THEN
    RETURN NULL;
  END IF;
  IF style IN (8, 108) THEN
    m := regexp_match(x, '^\s*' || t || '\s*$');
    ymd := ARRAY['1899', '12', '30'];
  ELSIF style IN (12, 112) THEN
    m := regexp_match(x, '^\s*(\d{2,4}?)(\d{2})(\d{2})(?:\s+' || t || ')?\s*$');
    ymd := m[1:3];
    m := m[4:7];
  ELSE
    m := regexp_match(x, '^\s*(\d{1,4})[-/.](\d{1,2})[-/.](\d{1,4})(?:(?:\s+|T)' || t || ')?\s*$');
    ymd := CASE WHEN style IN (3, 4, 5, 103, 104, 105) THEN ARRAY[m[3], m[2], m[1]]
                WHEN style IN (1, 10, 101, 110) THEN ARRAY[m[3], m[1], m[2]]
                ELSE m[1:3] END;
    m := m[4:7];
  END IF;
  IF ymd IS NULL OR ymd[1] IS NULL OR (style NOT IN (8, 108) AND (length(ymd[1]) <> digits OR length(ymd[2]) > 2
      OR length(ymd[3]) > 2)) THEN
    RETURN NULL;
  END IF;
  IF m IS NULL AND style IN (8, 108) THEN
    RETURN NULL;
  END IF;
  y := ymd[1]::integer;
  IF digits = 2 AND style NOT IN (8, 108) THEN
    y := y + CASE WHEN y < 50 THEN 2000 ELSE 1900 END;
  END IF;
  IF m IS NOT NULL AND m[1] IS NOT NULL THEN
    h := m[1]::integer;
    mi := m[2]::integer;
    sec := COALESCE(m[3]::numeric, 0) + COALESCE(rpad(m[4], 3, '0')::numeric / 1000, 0);
  END IF;
  IF h > 23 OR mi > 59 OR sec >= 60 THEN
    RETURN NULL;
  END IF;
  RETURN make_timestamp(y, ymd[2]::integer, ymd[3]::integer, h, mi, sec::double precision);
EXCEPTION WHEN others THEN
  RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION qel_tobool(x text) RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS
$$ BEGIN RETURN qel_cbool(x); EXCEPTION WHEN others THEN RETURN NULL; END $$;

-- LIKE with a pattern that is not a constant: the pattern becomes an
-- anchored regular expression (Jet: * ? # [..]; both: % _).
CREATE OR REPLACE FUNCTION qel_like(v text, p text, dialect integer) RETURNS boolean LANGUAGE plpgsql IMMUTABLE AS
$$
DECLARE
  re text := '^';
  i integer := 1;
  n integer := length(p);
  c text;
  j integer;
BEGIN
  IF v IS NULL OR p IS NULL THEN
    RETURN NULL;
  END IF;
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF c = '*' OR c = '%' THEN
      re := re || '.*';
    ELSIF c = '?' OR c = '_' THEN
      re := re || '.';
    ELSIF c = '#' AND dialect = 1 THEN
      re := re || '[0-9]';
    ELSIF c = '[' THEN
      j := strpos(substr(p, i + 1), ']');
      IF j = 0 THEN
        RAISE EXCEPTION 'Invalid pattern string';
      END IF;
      IF j = 1 THEN
        i := i + 1;
      ELSE
        re := re || '[' || CASE WHEN substr(p, i + 1, 1) IN ('!', '^')
            THEN '^' || regexp_replace(substr(p, i + 2, j - 2), '([\\\]\[^])', '\\\1', 'g')
            ELSE regexp_replace(substr(p, i + 1, j - 1), '([\\\]\[^])', '\\\1', 'g') END || ']';
        i := i + j;
      END IF;
    ELSE
      re := re || regexp_replace(c, '([\\^$.|?*+()\[\]{}])', '\\\1', 'g');
    END IF;
    i := i + 1;
  END LOOP;
  RETURN v ~* (re || '$');
END
$$;
)SQL";

}  // namespace

// Builds the whole script as one string and runs nothing itself. Pass true only for a server of
// version 14 or later, as older ones reject the RETURN form as a syntax error. Each statement
// creates only what is absent or replaces what is there, so the script can be run again over its
// own result. The PL/pgSQL bodies contain semicolons inside their dollar quotes, so the string
// must not be cut into statements at every semicolon.
QString postgresSupportSql(bool standardBodies)
{
    // The functions below take text, not citext, and a citext argument converts to text
    // implicitly. The case-insensitive matching of citext is lost on the way, so the bodies that
    // search bring their own: lower() in qel_instr, the 'gi' flags in qel_replace and the ~*
    // operator in qel_like.
    QString out = QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext;\n");
    // Table order is creation order, and moving an entry above one it calls makes its CREATE fail
    // on a new database. The longest chain runs from qel_intdiv through qel_clng for double
    // precision and for numeric to qel_round: qel_intdiv(7.5, 2) rounds 7.5 to 8 and returns 8 / 2
    // = 4.
    for (const ExpressionFunction& f : kExpressionFunctions) {
        // The spaces inside the literals separate the clauses, as the table strings have none at
        // their ends. QLatin1String takes each byte as one character, so the table has to stay
        // plain ASCII. PARALLEL SAFE is given to every entry of the table, so a new body must not
        // write data or change session state; without the clause PostgreSQL assumes UNSAFE and
        // plans no parallel query around the call.
        out += QLatin1String("CREATE OR REPLACE FUNCTION ") + QLatin1String(f.head) + QLatin1String(" LANGUAGE sql ")
               + QLatin1String(f.volatility) + QLatin1String(" PARALLEL SAFE");
        // For qel_cstr(integer) the first form ends in RETURN x::text; and the second in AS $$
        // SELECT x::text $$;. With the first form PostgreSQL also records which functions a body
        // uses, so dropping qel_round later needs CASCADE, while replacing it in place leaves its
        // callers valid.
        out += standardBodies ? QLatin1String("\nRETURN ") + QLatin1String(f.body) + QLatin1String(";\n")
                              : QLatin1String(" AS\n$$ SELECT ") + QLatin1String(f.body) + QLatin1String(" $$;\n");
    }
    // The same text serves both kinds of server, as PL/pgSQL bodies are always quoted strings. It
    // goes last because qel_totimestamp and qel_tobool wrap qel_cdate and qel_cbool, although
    // PL/pgSQL looks such names up only when it runs. The converters return Null on failure, but
    // qel_like lets its error out when a [ has no closing ]. It turns a[!b]* into ^a[^b].*$ and
    // skips an empty []. In qel_todate, 31/12/49 with style 3 becomes 2049-12-31, and year 50
    // would become 1950.
    return out + QLatin1String(kProceduralFunctions);
}

}  // namespace qel::sql
