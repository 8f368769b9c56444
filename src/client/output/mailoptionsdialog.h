// QELMailOptions: the dialog in which the user checks and edits a mail before
// a document sends it: sender address and name, receivers (to, copy, blind
// copy), subject, report attachment name, further attached files, message and
// the options read receipt, all mails to one address and no report file.
//
// The caller sets the boxes (the members below are the controls), hands the
// parameters object (Params: one item per box, "From", "FromName", "To",
// "CC", "BCC", "Subject", "Attachment", "Files", "Message", "ReadReceipt",
// "TestMode", "IgnoreReport", each optionally with the entry "Hidden") and
// shows it modally. On the first show the parameters fill and hide the boxes
// (a hidden box and its label leave no gap). OK checks the boxes with the one
// address rule (mail::parseAddressList): every failed check tells why and puts
// the focus on its box. "Check receivers" closes with Result and bTestMode
// true without checks; Cancel with Result false. Closing only hides the
// dialog, so that the caller reads it afterwards. The report engine's own
// mailer is this program's sender: the own-mailer box ("QELMail") stays hidden
// and UseMode is "QELMail" whatever the caller sets.
#pragma once

#include "components/dataserver/server/params.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qel::output {

namespace mailoptions {
constexpr int Caption = 683;          // "QEL send e-mail(s)"
constexpr int Subject = 676;
constexpr int CC = 677;
constexpr int BCC = 678;
constexpr int To = 679;
constexpr int Attachment = 680;
constexpr int ReadReceipt = 681;
constexpr int From = 682;
constexpr int FromName = 684;
constexpr int Message = 685;
constexpr int SendAll2One = 686;
constexpr int Test = 687;
constexpr int QELMail = 688;
constexpr int NoReceiver = 673;       // "Receiver e-mail address not specified"
constexpr int BadSender = 674;
constexpr int BadCC = 690;
constexpr int BadBCC = 691;
constexpr int BadTo = 692;
constexpr int Files = 693;
constexpr int IgnoreReport = 694;
constexpr int MultipleRecipients = 695;   // "(Multiple recipients)"
}  // namespace mailoptions

class QELMailOptions : public QDialog {
    Q_OBJECT
public:
    explicit QELMailOptions(QWidget* parent = nullptr);
    ~QELMailOptions() override;

    // The controls, set and read by the callers.
    QLineEdit* txtFrom;
    QLineEdit* txtFromName;
    QLineEdit* txtTo;
    QLineEdit* txtCC;
    QLineEdit* txtBCC;
    QLineEdit* txtSubject;
    QLineEdit* txtAttachment;
    QListWidget* lstFiles;
    QPlainTextEdit* txtMessage;
    QCheckBox* chkReadReceipt;
    QCheckBox* chkSendAll2One;
    QCheckBox* chkIgnoreReport;
    QCheckBox* chkQELMail;
    QPushButton* cmdBrowse;
    QPushButton* cmdOK;
    QPushButton* cmdCancel;
    QPushButton* cmdTest;

    const ds::ParamsPtr& Params() const { return m_params; }
    void setParams(ds::ParamsPtr params) { m_params = std::move(params); }
    bool Result() const { return m_result; }
    QString UseMode() const { return QStringLiteral("QELMail"); }
    // Accepted for the callers; the one mailer is this program's.
    void setUseMode(const QString&) { applyMode(); }
    // True after "Check receivers".
    bool bTestMode = false;
    // The run has several receivers: the receivers box shows "(Multiple
    // recipients)" and is off while the all-to-one box is unchecked.
    bool MultipleRecipients = false;
    QString mAttachment;
    QString mQELMailAttachment;

    // The files list joined by ";" (empty when the list is).
    QString GetAttachedFiles() const;
    // Applies the parameters (once; the first show calls it).
    void Init();

    // The button handlers, as clicks run them.
    void okClicked();
    void testClicked();
    void browseClicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void showTexts();
    void applyMode();
    void sendAllToOneChanged();
    // Shows or hides a box with its label.
    void showRow(QWidget* box, bool visible);
    void finish(bool result, bool testMode);

    QELBug m_bug;
    ds::ParamsPtr m_params;
    bool m_result = false;
    bool m_initialized = false;
    QString m_lastFolder;
    QLabel* m_lblFrom;
    QLabel* m_lblFromName;
    QLabel* m_lblTo;
    QLabel* m_lblCC;
    QLabel* m_lblBCC;
    QLabel* m_lblSubject;
    QLabel* m_lblAttachment;
    QLabel* m_lblFiles;
    QLabel* m_lblMessage;
};

}  // namespace qel::output
