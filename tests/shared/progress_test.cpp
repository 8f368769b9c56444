// The progress window and the function processor: the bar's range, the
// notifications a job sends, the cancel question, the job's result and its
// errors, plug-in jobs.
#include "shared/progress.h"

#include "components/dataserver/server/params.h"
#include "shared/bug_fixture.h"
#include "shared/msgbox.h"
#include "shared/uistrings.h"
#include "support/look.h"

#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <functional>

using namespace qel;

namespace {

// A job target or plug-in: every call goes to the test's function.
class FakeJob : public Object {
public:
    using Body = std::function<Variant(const QString& member, Args& args)>;
    // The body takes the place of a script object's members; it can return a value, raise an error
    // or send notifications while the processor waits for the call.
    explicit FakeJob(Body body) : m_body(std::move(body)) {}
    Variant call(const QString& name, Args& args) override { return m_body(name, args); }
    QString typeName() const override { return QStringLiteral("FakeJob"); }

private:
    Body m_body;
};

// The callback the processor left in the parameter bag or gave a plug-in.
ObjectPtr callbackOf(Args& args)
{
    // A plug-in gets the callback as the single argument of SetCallback. A job function gets the
    // parameter bag first and its own name second, so there the callback is read from the bag.
    if (args.size() == 1)
        return args[0].toObject();
    auto bag = std::dynamic_pointer_cast<ds::IQELParamsImpl>(args[0].toObject());
    return bag->Item(QStringLiteral("CallBack")).toObject();
}

// Sends one notification as a job would. Leaving out param passes a missing value, which differs
// from passing 0. The result tells the job whether to go on: true to continue, false once the user
// has cancelled.
bool notify(const ObjectPtr& callback, int code, const QString& message, const Variant& param = Variant::missing())
{
    return callback->call(QStringLiteral("Notify"), {Variant(0), Variant(code), Variant(message), param}).isTrue();
}

// Replaces the message box with scripted answers and records the windows the processor shows, so
// that jobs run without a user. The error dialog has its own script, the answers list used in the
// error tests below; boxAnswers serves the message box alone.
class ProgressTest : public qeltest::BugFixture {
protected:
    void SetUp() override
    {
        BugFixture::SetUp();
        setMsgBoxAnswerer([this](const QString& prompt, int32_t style, const QString&) {
            asked.push_back(prompt);
            askedStyle = style;
            // Answers are used up from the front. With none left the answer is No, so a question a
            // test did not plan for leaves its job running.
            const int32_t a = boxAnswers.empty() ? answer::No : boxAnswers.front();
            if (!boxAnswers.empty())
                boxAnswers.erase(boxAnswers.begin());
            return a;
        });
        // The processor's window is gone once the job ends, so its caption is copied here for
        // tests that check it afterwards.
        QelIProcessor::setWindowObserver([this](frmProcess& w) {
            ++windowsShown;
            caption = w.windowTitle();
        });
    }
    void TearDown() override
    {
        // Both hooks outlive a single test and hold this fixture's pointer, so they are taken away
        // before the fixture is destroyed.
        setMsgBoxAnswerer({});
        QelIProcessor::setWindowObserver({});
        BugFixture::TearDown();
    }

    QStringList asked;
    int32_t askedStyle = 0;
    std::vector<int32_t> boxAnswers;
    int windowsShown = 0;
    QString caption;
};

TEST_F(ProgressTest, TheBarsRangeStretchesToHoldTheValue)
{
    struct Case {
        const char* what;
        std::function<void(frmProcess&)> act;
        double min, max, value;
    };
    // The expected numbers start from a fresh window with the range 0 to 100. Value and range give
    // way to whichever was set last: with the value at 20, a maximum of 10 pulls the value down to
    // 10, and a minimum of 30 pushes it up to 30.
    const Case cases[] = {
        {"value above the maximum raises it", [](frmProcess& w) { w.setValue(150); }, 0, 150, 150},
        {"value below the minimum lowers it", [](frmProcess& w) { w.setValue(-5); }, -5, 100, -5},
        {"maximum below the value lowers the value first",
         [](frmProcess& w) { w.setValue(20); w.setMax(10); }, 0, 10, 10},
        {"minimum above the value raises the value first",
         [](frmProcess& w) { w.setValue(20); w.setMin(30); }, 30, 100, 30},
        {"a fractional value moves the bar", [](frmProcess& w) { w.setMax(1); w.setValue(0.5); }, 0, 1, 0.5},
    };
    for (const Case& c : cases) {
        frmProcess w;
        c.act(w);
        EXPECT_DOUBLE_EQ(w.Min(), c.min) << c.what;
        EXPECT_DOUBLE_EQ(w.Max(), c.max) << c.what;
        EXPECT_DOUBLE_EQ(w.Value(), c.value) << c.what;
        // The bar counts whole numbers, so the window hands it thousandths: 0.5 of 1 becomes 500
        // of 1000, and -5 becomes -5000. Without the scaling a fractional value would not move the
        // bar.
        EXPECT_EQ(w.bar()->value(), int(c.value * 1000)) << c.what;
        EXPECT_EQ(w.bar()->maximum(), int(c.max * 1000)) << c.what;
    }
}

TEST_F(ProgressTest, NotificationsMoveTheBarAndTheMessageAndTheFunctionsValueIsTheResult)
{
    struct Seen {
        double value, max;
        QString message;
        bool visible;
    };
    // Snapshots are taken inside the job, since there is no window left to look at after
    // FuncExecute returns.
    std::vector<Seen> seen;
    // Filled in after the target is built, because the job needs the processor and the processor
    // is made later. The lambda captures the variable by reference and reads it when the job runs.
    QelIProcessor* processor = nullptr;
    auto target = std::make_shared<FakeJob>([&](const QString& member, Args& args) -> Variant {
        // The processor calls the member Execute on the target and passes the function's name as
        // the second argument, after the bag.
        EXPECT_EQ(member, QStringLiteral("Execute"));
        EXPECT_EQ(args[1].toText(), QStringLiteral("CountRows"));
        const ObjectPtr cb = callbackOf(args);
        auto look = [&] {
            frmProcess* w = processor->window();
            seen.push_back({w->Value(), w->Max(), w->Message(), w->isVisible()});
        };
        // One notification can carry both a range and a message: the maximum becomes 10 and the
        // text is replaced.
        notify(cb, notifycode::SetMax, QStringLiteral("Reading"), Variant(10));
        look();
        // Without a value SetValue means one step forward, so two calls take the bar from 0 to 1
        // to 2.
        notify(cb, notifycode::SetValue, QString());
        notify(cb, notifycode::SetValue, QString());
        look();   // two steps without a value: 2
        // AddValue counts from where the bar stands: 2 + 5 = 7.
        notify(cb, notifycode::AddValue, QString(), Variant(5));
        look();   // 7
        // A zero that is passed counts as a value. Were it treated like a missing one, the bar
        // would step to 8 instead of going back to 0.
        notify(cb, notifycode::SetValue, QString(), Variant(0));
        look();   // 0
        // This code moves neither value nor range: the 99 is dropped, and the bar stays at 0 of 10
        // while the message changes.
        notify(cb, 7, QStringLiteral("Writing"), Variant(99));
        look();   // only the message
        return Variant(1234);
    });
    auto p = std::make_shared<QelIProcessor>();
    processor = p.get();
    auto params = ds::IQELParamsImpl::create();
    // The caption is given as a menu text with its shortcut behind character 8; the window title
    // must show the part before it.
    const Variant result =
        p->FuncExecute(target, QStringLiteral("CountRows"), params, QStringLiteral("Count") + QChar(8) + QStringLiteral("Ctrl+K"));
    EXPECT_EQ(result.toLongOr(0), 1234);
    EXPECT_FALSE(p->failed());
    EXPECT_EQ(caption, QStringLiteral("Count ..."));
    // The processor is itself the callback, and the bag still refers to it after the job.
    EXPECT_EQ(params->Item(QStringLiteral("CallBack")).toObject().get(), p.get());
    // Stops the test here if a snapshot is absent, as the lines below index into the list.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].visible);
    EXPECT_EQ(seen[0].max, 10);
    EXPECT_EQ(seen[0].message, QStringLiteral("Reading"));
    EXPECT_EQ(seen[1].value, 2);
    EXPECT_EQ(seen[2].value, 7);
    EXPECT_EQ(seen[3].value, 0);
    EXPECT_EQ(seen[4].value, 0);
    EXPECT_EQ(seen[4].max, 10);
    EXPECT_EQ(seen[4].message, QStringLiteral("Writing"));
    EXPECT_EQ(p->window(), nullptr);   // the window is gone after the job
}

TEST_F(ProgressTest, CaptionsOfJobs)
{
    // An empty caption falls back to a general text instead of showing the dots alone.
    EXPECT_EQ(QelIProcessor::captionFor(QString()), QStringLiteral("Processing ..."));
    EXPECT_EQ(QelIProcessor::captionFor(QStringLiteral("Clone")), QStringLiteral("Clone ..."));
    // The text is cut at character 8, so the shortcut F5 is dropped before the dots are added.
    EXPECT_EQ(QelIProcessor::captionFor(QStringLiteral("Post") + QChar(8) + QStringLiteral("F5")),
              QStringLiteral("Post ..."));
}

TEST_F(ProgressTest, ScriptsRunAJobByEitherName)
{
    auto target = std::make_shared<FakeJob>([](const QString&, Args& args) -> Variant {
        return Variant(args[1].toText() + QStringLiteral(" done"));
    });
    // Goes through call as a script would, with the arguments in the order target, function name,
    // bag, caption. Both names must give the same result and the same window caption.
    for (const char* name : {"FuncExecute", "Execute"}) {
        auto p = std::make_shared<QelIProcessor>();
        const Variant result = p->call(QString::fromLatin1(name), {Variant(ObjectPtr(target)), Variant(QStringLiteral("Post")),
                                                                   Variant(ds::IQELParamsImpl::create()), Variant(QStringLiteral("Posting"))});
        EXPECT_EQ(result.toText(), QStringLiteral("Post done")) << name;
        EXPECT_EQ(caption, QStringLiteral("Posting ...")) << name;
    }
}

TEST_F(ProgressTest, CancelAsksAndOnlyYesStopsTheJob)
{
    // What the job was told after each step: true before a click, true after a No, false after the
    // Yes, and false again although nothing was clicked in between.
    std::vector<bool> answers;
    QelIProcessor* processor = nullptr;
    auto target = std::make_shared<FakeJob>([&](const QString&, Args& args) -> Variant {
        const ObjectPtr cb = callbackOf(args);
        answers.push_back(notify(cb, notifycode::AddValue, QString()));
        processor->window()->cancelButton()->click();   // answered No: the job goes on
        answers.push_back(notify(cb, notifycode::AddValue, QString()));
        processor->window()->cancelButton()->click();   // answered Yes
        answers.push_back(notify(cb, notifycode::AddValue, QString()));
        answers.push_back(notify(cb, notifycode::AddValue, QString()));   // stays cancelled
        // Cancelling does not break the job off. The job sees false, winds up by itself, and what
        // it returns is still the result of FuncExecute.
        return Variant(QStringLiteral("stopped"));
    });
    boxAnswers = {answer::No, answer::Yes};
    auto p = std::make_shared<QelIProcessor>();
    processor = p.get();
    EXPECT_EQ(p->FuncExecute(target, QStringLiteral("F"), ds::IQELParamsImpl::create(), QString()).toText(),
              QStringLiteral("stopped"));
    EXPECT_EQ(answers, (std::vector<bool>{true, true, false, false}));
    // Two clicks, two questions: the four notifications add none of their own, and after the Yes
    // the user is not asked again.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], UIStrings::GetUIString(570));   // "Cancel computation?"
    EXPECT_EQ(askedStyle, 260);
    EXPECT_TRUE(p->cancelRequested());
}

// Closing the window is a request to cancel, handled while Execute is still being emitted. A
// refused close must leave no trace, and an accepted one hides the window without ending the job's
// code.
TEST_F(ProgressTest, TheCloseBoxAsksAndYesClosesTheWindowWhileTheJobEnds)
{
    int clicks = 0;
    frmProcess w;
    QObject::connect(&w, &frmProcess::BtnClick, [&] { ++clicks; });
    QObject::connect(&w, &frmProcess::Execute, [&] {
        auto closeBox = [&] { return w.close(); };
        // The first answer is No: close returns false, the window stays on the screen and BtnClick
        // is not emitted.
        EXPECT_FALSE(closeBox());
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(clicks, 0);
        EXPECT_TRUE(closeBox());
        EXPECT_FALSE(w.isVisible());   // the job still runs; the window is gone from the screen
    });
    boxAnswers = {answer::No, answer::Yes};
    // Returns after the Execute handler has run, even though the handler itself closed the window.
    w.showModal();
    // The accepted close emitted BtnClick once; the refused one added nothing.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(w.started());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ProgressTest, TheJobStartsOnceAlsoWhenTheWindowIsActivatedAgain)
{
    int runs = 0;
    frmProcess w;
    QObject::connect(&w, &frmProcess::Execute, [&] {
        ++runs;
        // Activates the window from within the running job, as switching away and back would. The
        // event is delivered at once, and processEvents runs whatever it may have queued, so a
        // second start would show up in runs before the job ends.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &activate);
        QApplication::processEvents();
    });
    w.showModal();
    EXPECT_EQ(runs, 1);
}

// Checks how the error dialog's answer becomes the outcome of a job. An ignored error returns an
// empty result and can be told from success by failed() alone; a cancelled one also raises in the
// caller.
TEST_F(ProgressTest, AJobWhoseErrorIsIgnoredIsNotASuccess)
{
    struct Case {
        const char* what;
        std::vector<int32_t> dialog;   // the error dialog's answers in turn
        int failures;                  // calls that raise before one succeeds
        bool failed;
        Variant result;
        bool raises;                   // the user's answer ended the action: 0x8004014D after the window
    };
    const Case cases[] = {
        {"ignored", {5}, 1, true, Variant(), false},
        {"retried, then it works", {4}, 1, false, Variant(7), false},
        {"cancelled", {2}, 1, true, Variant(), true},
    };
    for (const Case& c : cases) {
        // Script for the error dialog, with the list of shown errors emptied so that the count
        // below belongs to this case alone.
        answers = c.dialog;
        shown.clear();
        int calls = 0;
        auto target = std::make_shared<FakeJob>([&](const QString&, Args&) -> Variant {
            if (calls++ < c.failures)
                qel::raise(5);
            return Variant(7);
        });
        auto p = std::make_shared<QelIProcessor>();
        Variant result;
        int32_t raised = 0;
        try {
            // On a cancelled error this throws before the assignment, so result keeps its empty
            // start value.
            result = p->FuncExecute(target, QStringLiteral("F"), ds::IQELParamsImpl::create(), QString());
        } catch (const Error& e) {
            raised = e.number();
        }
        EXPECT_EQ(raised, c.raises ? int32_t(0x8004014D) : 0) << c.what;
        EXPECT_EQ(p->failed(), c.failed) << c.what;
        EXPECT_EQ(result.toText(), c.result.toText()) << c.what;
        // Emptiness is compared as well as text, so that a result which merely prints alike does
        // not pass for an empty one.
        EXPECT_EQ(result.isEmpty(), c.result.isEmpty()) << c.what;
        EXPECT_EQ(shown.size(), 1u) << c.what;   // the error was shown inside the job
        st().reset();
    }
}

// A plug-in is first given the callback and then asked to import or export. The answer is false
// when its error was ignored, when it returned False, or when its kind is not a job at all.
TEST_F(ProgressTest, PlugInJobsAnswerWhetherThePlugInDidItsWork)
{
    struct Case {
        const char* what;
        int32_t kind;
        std::function<Variant(const QString&, Args&)> plugIn;
        bool result;
        int windows;
    };
    QStringList calls;
    // Notes each call as member/argument count. It returns an empty value, which the processor
    // must count as success: a plug-in without a return value has not failed.
    auto record = [&](const QString& member, Args& args) -> Variant {
        calls << member + QLatin1Char('/') + QString::number(args.size());
        if (member == QLatin1String("SetCallback")) {
            EXPECT_EQ(args[0].toObject()->typeName(), QStringLiteral("IQELCallback"));
        }
        return Variant();
    };
    const Case cases[] = {
        {"an import that runs", pluginkind::Import, record, true, 1},
        {"an export that runs", pluginkind::Export, record, true, 1},
        {"an article source is no job", 5, record, false, 0},
        {"an import that fails, error ignored", pluginkind::Import,
         [](const QString& m, Args&) -> Variant {
             if (m == QLatin1String("Import"))
                 qel::raise(53);
             return Variant();
         },
         false, 1},
        {"an export that answers False", pluginkind::Export,
         [](const QString& m, Args&) -> Variant { return Variant(m != QLatin1String("Export")); }, false, 1},
    };
    for (const Case& c : cases) {
        calls.clear();
        windowsShown = 0;
        // The error dialog is answered with ignore, so the failing import ends in false instead of
        // an exception.
        answers = {5};
        auto p = std::make_shared<QelIProcessor>();
        const bool ran = p->PlugInExecute(ds::IQELParamsImpl::create(), std::make_shared<FakeJob>(c.plugIn), c.kind,
                                          QStringLiteral("/tmp/in.csv"), QStringLiteral("Import Data"), Variant());
        EXPECT_EQ(ran, c.result) << c.what;
        // The kind that is no job is turned down without showing a window; the failing plug-ins
        // did get one.
        EXPECT_EQ(windowsShown, c.windows) << c.what;
        st().reset();
    }
    calls.clear();
    auto p = std::make_shared<QelIProcessor>();
    // Works without a parameter bag, and an empty caption gives the general text.
    p->PlugInExecute(nullptr, std::make_shared<FakeJob>(record), pluginkind::Export, QStringLiteral("out.csv"),
                     QString(), Variant(3));
    // The callback has to arrive before the work starts, otherwise the plug-in could not report
    // its progress.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("SetCallback/1"), QStringLiteral("Export/4")}));
    EXPECT_EQ(caption, QStringLiteral("Processing ..."));
}

TEST_F(ProgressTest, AShutDownDuringTheJobReachesTheCallerAfterTheWindowClosed)
{
    bool notifyRaised = false;
    auto target = std::make_shared<FakeJob>([&](const QString&, Args& args) -> Variant {
        // Set in the middle of the job, so the next notification is the first place where the
        // shutdown can be noticed.
        QELBug::state().ShuttingDown = true;
        try {
            notify(callbackOf(args), notifycode::AddValue, QString());
        } catch (const Error& e) {
            notifyRaised = e.number() == int32_t(0x8004014D);
            // Passed on as a job without its own handler would do, so the processor has to carry
            // it out to the caller.
            throw;
        }
        return Variant(1);
    });
    auto p = std::make_shared<QelIProcessor>();
    EXPECT_THROW(p->FuncExecute(target, QStringLiteral("F"), ds::IQELParamsImpl::create(), QString()), Error);
    EXPECT_TRUE(notifyRaised);
    // The exception must not leave the window behind: the processor drops it on the way out.
    EXPECT_EQ(p->window(), nullptr);
}

class ProgressLook : public qeltest::look::LookTest {};

TEST_P(ProgressLook, TheWindowWhileAJobRuns)
{
    frmProcess w;
    w.setWindowTitle(progressCaption(UIStrings::GetUIString(659)));   // "Import Data"
    // The picture is taken inside the Execute handler. Were the signal not emitted, no picture
    // would be compared and the test would pass without this flag.
    bool seen = false;
    QObject::connect(&w, &frmProcess::Execute, [&] {
        w.setMax(40);
        w.setValue(15);
        w.setMessage(UIStrings::GetUIString(528) + QStringLiteral(": 15 / 40"));
        look(&w, QStringLiteral("progress"));
        seen = true;
    });
    w.showModal();
    EXPECT_TRUE(seen);
}

QEL_LOOK_TEST_SUITE(ProgressLook);

}  // namespace
