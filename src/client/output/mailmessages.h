// frmImpMessages: a read-only text window with an OK button, in which a mass
// mailing shows the problems of its run ("Sending errors": where the log file
// is, then one line per recipient). The text keeps its lines (fixed-width
// font, no wrapping, both scroll bars).
#pragma once

#include <QtWidgets/QDialog>

class QPlainTextEdit;
class QPushButton;

namespace qel::output {

namespace mailmessages {
constexpr int Caption = 665;    // "Sending errors"
constexpr int LogIntro = 670;   // "This information is also written to the log file "
}  // namespace mailmessages

class ImpMessages : public QDialog {
    Q_OBJECT
public:
    explicit ImpMessages(QWidget* parent = nullptr);

    QString Messages() const;
    void setMessages(const QString& text);

private:
    QPlainTextEdit* m_text;
    QPushButton* m_ok;
};

// The text of the sending errors: where the log is, a blank line, the entries.
QString sendingErrorsText(const QString& logPath, const QString& entries);
// Shows them modally in an ImpMessages window captioned "Sending errors".
void showSendingErrors(const QString& logPath, const QString& entries, QWidget* parent = nullptr);

}  // namespace qel::output
