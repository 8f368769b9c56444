// frmImpMessages: a read-only text window with an OK button, in which a mass
// mailing shows the problems of its run ("Sending errors": where the log file
// is, then one line per recipient). A long line (a server's refusal) wraps at
// the window's edge, so every line is read whole. The texts as the mail
// server gave them stand under Details, shown when the user asks.
#pragma once

#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qel::output {

namespace mailmessages {
constexpr int Caption = 665;    // "Sending errors"
constexpr int LogIntro = 670;   // "This information is also written to the log file "
constexpr int Details = 3200;   // the button that shows the server's own texts
constexpr int DetailsIntro = 3201;
}  // namespace mailmessages

class ImpMessages : public QDialog {
    Q_OBJECT
public:
    explicit ImpMessages(QWidget* parent = nullptr);

    QString Messages() const;
    void setMessages(const QString& text);
    // The raw texts behind the messages; none: no Details button.
    void setDetails(const QString& text);
    QPushButton* detailsButton() const { return m_showDetails; }

private:
    QPlainTextEdit* m_text;
    QPlainTextEdit* m_details;
    QPushButton* m_showDetails;
    QPushButton* m_ok;
};

// The text of the sending errors: where the log is, a blank line, the entries.
QString sendingErrorsText(const QString& logPath, const QString& entries);
// Shows them modally in an ImpMessages window captioned "Sending errors",
// the raw texts (the servers' answers) under Details.
void showSendingErrors(const QString& logPath, const QString& entries, const QString& details = QString(),
                       QWidget* parent = nullptr);

}  // namespace qel::output
