#include "client/output/formimport.h"

#include "client/data/dataglobals.h"
#include "client/shell/forms/formsave.h"
#include "components/basic/engine.h"
#include "components/dataserver/cache/record_cache.h"
#include "platform/error.h"
#include "platform/object.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringDecoder>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace qel::output::formimport {

namespace {

constexpr int32_t kRefused = int32_t(0x80040590);   // a refusal of the staging object

// Columns the writer writes that forms do not have: their values are
// dropped (and named when not empty).
const QStringList kWriterOnlyColumns = {QStringLiteral("ProgName"), QStringLiteral("Expr"),
                                        QStringLiteral("ObjectID"), QStringLiteral("MasterID"),
                                        QStringLiteral("UserScript"), QStringLiteral("IDFirst")};

// Decides whether a dropped value is worth naming: 0 and "" are not, a single blank is. The
// default of 1 makes a number that cannot be converted count as a value.
bool isEmptyValue(const Variant& v)
{
    if (v.isEmpty() || v.isNull())
        return true;
    if (v.isString())
        return v.toText().isEmpty();
    return v.isNumericKind() && v.toDoubleOr(1) == 0;
}

// FormsOB of a running file.
class FormsStage : public Object {
public:
    FormsStage(ds::CachePtr forms, StagedForm& staged) : m_forms(std::move(forms)), m_staged(staged)
    {
        // The table's own spelling of the column names, which tableColumn() gives back for any
        // spelling the script uses.
        for (const auto& f : m_forms->fieldDefs())
            m_columns << f.name;
    }

    // The first refusal's text; stageFormFile() shows it in preference to the engine's error.
    QString refusal;

    Variant call(const QString& name, Args& args) override
    {
        if (is(name, "Find"))
            return Variant(find(args.empty() ? QString() : args[0].toText()));
        if (is(name, "AddNew")) {
            // Only the position changes: the row found before is forgotten, and staging begins
            // with the first column written.
            m_current = -1;
            m_new = true;
            return Variant();
        }
        if (is(name, "Update")) {
            if (!m_started)
                refuse(UIStrings::GetUIString(textid::NoRow));
            if (m_updated)
                refuse(UIStrings::GetUIString(textid::TwoRows));
            // Nothing is stored here. The staged row is closed, and a further column or a second
            // Update is refused.
            m_updated = true;
            return Variant();
        }
        if (is(name, "Field"))
            return get(name, args);
        return Object::call(name, args);
    }
    Variant get(const QString& name, Args& args) override
    {
        // The two methods share the work without circling: call() sends Field here, and everything
        // else goes from here to call().
        if (!is(name, "Field"))
            return call(name, args);
        const QString column = args.empty() ? QString() : args[0].toText();
        const QString known = tableColumn(column);
        // A column already written reads back as its staged value while the position is still on
        // the row being written; otherwise the stored row answers.
        if (m_started && sameRow()) {
            const auto it = m_staged.values.find(known);
            if (it != m_staged.values.end())
                return it->second;
        }
        // Reading without a found row, or reading an unknown column, gives Null, whereas writing
        // an unknown column is refused.
        if (m_current < 0 || known.isEmpty())
            return Variant::null();
        m_forms->setBookmark(m_marks.at(std::size_t(m_current)));
        return m_forms->Field(known);
    }
    void set(const QString& name, Args& args, const Variant& value) override
    {
        if (!is(name, "Field"))
            return Object::set(name, args, value);
        const QString column = args.empty() ? QString() : args[0].toText();
        // The first column written fixes the target for the whole file. If Find last hit mark 3,
        // m_row is 3 and targetId is that row's ID; for a new form targetId stays unset, which is
        // how writeStagedForm() tells the two apart.
        if (!m_started) {
            m_started = true;
            m_row = m_current;
            m_rowIsNew = m_new || m_current < 0;
            if (!m_rowIsNew) {
                m_forms->setBookmark(m_marks.at(std::size_t(m_current)));
                m_staged.targetId = m_forms->Field(QStringLiteral("ID")).toLongOr(0);
            }
        } else if (!sameRow() || m_updated) {
            refuse(UIStrings::GetUIString(textid::TwoRows));
        }
        const QString known = tableColumn(column);
        // ID is a table column too, but a file may not set it: it fits neither this branch nor the
        // next and ends in the refusal.
        if (!known.isEmpty() && known.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0) {
            // Keyed by the table's spelling, so "script" and "SCRIPT" share one entry and the
            // later value replaces the earlier.
            m_staged.values[known] = value;
            return;
        }
        if (kWriterOnlyColumns.contains(column, Qt::CaseInsensitive)) {
            if (!isEmptyValue(value) && !m_staged.dropped.contains(column, Qt::CaseInsensitive))
                m_staged.dropped << column;
            return;
        }
        refuse(UIStrings::GetUIString(textid::ForeignColumn, {Variant(column)}));
    }

    // Must run before the script does, since Find searches only these marks. A position in m_marks
    // is the row number that m_current and m_row hold.
    void load()
    {
        if (m_forms->RecordCount() == 0)
            return;
        for (m_forms->MoveFirst(); !m_forms->isEOF(); m_forms->MoveNext())
            m_marks.push_back(m_forms->Bookmark());
    }

private:
    static bool is(const QString& name, const char* member)
    {
        return name.compare(QLatin1String(member), Qt::CaseInsensitive) == 0;
    }
    // For a new form the position must still be the one AddNew left; a Find that hits a row clears
    // m_new and so moves away from it.
    bool sameRow() const { return m_rowIsNew ? (m_new && m_current < 0) : m_current == m_row; }
    QString tableColumn(const QString& column) const
    {
        for (const QString& c : m_columns)
            if (c.compare(column, Qt::CaseInsensitive) == 0)
                return c;
        return QString();
    }
    // Notes the reason before raising the error into the script; a later refusal does not replace
    // the first.
    [[noreturn]] void refuse(const QString& why)
    {
        if (refusal.isEmpty())
            refusal = why;
        raise(kRefused, QStringLiteral("FormsOB"), why);
    }
    // "ID = 12", "QELIndex = 'a''b'", " DXCode = 'x'": one column the file may
    // look forms up by and one value; anything else is refused.
    bool find(const QString& criterion)
    {
        static const QRegularExpression re(
            QStringLiteral("^\\s*(ID|QELIndex|DXCode)\\s*=\\s*(?:'((?:[^']|'')*)'|(-?\\d+))\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(criterion);
        if (!m.hasMatch())
            refuse(UIStrings::GetUIString(textid::BadCriterion, {Variant(criterion)}));
        const QString column = tableColumn(m.captured(1));
        // Group 3 is a bare number, group 2 the quoted text: from 'a''b' it captures a''b, and the
        // value becomes a'b. A quoted empty text gives an empty value.
        const QString value =
            m.capturedLength(3) > 0 ? m.captured(3) : m.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
        // An empty value names no form (older files look up an empty DXCode).
        for (std::size_t i = 0; !value.trimmed().isEmpty() && i < m_marks.size(); ++i) {
            // The table's cursor is shared with the field reads, so those set their own bookmark
            // again instead of relying on where this loop stops.
            m_forms->setBookmark(m_marks[i]);
            // Numbers and texts alike are compared as text, without regard to case, and the first
            // match wins.
            if (m_forms->Field(column).toText().compare(value, Qt::CaseInsensitive) == 0) {
                m_current = int(i);
                m_new = false;
                return true;
            }
        }
        // The file's own identity look-ups begin with a blank (" QELIndex = "),
        // its references to other forms do not: only those are named.
        if (column.compare(QLatin1String("QELIndex"), Qt::CaseInsensitive) == 0 && !criterion.startsWith(u' ') &&
            !m_staged.unknownIndexes.contains(value))
            m_staged.unknownIndexes << value;
        // m_current and m_new are left alone, so a look-up that finds nothing does not change the
        // row the next write goes to.
        return false;
    }

    ds::CachePtr m_forms;
    // Belongs to the caller and is filled while the script runs; it must live as long as the
    // script can reach this object.
    StagedForm& m_staged;
    QStringList m_columns;
    std::vector<Variant> m_marks;
    int m_current = -1;       // the row Find found last; -1 none
    bool m_new = false;       // AddNew was called since
    bool m_started = false;   // a column was written
    int m_row = -1;           // the row written (when not new)
    bool m_rowIsNew = false;
    bool m_updated = false;
};

// The values a script can read as ImportParam; a name other than these two goes to the base class.
class ImportParameters : public Object {
public:
    explicit ImportParameters(const Run& run) : m_run(run) {}
    Variant get(const QString& name, Args& args) override
    {
        if (name.compare(QLatin1String("sCaption"), Qt::CaseInsensitive) == 0)
            return Variant(m_run.caption);
        if (name.compare(QLatin1String("sExpr"), Qt::CaseInsensitive) == 0)
            return Variant(m_run.objectType);
        return Object::get(name, args);
    }

private:
    const Run& m_run;
};

// Interrupts the engine when the budget is spent, unless it is stopped first.
class Watchdog {
public:
    Watchdog(basic::Engine& engine, std::chrono::milliseconds budget)
        : m_thread([this, &engine, budget] {
              std::unique_lock<std::mutex> lock(m_mutex);
              // wait_for() returns the predicate's value: true means stop() came in time, false
              // that the budget ran out. The predicate also covers a stop() made before the
              // waiting began and wake-ups without cause.
              if (!m_done.wait_for(lock, budget, [this] { return m_stop; })) {
                  m_fired = true;
                  engine.interrupt();
              }
          })
    {
    }
    ~Watchdog() { stop(); }
    void stop()
    {
        {
            // The lock must be released before the join below: the thread needs it to return from
            // its wait, and holding it would block both for good.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_done.notify_all();
        // After the first join the thread is no longer joinable, so the destructor may call stop()
        // again. That call also ends the thread when the script's run leaves by an exception.
        if (m_thread.joinable())
            m_thread.join();
    }
    // Meant to be read after stop(): m_fired is a plain bool, and the join is what makes the
    // thread's write visible here.
    bool fired() const { return m_fired; }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_stop = false;
    bool m_fired = false;
    // Declared last on purpose: members are initialised in this order, and the thread uses the
    // mutex, the condition and the flags as soon as it starts.
    std::thread m_thread;
};

// Asks the run's cancel question while the file runs, and stops the engine
// when it answers yes; everything else a host offers keeps its harmless default.
class CancelPoll : public basic::Host {
public:
    CancelPoll(basic::Engine& engine, const std::function<bool()>& cancelled) : m_engine(engine), m_ask(cancelled) {}
    void doEvents() override
    {
        // After one yes the question is not put again.
        if (!m_cancelled && m_ask && m_ask()) {
            m_cancelled = true;
            m_engine.interrupt();
        }
    }
    bool cancelled() const { return m_cancelled; }

private:
    basic::Engine& m_engine;
    const std::function<bool()>& m_ask;
    bool m_cancelled = false;
};

// Loop turns between two cancel questions: often enough for a prompt
// Cancel, seldom enough to cost nothing.
constexpr int kCancelPollTurns = 2000;

}  // namespace

QString decodeFormFile(const QByteArray& bytes, Encoding encoding)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts only when its result becomes a QString, so hasError() below is meaningful
    // because of this assignment; with auto the test would come before the conversion. UTF-8 goes
    // first because accented text in a single-byte code page is rarely valid UTF-8, while plain
    // ASCII reads the same either way.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xfeff)))
            text.remove(0, 1);
        return text;
    }
    QStringDecoder local(encoding == Encoding::Windows1252 ? "windows-1252" : "windows-1257");
    // Not valid where Qt has no converter for the code page; Latin-1 then still reads the ASCII
    // part correctly.
    if (local.isValid())
        return local.decode(bytes);
    return QString::fromLatin1(bytes);
}

// The message pointer must not be null: it is written on each failure and left alone on success.
std::optional<QString> readFormFile(const QString& path, Encoding encoding, QString* message)
{
    QFile file(path);
    const QString shown = QLatin1Char('"') + path + QLatin1Char('"');
    // A missing file has size 0 here and is reported by the open below.
    if (QFileInfo(path).size() > kMaxFileBytes) {
        *message = UIStrings::GetUIString(textid::TooLarge, {Variant(shown)});
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *message = UIStrings::GetUIString(textid::Unreadable, {Variant(shown)});
        return std::nullopt;
    }
    // Read one byte more than allowed: a file that grew meanwhile is refused too.
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {
        *message = UIStrings::GetUIString(textid::TooLarge, {Variant(shown)});
        return std::nullopt;
    }
    return decodeFormFile(bytes, encoding);
}

std::optional<StagedForm> stageFormFile(QELDataGlobals& session, const QString& text, const Run& run,
                                        QString* message)
{
    const ds::CachePtr forms = session.GetIQELObject(QStringLiteral("QELForms"), QStringLiteral("ID"), QString());
    if (!forms) {
        *message = UIStrings::GetUIString(textid::NoRow);
        return std::nullopt;
    }
    StagedForm staged;
    auto stage = std::make_shared<FormsStage>(forms, staged);
    stage->load();
    std::shared_ptr<basic::Engine> engine = basic::Engine::create();
    engine->setOwnClassesOnly(true);
    engine->addExtension(QStringLiteral("-FormsOB."), stage);
    engine->addExtension(QStringLiteral("-ImportParam."), std::make_shared<ImportParameters>(run));
    // The file is expected to define ExportForm, and the Main added here calls it. The leading
    // line break keeps "Sub Main" off the file's last line when that has no break of its own.
    engine->setCode(text + QStringLiteral("\r\nSub Main\r\nExportForm\r\nEnd Sub\r\n"));
    CancelPoll poll(*engine, run.cancelled);
    if (run.cancelled) {
        engine->setHost(&poll);
        engine->setPollInterval(kCancelPollTurns);
    }
    bool ran = false;
    bool timedOut = false;
    {
        // Created right before the run, so the budget covers the script and not the loading of the
        // forms. It is stopped before fired() is asked.
        Watchdog watchdog(*engine, run.budget);
        ran = engine->run();
        watchdog.stop();
        timedOut = watchdog.fired();
    }
    const basic::ScriptError error = engine->lastError();
    engine->close();
    // The poll is a local object, so the engine must not keep a pointer to it.
    engine->setHost(nullptr);
    if (!ran) {
        // A refusal, a cancel and a timeout all come back as a failed run; they are tested before
        // the plain script error because they name the real cause.
        if (!stage->refusal.isEmpty())
            *message = stage->refusal;
        else if (poll.cancelled())
            *message = UIStrings::GetUIString(textid::Cancelled);
        else if (timedOut)
            *message = UIStrings::GetUIString(textid::TooLong);
        else
            *message = error.text + QStringLiteral("\r\n") +
                       UIStrings::GetUIString(textid::ScriptError, {Variant(error.line)});
        return std::nullopt;
    }
    // A script that ran through without writing a column brings no form.
    if (staged.values.empty()) {
        *message = UIStrings::GetUIString(textid::NoRow);
        return std::nullopt;
    }
    // The array form ends every text with one line break too many (its
    // array has an element more than the text has lines): taken off.
    static const QRegularExpression arrayForm(QStringLiteral("^For aCntr = 0 To UBound\\("),
                                              QRegularExpression::MultilineOption);
    if (arrayForm.match(text).hasMatch()) {
        for (const char* memo : {"Script", "Comments", "Layout"}) {
            const auto it = staged.values.find(QString::fromLatin1(memo));
            if (it != staged.values.end() && it->second.toText().endsWith(QLatin1String("\r\n")))
                it->second = Variant(it->second.toText().chopped(2));
        }
    }
    // Must follow the step above: a memo of a single line break becomes empty there and is turned
    // into Null here.
    for (auto& [column, value] : staged.values)
        if (isMemoColumn(column) && !value.isNull() && value.toText().isEmpty())
            value = Variant::null();
    // UserScript is among the values only if the table has such a column; otherwise the staging
    // has dropped it. A script of nothing but white space does not count.
    for (const char* script : {"Script", "UserScript"}) {
        const auto it = staged.values.find(QString::fromLatin1(script));
        if (it != staged.values.end() && !it->second.toText().trimmed().isEmpty())
            staged.hasScript = true;
    }
    return staged;
}

bool isMemoColumn(const QString& column)
{
    for (const char* memo : {"Script", "Comments", "Layout"})
        if (column.compare(QLatin1String(memo), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<int32_t> writeStagedForm(QELDataGlobals& session, const StagedForm& staged, const formsave::Host& host)
{
    constexpr int32_t kVerifyChange = 2;
    constexpr int32_t kVerifyShowRefusal = 0x1000;
    const auto index = staged.values.find(QStringLiteral("QELIndex"));
    const QString newIndex = index == staged.values.end() ? QString() : index->second.toText();
    // Asked for the index the file brings, or for an empty one when it brings none, before any row
    // is read.
    if (!formsave::mayWriteForm(session, newIndex, host))
        return std::nullopt;
    ds::CachePtr row;
    if (staged.targetId) {
        row = session.GetIQELObject(QStringLiteral("QELForms"), QString(),
                                    QStringLiteral("ID=") + QString::number(*staged.targetId));
        // The form found while staging may be gone by now; then nothing is written, and no new
        // form is added in its place.
        if (!row || row->RecordCount() != 1)
            return std::nullopt;
        row->MoveFirst();
        // The row's present index is checked as well as the new one: a file that changes index A
        // to B needs the right to write both.
        if (!formsave::mayWriteForm(session, row->Field(QStringLiteral("QELIndex")).toText(), host) ||
            !session.Verify(kVerifyChange | kVerifyShowRefusal, row))
            return std::nullopt;
    } else {
        row = session.GetIQELObject(QStringLiteral("QELForms"), QString(), QStringLiteral("ID=0"));
        if (!row)
            return std::nullopt;
        row->AddNew();
    }
    // The columns succeed or fail together: an error in one of them or in Update() cancels the
    // pending row, so no half-filled form is stored.
    try {
        for (const auto& [column, value] : staged.values)
            row->setField(column, value);
        row->Update();
    } catch (const Error& e) {
        row->CancelUpdate();
        if (host.msgBox)
            host.msgBox(e.description(), msgstyle::Exclamation, QStringLiteral("QEL"));
        else
            QELMsgBox(e.description(), msgstyle::Exclamation, QStringLiteral("QEL"));
        return std::nullopt;
    }
    // Read after Update(), when a new row has been stored as well.
    return row->Field(QStringLiteral("ID")).toLongOr(0);
}

}  // namespace qel::output::formimport
