// QELProblem.QELBugReport: the problem reporter. The client fills its members
// (error, user, version, the last actions, call stack, open windows, system
// information, database and its error log) by name and calls Show: a dialog
// then shows the user everything the report holds, lets him describe what he
// was doing and save the whole report as a text file to send to support.
// Nothing is sent by the component itself.
//
// Texts that look like secrets (a value after a name such as "Password",
// "PWD" or "sPwd", the password part of a "scheme://user:password@host"
// address) are masked before anything is shown or saved; the error log read
// from LogFilePath is masked the same way.
//
// The dialog's own texts (Caption, IntroText, ...) and the labels of the
// report text (Label("Kind"), ...) come from the caller, so they follow the
// caller's language; without them English texts are used.
#pragma once

#include "platform/object.h"
#include "platform/secrets.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <array>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qel {

class QELBugReport : public Object {
public:
    static constexpr const char* ProgId = "QELProblem.QELBugReport";
    // How much of the end of the error log the report takes.
    static constexpr int LogTailBytes = 32 * 1024;

    // The labels of the report text. Each is set by name through the member
    // "Label": report.Label("Kind") = "Liik".
    enum class Label {
        Title,         // first line: "QEL problem report"
        Created,
        Kind,
        KindError,     // the kinds (pType 0, 1, 2)
        KindUser,
        KindCritical,
        User,
        Version,
        ProcessId,
        Database,
        Error,
        Source,
        ErrorText,
        Description,   // what the user was doing
        Actions,
        CallStack,
        OpenWindows,
        System,
        CrashRecord,
        ErrorLog,      // "%1" = the log file
        Count
    };
    static constexpr std::size_t LabelCount = std::size_t(Label::Count);
    // The member name of a label ("Title", "Created", ...) and its English text.
    static QString labelName(Label label);
    static QString englishLabel(Label label);

    // What the report holds; every member is optional.
    struct Data {
        int32_t ErrNum = 0;
        QString ErrSource;
        QString ErrText;
        QString User;
        QString Version;
        int32_t pType = 1;   // 0 error report, 1 asked for by the user, 2 critical error box
        QString Actions;
        QString CallStack;
        QString OpenForms;
        QString HWInfo;
        int32_t hApp = 0;    // the client's process id
        QString Database;
        QString DBType;
        QString LogFilePath;
        QString CrashLog;    // the record of a crash of the previous run
        QString Description; // what the user says he was doing
        QDateTime Created = QDateTime::currentDateTime();   // when the report was made
        // How the report writes dates (a Qt pattern): the program gives its
        // own, the one its action log writes too.
        QString DateFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
        // Texts of the dialog.
        QString Caption;
        QString IntroText;
        QString DescriptionLabel;
        QString SaveCaption;
        QString CloseCaption;
        QString SavedText;       // "%1" = the file
        QString SaveFailedText;  // "%1" = the file
        std::array<QString, LabelCount> labels;   // empty: the English label
    };

    QELBugReport();

    Data& data() { return m_data; }
    const Data& data() const { return m_data; }

    // The whole report as text (line feeds), secrets masked. Its "Created"
    // time is when the report object was made, so that what the dialog shows
    // and what is saved are the same text.
    QString ReportText() const;
    // The label as set, else its English text.
    QString label(Label label) const;
    // Writes ReportText as UTF-8 text; false when the file cannot be written.
    bool SaveAs(const QString& path) const;
    // Shows the report dialog modally.
    void Show();

    // A file name for the report in the user's documents folder.
    static QString suggestedFileName();

protected:
    const MemberTable* memberTable() const override;

private:
    Data m_data;
};

// Registers "QELProblem.QELBugReport" with the ProgID registry.
void registerProblemComponent();

// The report dialog: the report as read-only text, a box for the user's
// description, Save and Close.
class BugReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit BugReportDialog(QELBugReport& report, QWidget* parent = nullptr);

    // Chooses the file to save to (suggested path in, chosen path out; empty
    // cancels). Without one the platform's save dialog asks.
    static void setFileChooser(std::function<QString(const QString& suggested)> chooser);

    QPlainTextEdit* reportView() const { return m_report; }
    QPlainTextEdit* descriptionEdit() const { return m_description; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* closeButton() const { return m_close; }
    QLabel* statusLabel() const { return m_status; }

    // Save button: asks for a file and writes the report with the description.
    void saveReport();

private:
    void refreshReport();

    QELBugReport& m_reportObject;
    QLabel* m_intro = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace qel
