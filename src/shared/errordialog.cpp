/*
 * Turns the current error into a message, asks the user how to go on and appends the error with
 * the answer to a log. ShowErrorDialog reads Err::current(), settles dropped connections and
 * cancellations without a box, and sends the rest through formatBody, formatMessage, showBox
 * (unless the program runs silently) and WriteErrorLog. ShowUnexpectedError is a shorter path
 * without those special cases. Both share one DialogState with the replaceable functions for
 * clock, answers and log target; the last error and the retry record in it belong to
 * ShowErrorDialog. Until a log target provider is installed, WriteErrorLog writes nothing.
 */
#include "shared/errordialog.h"

#include "shared/failuretext.h"
#include "shared/msgbox.h"
#include "shared/qelbug.h"
#include "shared/settings.h"
#include "shared/uiglobal.h"
#include "shared/uistrings.h"

#include "platform/secrets.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace qel {

namespace {

// The question after an error: abort, retry or ignore, with the second
// button as the default.
constexpr int32_t kErrorChoice = msgstyle::AbortRetryIgnore | msgstyle::Exclamation | msgstyle::Default2;

// One record serves the whole process. An empty clock means the system time, an empty
// answerOverride the real message box, and an empty logTarget no error log.
struct DialogState {
    int32_t lastNumber = 0;
    QString lastSource;
    QString lastText;
    bool problemReportMode = false;
    int retryCount = 0;
    QDateTime lastRetry;   // invalid before the first retry
    std::function<std::optional<ErrorLogTarget>()> logTarget;
    std::function<QDateTime()> clock;
    std::function<int32_t(const QString&, int32_t, int32_t)> answerOverride;
};

// The local static is built on first use, so a setter called early in the program's start still
// finds it ready.
DialogState& dialogState()
{
    static DialogState s;
    return s;
}

QDateTime now()
{
    return dialogState().clock ? dialogState().clock() : QDateTime::currentDateTime();
}

// Keeps ErrorDialogDepth raised for exactly the time of one dialog call.
struct DepthGuard {
    DepthGuard() { ++QELBug::state().ErrorDialogDepth; }
    ~DepthGuard() { --QELBug::state().ErrorDialogDepth; }
};

// A user name that cannot be read must not stop the logging of the real error, so a failure gives
// an empty name for the header line.
QString currentUser()
{
    try {
        return QELSettings::instance().User();
    } catch (...) {
        qel::reportIgnoredError();
        return QString();
    }
}

int32_t showBox(const QString& prompt, int32_t style, const QString& title, int32_t context)
{
    // The replacement is called outside the try block, so an exception from it reaches the caller,
    // while one from the real box ends as answer 0.
    if (dialogState().answerOverride)
        return dialogState().answerOverride(prompt, style, context);
    try {
        return QELMsgBox(prompt, style, title, QString(), context);
    } catch (...) {
        // A shut-down requested while the box was open: the decision is taken
        // by the flags the tracker already holds.
        qel::reportIgnoredError();
        return 0;
    }
}

// "QEL 6.6 error": the title of the short boxes.
QString shortTitle()
{
    return QStringLiteral("QEL 6.%1").arg(UIGlobal::versionMinor()) + UIStrings::textOr(1004, QStringLiteral(" error"));
}

}  // namespace

QString ErrorDialog::formatBody(const QString& description)
{
    // CR LF, a lone CR and a lone LF each end a line; the box wraps long
    // lines itself, at word boundaries.
    static const QRegularExpression lineEnd(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList lines;
    for (QString line : description.split(lineEnd)) {
        // Only spaces are cut. "  One  ", an empty line and " two " become "One" and " two":
        // leading blanks go only while no line has been kept yet, so later lines keep their
        // indentation.
        while (!line.isEmpty() && line.back() == QLatin1Char(' '))
            line.chop(1);
        if (lines.isEmpty())
            while (line.startsWith(QLatin1Char(' ')))
                line.remove(0, 1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString ErrorDialog::formatMessage(int32_t number, const QString& body, const QString& sourceText)
{
    // For number 0 both the body and the source are dropped from the message.
    if (number == 0)
        return UIStrings::textOr(1001, QStringLiteral("Unexpected error"));
    return UIStrings::textOr(1002, QStringLiteral("Error #")) + errorNumberText(number) + QStringLiteral(". ")
        + body + UIStrings::textOr(1003, QStringLiteral(" in ")) + sourceText;
}

int32_t ErrorDialog::ShowErrorDialog(const QString& errorSource, int keepWaitMessage, bool critical, int32_t mode)
{
    // The guard's destructor lowers the depth on every way out, including the early returns for a
    // retry or a cancellation.
    DepthGuard depth;
    DialogState& s = dialogState();
    const Error& e = Err::current();
    const int32_t number = e.number();

    // The value -1 leaves the wait message up; any other value, the default 0 included, ends it. A
    // failing hook is swallowed here so that the original error is still handled.
    if (keepWaitMessage != -1 && UIGlobal::hooks().endWaitMessage) {
        try {
            UIGlobal::hooks().endWaitMessage();
        } catch (...) {
            qel::reportIgnoredError();
        }
    }

    QString sourceText = e.source();
    if (!errorSource.isEmpty())
        sourceText += QLatin1Char(' ') + errorSource;
    // A failure the database or the system described in its own words is
    // shown by its sentence in the user's language; the log and the problem
    // report keep the text as raised.
    const QString body = formatBody(failure::explained(e.description()));
    // Stored before the special cases below, so the Last... methods also reflect errors that
    // return without a box.
    s.lastNumber = number;
    s.lastSource = sourceText;
    s.lastText = e.description();   // the report gets the text as raised

    const bool tracker = mode == TrackerMode;
    QString message;
    int32_t answer = 0;

    if (number == err::ServerDisconnected) {
        const QDateTime t = now();
        // Ten retries in a row pass silently: counts 0 to 9 each return 4, and the eleventh call
        // finds 10, clears the count and goes on to the box. The gap of two days (172800 seconds)
        // is measured from the latest retry, not the first, so drops that keep coming closer
        // together than that add up.
        if (s.lastRetry.isValid() && s.lastRetry.secsTo(t) > 2 * 24 * 3600)
            s.retryCount = 0;
        if (s.retryCount <= 9) {
            ++s.retryCount;
            s.lastRetry = t;
            return 4;
        }
        s.retryCount = 0;
    } else if (number == err::Cancelled) {
        // Returns before the box and the log, so a cancellation is neither shown nor written.
        return tracker ? 2 : 3;
    } else if (number == err::RecordDeleted) {
        showBox(UIStrings::GetUIString(602), msgstyle::Exclamation, shortTitle(), 0);
        answer = 2;
    }
    message = formatMessage(number, body, sourceText);

    if (number != err::RecordDeleted) {
        // Tested before critical, so a silent run gets answer 3 without one of the boxes below
        // even for a critical error.
        if (UIGlobal::silentMode()) {
            answer = 3;
            UIGlobal::appendLines(UIGlobal::silentLogPath(),
                                  {UIGlobal::logHeaderLine(currentUser()),
                                   QStringLiteral("Execution terminated due to error - see error log."), QString()});
        } else if (critical) {
            // The flag is raised just around the box and is down again before the log is written.
            s.problemReportMode = true;
            QString prompt = message;
            // The mode adds its advice only when critical is set as well; by itself it does not
            // make an error critical.
            if (mode == CriticalCloseForms)
                prompt += QStringLiteral("\r\n\r\n") + UIStrings::GetUIString(631);
            showBox(prompt, msgstyle::OKOnly | msgstyle::Critical | msgstyle::Default2, UIGlobal::errorTitle(), msgctx::Report);
            answer = 3;
            s.problemReportMode = false;
        } else if (tracker) {
            answer = showBox(message, kErrorChoice, UIGlobal::errorTitle(), msgctx::ErrorSet);
        } else {
            answer = showBox(message, kErrorChoice, UIGlobal::errorTitle(), msgctx::Report);
        }
    }

    try {
        // Secrets are hidden before the text is cut into lines, so that none
        // escapes across a line break.
        WriteErrorLog(formatMessage(number, formatBody(hideSecrets(e.description())), hideSecrets(sourceText)),
                      answer, false);
    } catch (...) {
        qel::reportIgnoredError();
    }

    // Changed only after the log is written: in development mode the log says Abort while the
    // caller is told to retry.
    if (answer == 3 && UIGlobal::developmentMode())
        answer = 4;
    return answer;
}

// Unlike ShowErrorDialog, this neither updates the last error nor retries a dropped connection,
// and it returns answer 3 unchanged in development mode. The box shows the explained description,
// while the log gets the raised one with its secrets hidden.
int32_t ErrorDialog::ShowUnexpectedError(const QString& source)
{
    DepthGuard depth;
    const Error& e = Err::current();
    const QString message = formatMessage(e.number(), failure::explained(e.description()), source);
    int32_t answer;
    if (UIGlobal::silentMode()) {
        answer = 3;
        UIGlobal::appendLines(UIGlobal::silentLogPath(),
                              {UIGlobal::logHeaderLine(currentUser()),
                               QStringLiteral("Execution terminated due to error - see error log."), QString()});
    } else {
        answer = showBox(message, msgstyle::AbortRetryIgnore | msgstyle::Critical | msgstyle::Default2, shortTitle(), 0);
    }
    try {
        WriteErrorLog(formatMessage(e.number(), hideSecrets(e.description()), hideSecrets(source)), answer, false);
    } catch (...) {
        qel::reportIgnoredError();
    }
    return answer;
}

// Without a connection file, a PostgreSQL log goes to the documents folder under the last part of
// the display name: "srv\sales" gives "sales.errors.txt". With no separator the cut is -1, so
// mid(0) keeps the whole name. A name ending in a separator leaves nothing and yields no path.
QString ErrorDialog::errorLogPath(const ErrorLogTarget& target)
{
    static const QString suffix = QStringLiteral(".errors.txt");
    if (target.dbKind == ds::dbkind::PostgreSQL) {
        if (!target.connectionFile.isEmpty())
            return target.connectionFile + suffix;
        const QString docs = UIGlobal::GetMyDocumentsFolder();
        if (docs.isEmpty())
            return QString();
        QString name = target.displayName;
        const qsizetype cut = qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        name = name.mid(cut + 1);
        if (name.isEmpty())
            return QString();
        return docs + QLatin1Char('/') + name + suffix;
    }
    if (target.databasePath.isEmpty())
        return QString();
    return target.databasePath + suffix;
}

void ErrorDialog::WriteErrorLog(const QString& message, int32_t answer, bool ignored)
{
    DialogState& s = dialogState();
    if (!s.logTarget)
        return;
    // The provider is asked at each write, so the log follows the target it names at that moment.
    // No target or an empty path ends the call quietly.
    const std::optional<ErrorLogTarget> target = s.logTarget();
    if (!target)
        return;
    const QString path = errorLogPath(*target);
    if (path.isEmpty())
        return;
    QStringList lines;
    lines << UIGlobal::logHeaderLine(currentUser());
    // Passwords (typed, from connection files, in statements or addresses)
    // never reach the log.
    lines << hideSecrets(message).split(QStringLiteral("\r\n"));
    // A silent run has no user's answer to record, so this line is left out. Otherwise ignored
    // takes precedence over the answer, and every answer but 3 and 4 falls to the last branch.
    if (!UIGlobal::silentMode()) {
        if (ignored)
            lines << QStringLiteral("Ignored by QEL");
        else if (answer == 3)
            lines << QStringLiteral("Continued with Abort");
        else if (answer == 4)
            lines << QStringLiteral("Continued with Retry");
        else
            lines << QStringLiteral("Continued with Ignore");
    }
    lines << QString();
    UIGlobal::appendLines(path, lines);
}

// An empty provider switches the error log off again.
void ErrorDialog::setLogTargetProvider(std::function<std::optional<ErrorLogTarget>()> provider)
{
    dialogState().logTarget = std::move(provider);
}

// An empty function brings back the system time.
void ErrorDialog::setClock(std::function<QDateTime()> clock)
{
    dialogState().clock = std::move(clock);
}

void ErrorDialog::setAnswerProvider(std::function<int32_t(const QString&, int32_t, int32_t)> provider)
{
    dialogState().answerOverride = std::move(provider);
}

// Clearing lastRetry makes it invalid, so the next dropped connection skips the age test and
// starts a fresh run of ten retries.
void ErrorDialog::resetRetryRecord()
{
    dialogState().retryCount = 0;
    dialogState().lastRetry = QDateTime();
}

int32_t ErrorDialog::LastErrorNumber()
{
    return dialogState().lastNumber;
}

QString ErrorDialog::LastErrorSource()
{
    return dialogState().lastSource;
}

QString ErrorDialog::LastErrorText()
{
    return dialogState().lastText;
}

bool ErrorDialog::ProblemReportMode()
{
    return dialogState().problemReportMode;
}

}  // namespace qel
