// The progress window and the function processor.
//
// frmProcess is the modal window under which long work runs. Its owner sets
// the caption and shows it; at the first activation the window raises
// Execute, the owner's job runs inside that call and reports progress through
// Message, Min, Max and Value; when the job returns the window closes. The
// cancel button and the close box ask "Cancel computation?" and, on Yes,
// raise BtnClick: the owner sets a flag that the job reads at its next step.
//
// QelIProcessor runs one job under that window and is the job's callback
// (IQELCallback: Notify moves the bar and answers whether to go on, MsgBox
// and InputBox ask on the job's behalf). A job is a named function of an
// object with a member "Execute" (a record cache, a document object), or an
// import or export plug-in. The result is the job's own: a job that failed
// answers Empty (FuncExecute) or False (PlugInExecute) also when the user
// chose to ignore the error, and failed() says so.
#pragma once

#include "platform/object.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qel {

class PlugInObject;

// Codes of IQELCallback.Notify.
namespace notifycode {
constexpr int32_t SetMax = 2;     // maximum := vParam
constexpr int32_t SetValue = 3;   // value := vParam (processor: missing -> value + 1)
constexpr int32_t AddValue = 4;   // value := value + vParam (missing: + 1)
}  // namespace notifycode

// A script member's argument, Empty when it is not given (the members of
// the processor and of the plug-in object read their arguments so).
Variant argAt(Args& a, std::size_t i);

// Kinds of plug-ins the processor runs.
namespace pluginkind {
constexpr int32_t Export = 3;
constexpr int32_t Import = 4;
}  // namespace pluginkind

class frmProcess : public QDialog {
    Q_OBJECT
public:
    explicit frmProcess(QWidget* owner = nullptr);
    ~frmProcess() override;

    QString Message() const;
    void setMessage(const QString& text);
    QString BtnCaption() const;
    void setBtnCaption(const QString& text);
    // The bar's range stretches to hold the value: a value above the maximum
    // raises the maximum, a maximum below the value lowers the value first.
    double Min() const { return m_min; }
    void setMin(double value);
    double Max() const { return m_max; }
    void setMax(double value);
    double Value() const { return m_value; }
    void setValue(double value);

    // Shows the window modally; the job (Execute) runs at its first
    // activation and the window closes when it returns. An error that left
    // the job, and a shut-down requested during it, are raised here after
    // the window has closed.
    void showModal();
    bool started() const { return m_started; }

    // The cancel button: asks text 570; Yes raises BtnClick. The window
    // stays open either way until the job returns.
    void cancelClicked();

    QLabel* messageLabel() const { return m_message; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    // The user confirmed the cancel question.
    void BtnClick();
    // Once, at the first activation: the owner's job runs inside it.
    void Execute();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void start();
    bool askCancel();
    void showBar();

    QELBug m_bug;
    QLabel* m_message = nullptr;
    QProgressBar* m_bar = nullptr;
    QPushButton* m_cancel = nullptr;
    double m_min = 0;
    double m_max = 100;
    double m_value = 0;
    bool m_started = false;
    bool m_finished = false;
    std::exception_ptr m_error;
};

class QelIProcessor : public Object {
public:
    QelIProcessor();
    ~QelIProcessor() override;

    // Runs the function of the target (its member "Execute" with the
    // parameter bag and the function name) under the progress window and
    // returns the function's value; Empty when the function failed. The
    // parameter bag gets the item "CallBack" holding this processor.
    Variant FuncExecute(const ObjectPtr& target, const QString& functionName, const ObjectPtr& params,
                        const QString& caption);
    // Runs an import (connection, kind 4) or export (record cache and
    // selection, kind 3) plug-in on the file or folder; true when it ran
    // without an error. Any other kind: false, nothing is shown.
    bool PlugInExecute(const ObjectPtr& target, const ObjectPtr& plugIn, int32_t kind, const QString& fileName,
                       const QString& caption, const Variant& selection);
    // Asks the export plug-in whether it takes the record cache's rows,
    // under the progress window (a plug-in that does not answer can be
    // cancelled); false when it does not or failed.
    bool PlugInAccept(const ObjectPtr& cache, const ObjectPtr& plugIn, const QString& caption);
    // Searches through the plug-in (a condition in the suite's syntax and an
    // order) under the progress window, so one that does not answer can be
    // cancelled and one that fails is told; the rows found (the plug-in's
    // Result), 0 when none, cancelled or failed.
    int32_t PlugInSearch(const std::shared_ptr<PlugInObject>& plugIn, const QString& criteria, const QString& order,
                         const QString& caption);

    // IQELCallback.
    Variant CallBack(int32_t callerId, const QString& command, const QString& message, const Variant& param);
    bool InputBox(int32_t callerId, const ObjectPtr& params, int32_t buttons, const QString& title);
    int32_t MsgBox(int32_t callerId, const QString& prompt, int32_t buttons, const QString& title,
                   const QString& helpfile, int32_t context);
    bool Notify(int32_t callerId, int32_t code, const QString& message, const Variant& param);

    // Runs a job under the progress window with this processor as its
    // callback; an error of the job goes to the error dialog inside the job.
    // False when the job failed (also when the user chose to go on past it).
    bool runJob(const QString& caption, const std::function<void()>& job);

    // The job raised an error (also when the user chose to go on past it).
    bool failed() const { return m_failed; }
    bool cancelRequested() const { return m_cancel; }
    // The window while the job runs (tests), else nullptr.
    frmProcess* window() const { return m_window; }
    // Called with the window before it is shown (tests); empty: nothing.
    static void setWindowObserver(std::function<void(frmProcess&)> observer);

    // The window caption for a job caption: " <text up to Chr(8)> ...", or
    // the window's own " Processing ..." for an empty caption.
    static QString captionFor(const QString& caption);

    QString typeName() const override { return QStringLiteral("IQELCallback"); }

protected:
    const MemberTable* memberTable() const override;

private:
    // Runs a plug-in's job under the window: the host's failures (garbage,
    // silence, an early end, the plug-in's own error) reach the user in a
    // message box, a cancel ends quietly; any other error goes to the error
    // dialog as in runJob. False when the job did not run to its end.
    bool runPlugInJob(const QString& caption, const std::function<void()>& job);

    QELBug m_bug;
    frmProcess* m_window = nullptr;
    Variant m_result;
    bool m_failed = false;
    bool m_cancel = false;
};

// The window caption of a job: the text, a blank and "...".
QString progressCaption(const QString& text);

// A progress notification (IQELCallback.Notify) applied to the window: code
// 2 sets the maximum, 3 the value, 4 adds to it (3 and 4 without a value
// add 1); a non-empty message replaces the window's message.
void applyNotify(frmProcess& window, int32_t code, const QString& message, const Variant& param);

}  // namespace qel
