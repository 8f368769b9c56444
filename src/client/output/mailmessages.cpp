#include "client/output/mailmessages.h"

#include "shared/uistrings.h"

#include <QtGui/QFontDatabase>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::output {

ImpMessages::ImpMessages(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImpMessages"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("txtMessages"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_ok = new QPushButton(this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_ok->setText(UIStrings::GetUIString(buttontext::OK));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto* box = new QVBoxLayout(this);
    box->addWidget(m_text, 1);
    box->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &ImpMessages::accept);
    // Room for 90 columns and 14 lines of the fixed-width text.
    const QFontMetrics fm(m_text->font());
    resize(fm.horizontalAdvance(QLatin1Char('M')) * 90, fm.lineSpacing() * 14 + m_ok->sizeHint().height());
}

QString ImpMessages::Messages() const
{
    return m_text->toPlainText();
}

void ImpMessages::setMessages(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_text->setPlainText(lines);
}

QString sendingErrorsText(const QString& logPath, const QString& entries)
{
    return UIStrings::GetUIString(mailmessages::LogIntro) + logPath + QStringLiteral("\r\n\r\n") + entries;
}

void showSendingErrors(const QString& logPath, const QString& entries, QWidget* parent)
{
    ImpMessages window(parent);
    window.setWindowTitle(UIStrings::GetUIString(mailmessages::Caption));
    window.setMessages(sendingErrorsText(logPath, entries));
    window.exec();
}

}  // namespace qel::output
