/*
 * Shows ready-made text in a read-only window with an optional second pane for raw details.
 * showSendingErrors builds the message with sendingErrorsText, hands it and the details to an
 * ImpMessages window and waits until that is closed. The details button controls the second pane:
 * its toggled signal shows or hides it, and setDetails hides and unchecks the button when there
 * are no details.
 */
#include "client/output/mailmessages.h"

#include "shared/buttontexts.h"
#include "shared/uistrings.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output {

namespace {

QPlainTextEdit* readOnlyText(QWidget* parent, const char* name)
{
    auto* text = new QPlainTextEdit(parent);
    text->setObjectName(QLatin1String(name));
    text->setReadOnly(true);
    // A line longer than the window wraps at its edge (a server's refusal
    // may be a long line without spaces): nothing is cut off.
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A scroll bar that is always there keeps the wrapping width the same however long the text
    // is.
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return text;
}

// "a\r\nb" becomes "a\nb"; a single carriage return or line feed is left as it is.
QString withLineFeeds(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

}  // namespace

ImpMessages::ImpMessages(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpMessages"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_text = readOnlyText(this, "txtMessages");
    m_details = readOnlyText(this, "txtDetails");
    m_details->hide();
    m_showDetails = new QPushButton(this);
    m_showDetails->setObjectName(QStringLiteral("cmdDetails"));
    m_showDetails->setCheckable(true);
    m_showDetails->setText(UIStrings::GetUIString(mailmessages::Details));
    m_showDetails->hide();
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_ok->setText(UIStrings::GetUIString(buttontext::OK));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_showDetails);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_text, 2);
    box->addWidget(m_details, 1);
    box->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &ImpMessages::accept);
    // Unchecking the button from code hides the pane too, which setDetails relies on.
    connect(m_showDetails, &QPushButton::toggled, m_details, &QWidget::setVisible);
    // Room for 90 columns and 14 lines of the fixed-width text.
    const QFontMetrics fm(m_text->font());
    // In a fixed-width font the M is as wide as other letters: at 8 pixels each, 90 columns make a
    // width of 720.
    resize(fm.horizontalAdvance(QLatin1Char('M')) * 90, fm.lineSpacing() * 14 + m_ok->sizeHint().height());
}

QString ImpMessages::Messages() const
{
    return m_text->toPlainText();
}

void ImpMessages::setMessages(const QString& text)
{
    m_text->setPlainText(withLineFeeds(text));
}

// Text of nothing but white space counts as none. The pane is then emptied and the button
// unchecked, so details from an earlier call do not stay open.
void ImpMessages::setDetails(const QString& text)
{
    const bool any = !text.trimmed().isEmpty();
    m_details->setPlainText(any ? UIStrings::GetUIString(mailmessages::DetailsIntro) + QLatin1Char('\n')
                                      + withLineFeeds(text)
                                : QString());
    m_showDetails->setVisible(any);
    if (!any)
        m_showDetails->setChecked(false);
}

QString sendingErrorsText(const QString& logPath, const QString& entries)
{
    // The double line end leaves one blank line; setMessages turns these line ends into plain line
    // feeds.
    return UIStrings::GetUIString(mailmessages::LogIntro) + logPath + QStringLiteral("\r\n\r\n") + entries;
}

void showSendingErrors(const QString& logPath, const QString& entries, const QString& details, QWidget* parent)
{
    ImpMessages window(parent);
    window.setWindowTitle(UIStrings::GetUIString(mailmessages::Caption));
    window.setMessages(sendingErrorsText(logPath, entries));
    window.setDetails(details);
    window.exec();
}

}  // namespace qel::output
