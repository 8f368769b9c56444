/*
 * Gathers what is known about a problem and hands it, member by member, to a reporter object
 * created by its program id. ShowProblemReport, ReportLastError and OfferLastRunCrashReport all
 * end in showReport, which calls the text builders and sets their results on the reporter before
 * it calls Show. The builders read the shared debug state and the action log, or ask the callbacks
 * held in sources(), with a fallback where a callback is empty. Gathering runs in separate steps,
 * so a failing one costs its own member and not the report.
 */
#include "client/runtime/problemreport.h"

#include "client/runtime/crashhandler.h"
#include "client/runtime/runtimetexts.h"
#include "components/dataserver/core/database_kind.h"
#include "components/problem/bugreport.h"
#include "platform/object.h"
#include "shared/actionlog.h"
#include "shared/collections.h"
#include "shared/msgbox.h"
#include "shared/regional.h"
#include "shared/qelbug.h"
#include "shared/settings.h"
#include "shared/textutil.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QWidget>

namespace qel {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

// The name of a call-stack or history entry: the owner's description (which
// ends with a blank), or the module name and a blank.
template <class Entry>
QString entryName(const Entry& e)
{
    // The description brings its own trailing blank, so nothing is added here. With neither
    // description nor module the result is empty, and the procedure name follows directly.
    if (!e.ObjectName.isEmpty())
        return e.ObjectName;
    const QString module = e.ModuleName();
    return module.isEmpty() ? QString() : module + QLatin1Char(' ');
}

// " (comment)"; a numeric comment of a "_PostEvent" procedure is the name
// of the posted document message.
QString commentPart(const QString& procName, const QString& comment)
{
    if (comment.isEmpty())
        return QString();
    QString shown = comment;
    // A comment that is not a number stays as written even for such a procedure, and so does a
    // number while no messageName source is set.
    if (procName.contains(QLatin1String("_PostEvent"), Qt::CaseInsensitive) && Variant(comment).isNumeric()) {
        const auto& name = ProblemReport::sources().messageName;
        if (name)
            shown = name(comment);
    }
    return QStringLiteral(" (") + shown + QLatin1Char(')');
}

// The error text "0" stands for no error and adds nothing; "13" becomes ":13" at the end of the
// line.
QString errorPart(const QString& errors)
{
    return errors == QLatin1String("0") ? QString() : QLatin1Char(':') + errors;
}

// The labels of the report text and the texts that translate them.
struct ReportLabelText {
    QELBugReport::Label label;
    RuntimeTextId text;
};
using RL = QELBugReport::Label;
using RT = RuntimeTextId;
constexpr ReportLabelText kReportLabels[] = {
    {RL::Title, RT::ReportCaption},          {RL::Created, RT::ReportCreated},
    {RL::Kind, RT::ReportKind},              {RL::KindError, RT::ReportKindError},
    {RL::KindUser, RT::ReportKindUser},      {RL::KindCritical, RT::ReportKindCritical},
    {RL::User, RT::ReportUser},              {RL::Version, RT::ReportVersion},
    {RL::ProcessId, RT::ReportProcessId},    {RL::Database, RT::ReportDatabase},
    {RL::Error, RT::ReportError},            {RL::Source, RT::ReportSource},
    {RL::ErrorText, RT::ReportErrorText},    {RL::Description, RT::ReportDescription},
    {RL::Actions, RT::ReportActions},        {RL::CallStack, RT::ReportCallStack},
    {RL::OpenWindows, RT::ReportOpenWindows}, {RL::System, RT::ReportSystem},
    {RL::CrashRecord, RT::ReportCrashRecord}, {RL::ErrorLog, RT::ReportErrorLog},
};
// A label added to the enumeration without a row here stops the build. Only the number of rows is
// compared, so a label entered twice in place of another would pass.
static_assert(std::size(kReportLabels) == QELBugReport::LabelCount);

// Turns a requested count of 0 or less into the default, so callers pass 0 to get the usual
// length.
int countOr(int n, int fallback)
{
    return n > 0 ? n : fallback;
}

}  // namespace

OpenFormsProvider::~OpenFormsProvider() = default;

// The one shared set of callbacks, created on first use and returned by reference so that other
// layers can fill it in. Callers must expect each member to be empty.
ReportSources& ProblemReport::sources()
{
    static ReportSources s;
    return s;
}

// ---------------------------------------------------------------- the four texts

QString ProblemReport::ActionsText(int n)
{
    const QStringList lines = ActionLog::lines();
    const qsizetype count = countOr(n, DefaultActions);
    QString out;
    // The subtraction is signed and may go below zero: 10 lines with a count of 40 give -30, which
    // becomes 0 and shows them all. With 100 lines the loop starts at 60.
    for (qsizetype i = qMax<qsizetype>(0, lines.size() - count); i < lines.size(); ++i)
        out += ActionLog::readable(lines[i]) + kLineBreak;
    return out;
}

QString ProblemReport::CallStackText(int n)
{
    const BugState& st = QELBug::state();
    // The stack keeps its true depth; reports show the first 200 entries.
    const int last = qMin(qMin(st.StackDepth, BugState::StackSize), int(st.CallStack.size()) - 1);
    // Entries count from 1. With last at 50 and the default of 20 the loop runs from 31 to 50;
    // with last at 5 it starts at 1. An empty stack leaves last below first, and the text stays
    // empty.
    const int first = qMax(1, last - countOr(n, DefaultCalls) + 1);
    QString out;
    for (int i = first; i <= last; ++i) {
        const CallStackEntry& e = st.CallStack[std::size_t(i)];
        QString line = e.EntryTime() + QLatin1Char(' ');
        const QString proc = e.ProcName();
        // Kind 2 is written without owner or procedure name. Kind 1 gets "L_Enter", and any other
        // value falls to "_Enter".
        if (e.EntryKind == 2)
            line += QStringLiteral("Start DoEvents");
        else
            line += (e.EntryKind == 1 ? QStringLiteral("L_Enter ") : QStringLiteral("_Enter ")) + entryName(e) + proc;
        line += commentPart(proc, e.Comment);
        line += errorPart(e.ErrorText());
        out += line + kLineBreak;
    }
    return out;
}

QString ProblemReport::HistoryText(int n)
{
    const BugState& st = QELBug::state();
    // Oldest first: after a wrap the ring runs from the entry after the
    // current one round to the current one.
    std::vector<int> order;
    if (st.HistoryWrapped)
        for (int i = st.HistoryIndex + 1; i <= BugState::HistorySize; ++i)
            order.push_back(i);
    for (int i = 1; i <= st.HistoryIndex; ++i)
        order.push_back(i);
    // The sizes are unsigned, so they are compared before subtracting; a short history would
    // otherwise wrap to a huge start. With 30 entries and a count of 25 the oldest 5 are left out.
    const std::size_t count = std::size_t(countOr(n, DefaultHistory));
    const std::size_t from = order.size() > count ? order.size() - count : 0;
    // The top stack entry refers to its own history entry by index. With an empty stack there is
    // no top, innermost stays 0 and no line gets the "<<" mark.
    const CallStackEntry* top = st.top();
    const int innermost = top ? top->HistoryRef : 0;

    QString out;
    for (std::size_t k = from; k < order.size(); ++k) {
        const int index = order[k];
        const HistoryEntry& h = st.History[std::size_t(index)];
        QString line = h.EntryTime() + QLatin1Char(' ');
        // One plus sign for each level below the outermost: depth 1 has none, depth 3 has "++".
        if (h.Depth > 1)
            line += QString(h.Depth - 1, QLatin1Char('+'));
        const QString proc = h.ProcName();
        if (h.isDoEvents)
            line += entryName(h) + QStringLiteral("StartDoEvents");
        else
            line += entryName(h) + proc;
        line += commentPart(proc, h.Comment);
        line += errorPart(h.Errors());
        if (innermost > 0 && index == innermost)
            line += QStringLiteral("<<");
        out += line + kLineBreak;
    }
    return out;
}

QString ProblemReport::OpenFormsText()
{
    // Lists the windows as a tree. Each key is the owner's key followed by the window's own three
    // digits, so in text order a window comes after its owner and before the next window without
    // owner.
    const auto& provider = sources().openForms;
    if (!provider)
        return QString();
    std::vector<OpenFormInfo> forms;
    // The provider belongs to another layer; whatever it throws ends here as an empty text.
    try {
        forms = provider->openForms();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
    // The limit keeps the index within three digits (0 to 200), on which both the text order and
    // the depth taken from the key length rely.
    const int count = qMin(int(forms.size()), MaxOpenForms);
    std::vector<QString> keys(static_cast<std::size_t>(count));
    SCollection sorted;
    for (int i = 0; i < count; ++i) {
        const OpenFormInfo& f = forms[std::size_t(i)];
        // Padded with zeros so that text order equals number order: "002" comes before "010",
        // where "2" would come after "10". As the index ends the key, no two windows share one.
        const QString own = QString::number(i).rightJustified(3, QLatin1Char('0'));
        QString key = own;
        if (f.owner) {
            // Only earlier windows are searched, because their keys are already complete. If
            // window 3 belongs to window 0 and window 5 to window 3, the keys are "000", "000003"
            // and "000003005".
            for (int j = 0; j < i; ++j) {
                if (forms[std::size_t(j)].id == f.owner) {
                    key = keys[std::size_t(j)] + own;
                    break;
                }
            }
            // An owner that is not listed before the window: the window is
            // listed as one without owner rather than lost.
        }
        keys[std::size_t(i)] = key;

        // Three characters of key stand for one level, so "000003005" gives 9 / 3 - 1 = 2 and the
        // line starts with "++".
        QString line = QString(int(key.size() / 3 - 1), QLatin1Char('+')) + f.typeName + QStringLiteral(" \"")
            + f.caption.trimmed() + QLatin1Char('"');
        if (f.active)
            line += QStringLiteral(" [active]");
        if (!f.visible)
            line += QStringLiteral(" [hidden]");
        if (f.isDocument) {
            if (!f.filter.isEmpty())
                line += QStringLiteral(", Filter: ") + f.filter;
            if (!f.order.isEmpty())
                line += QStringLiteral(", Order: ") + f.order;
        }
        sorted.Add(Variant(line), key);
    }
    QString out;
    // The collection is read from 1 to Count, unlike the vectors above, which start at 0.
    for (int i = 1; i <= sorted.Count(); ++i)
        out += sorted.Item(Variant(i)).toText() + kLineBreak;
    return out;
}

QString ProblemReport::VersionText()
{
    if (sources().versionText)
        return sources().versionText();
    return text::VersionText();
}

// Every value other than SQLite gets the PostgreSQL name, so a further kind needs a branch of its
// own.
QString ProblemReport::DatabaseKindName(int dbKind)
{
    return dbKind == ds::dbkind::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
}

// ---------------------------------------------------------------- secrets

void ProblemReport::rememberSecret(const QString& secret)
{
    // The namespace must be written out: the plain name would find this member first and call
    // itself without end. The same holds for forgetSecrets.
    qel::rememberSecret(secret);
}

void ProblemReport::forgetSecrets()
{
    qel::forgetSecrets();
}

QString ProblemReport::maskSecrets(const QString& text)
{
    return hideSecrets(text);
}

// ---------------------------------------------------------------- the report

bool ProblemReport::ShowProblemReport(int32_t type, int32_t number, const QString& source, const QString& text)
{
    // The empty last argument tells showReport that there is no crash record.
    return showReport(type, number, source, text, QString());
}

void ProblemReport::ReportLastError()
{
    ShowProblemReport(ErrorReport, ErrorDialog::LastErrorNumber(), ErrorDialog::LastErrorSource(),
                      ErrorDialog::LastErrorText());
}

// The common end of all reports. Waiting starts before the data is gathered, and each way out
// after that point has to call endWait.
bool ProblemReport::showReport(int32_t type, int32_t number, const QString& source, const QString& text,
                               const QString& crashLog)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.ShowProblemReport"));
    p.setErrorAction(action::GoOn);   // every failing step is skipped
    return p.run(false, [&] {
        // Tested before anything is shown or created, so silent mode leaves no wait message
        // behind.
        if (UIGlobal::silentMode())
            return false;
        QWidget* main = UIGlobal::mainWindow();
        if (main && main->isVisible() && sources().waitMessage)
            p.step([&] { sources().waitMessage(UIStrings::GetUIString(710)); });
        auto endWait = [&] {
            if (main && UIGlobal::hooks().endWaitMessage)
                p.step([&] { UIGlobal::hooks().endWaitMessage(); });
        };

        ObjectPtr report;
        p.step([&] { report = createObject(QString::fromLatin1(ReporterProgId)); });
        // Without a reporter there is nothing to fill; the wait message is taken back before
        // leaving.
        if (!report) {
            endWait();
            return false;
        }
        // The value comes as a function and is worked out inside the step, so an error while
        // gathering it is caught like an error while setting it. put passes the value on unmasked.
        auto put = [&](const QString& member, auto value) {
            p.step([&] { report->set(member, Variant(value())); });
        };
        // Like put, but masked by maskSecrets. Use it for text that can carry what a user or a
        // program typed, such as error texts, actions and window captions.
        auto putText = [&](const QString& member, auto value) {
            p.step([&] { report->set(member, Variant(maskSecrets(value()))); });
        };

        // Other report types leave these three members unset here; a crash report sets them
        // further down.
        if (type == ErrorReport) {
            put(QStringLiteral("ErrNum"), [&] { return int(number); });
            putText(QStringLiteral("ErrSource"), [&] { return source; });
            putText(QStringLiteral("ErrText"), [&] { return text; });
        }
        putText(QStringLiteral("User"),
                [] { return sources().userName ? sources().userName() : QELSettings::instance().User(); });
        put(QStringLiteral("Version"), [] { return VersionText(); });
        // Problem-report mode raises any type to critical. The test above uses the type as passed,
        // so an error report keeps its error members even then.
        put(QStringLiteral("pType"), [&] { return int(ErrorDialog::ProblemReportMode() ? CriticalReport : type); });
        putText(QStringLiteral("Actions"), [] { return ActionsText(0); });
        // Calls and history share one member. The call text already ends with a line break, so the
        // extra one makes an empty line before the history caption.
        putText(QStringLiteral("CallStack"), []() -> QString {
            return CallStackText(0) + kLineBreak + RuntimeText(RuntimeTextId::ReportHistory) + QLatin1Char(':')
                + kLineBreak + HistoryText(0);
        });
        putText(QStringLiteral("OpenForms"), [] { return OpenFormsText(); });
        put(QStringLiteral("HWInfo"), [] { return QELErrorHandler::HWInfo(); });
        const qint64 pid = QCoreApplication::applicationPid();
        if (pid != 0)
            put(QStringLiteral("hApp"), [&] { return int(pid); });

        if (sources().firstDatabase) {
            std::optional<ReportDatabase> db;
            // If the callback fails, db stays empty and the whole database part is left out.
            p.step([&] { db = sources().firstDatabase(); });
            if (db) {
                putText(QStringLiteral("Database"), [&] { return db->target.displayName; });
                put(QStringLiteral("DBType"), [&] { return DatabaseKindName(db->target.dbKind); });
                const QString logPath = ErrorDialog::errorLogPath(db->target);
                // The reporter gets the path only when the log file exists at this moment.
                if (!logPath.isEmpty() && QFileInfo::exists(logPath))
                    put(QStringLiteral("LogFilePath"), [&] { return logPath; });
            }
        }

        // Beyond the members every reporter takes: the crash record of the
        // previous run and the texts of our reporter's window.
        if (!crashLog.isEmpty()) {
            // Depends on the crash text and not on the type, since OfferLastRunCrashReport passes
            // CriticalReport and the error block above was skipped for it.
            put(QStringLiteral("ErrNum"), [&] { return int(number); });
            putText(QStringLiteral("ErrSource"), [&] { return source; });
            putText(QStringLiteral("ErrText"), [&] { return text; });
            putText(QStringLiteral("CrashLog"), [&] { return crashLog; });
        }
        // Its dates as every window and the action log write them.
        put(QStringLiteral("DateFormat"), [] { return regional::dateTimePattern(); });
        put(QStringLiteral("Caption"), [] { return RuntimeText(RuntimeTextId::ReportCaption); });
        put(QStringLiteral("IntroText"), [] { return RuntimeText(RuntimeTextId::ReportIntro); });
        put(QStringLiteral("DescriptionLabel"), [] { return RuntimeText(RuntimeTextId::ReportDescriptionLabel); });
        put(QStringLiteral("SaveCaption"), [] { return RuntimeText(RuntimeTextId::ReportSave); });
        put(QStringLiteral("CloseCaption"), [] { return RuntimeText(RuntimeTextId::ReportClose); });
        put(QStringLiteral("SavedText"), [] { return RuntimeText(RuntimeTextId::ReportSaved); });
        put(QStringLiteral("SaveFailedText"), [] { return RuntimeText(RuntimeTextId::ReportSaveFailed); });
        // "Label" is a property with an argument: the label's name selects which text is set. Each
        // row has its own step, so one failure leaves the other labels translated.
        for (const ReportLabelText& l : kReportLabels)
            p.step([&] {
                Args which{Variant(QELBugReport::labelName(l.label))};
                report->set(QStringLiteral("Label"), which, Variant(RuntimeText(l.text)));
            });

        // Comes last because the reporter must hold its members and texts before its window
        // appears. endWait follows separately and so also runs when Show fails.
        p.step([&] { report->call(QStringLiteral("Show"), {}); });
        endWait();
        return true;
    });
}

bool ProblemReport::OfferLastRunCrashReport(const QString& crashFolder)
{
    Proc p(Proc::Module, QStringLiteral("UIGlobal.OfferLastRunCrashReport"));
    p.setErrorAction(action::GoOn);
    return p.run(false, [&] {
        // Taking the record removes its marker: the user is told only once.
        const std::optional<CrashRecord> crash = QELErrorHandler::TakeLastRunCrash(crashFolder);
        if (!crash || UIGlobal::silentMode())
            return false;
        // The name put into the question: a record without description and with signal 11 is
        // called "signal 11".
        const QString what = crash->description.isEmpty()
            ? QStringLiteral("signal ") + QString::number(crash->signal)
            : crash->description;
        const int32_t answerGiven = QELMsgBox(RuntimeText(RuntimeTextId::LastRunCrashed, {what}), msgstyle::YesNo | msgstyle::Exclamation);
        // Any answer but Yes, including a closed box, ends without a report.
        if (answerGiven != answer::Yes)
            return false;
        return showReport(CriticalReport, err::FatalCrash, crash->source, crash->description, crash->text);
    });
}

}  // namespace qel
