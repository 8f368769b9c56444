/*
 * Shows the report and printer in force beside the user's default pair, and keeps the two apart
 * until a button copies one to the other. The report and printer boxes hold the active choice; the
 * default's ID and description are kept in members, because its two text boxes only display them.
 * Descriptions travel as text: one is built from the boxes to be sent out, and a received one is
 * taken apart to select a printer. Reports and printers should be filled in before a default is
 * set, since its display looks names up in both boxes.
 */
#include "client/design/formprops/reportpage.h"

#include "client/design/formprops/pagecaption.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace qel::design {

namespace {

// Finds the first line that starts with the key and an equals sign, in any case, and gives the
// trimmed rest; without such a line the result is empty. From "Data=Orders", CR LF,
// "Printer=Laser" the key "Printer" yields "Laser".
QString lineValue(const QString& description, const QString& key)
{
    for (const QString& line : description.split(QRegularExpression(QStringLiteral("\\r\\n|\\n|\\r"))))
        if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

}  // namespace

ReportPage::ReportPage(QWidget* parent)
    : QWidget(parent),
      m_active(new QGroupBox(this)),
      m_dataLabel(new QLabel(m_active)),
      m_data(new QLineEdit(m_active)),
      m_reportLabel(new QLabel(m_active)),
      m_reports(new QComboBox(m_active)),
      m_printerLabel(new QLabel(m_active)),
      m_printers(new QComboBox(m_active)),
      m_defaults(new QGroupBox(this)),
      m_defaultLabel(new QLabel(m_defaults)),
      m_default(new QLineEdit(m_defaults)),
      m_defaultPrinterLabel(new QLabel(m_defaults)),
      m_defaultPrinter(new QLineEdit(m_defaults)),
      m_useDefault(new QPushButton(m_defaults)),
      m_setDefaultButton(new QPushButton(m_defaults))
{
    auto* active = new QGridLayout(m_active);
    active->addWidget(m_dataLabel, 0, 0);
    active->addWidget(m_data, 0, 1);
    active->addWidget(m_reportLabel, 1, 0);
    active->addWidget(m_reports, 1, 1);
    active->addWidget(m_printerLabel, 2, 0);
    active->addWidget(m_printers, 2, 1);
    active->setColumnStretch(1, 1);
    // The data object is set by the dialog and only shown here.
    m_data->setEnabled(false);

    auto* defaults = new QGridLayout(m_defaults);
    defaults->addWidget(m_defaultLabel, 0, 0);
    defaults->addWidget(m_default, 0, 1, 1, 2);
    defaults->addWidget(m_defaultPrinterLabel, 1, 0);
    defaults->addWidget(m_defaultPrinter, 1, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_useDefault);
    buttons->addWidget(m_setDefaultButton);
    defaults->addLayout(buttons, 2, 0, 1, 3);
    defaults->setColumnStretch(1, 1);
    for (QLineEdit* e : {m_default, m_defaultPrinter}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    // Stays off until setDefault receives an ID other than 0.
    m_useDefault->setEnabled(false);

    auto* page = new QVBoxLayout(this);
    page->addWidget(m_active);
    page->addWidget(m_defaults);
    page->addStretch(1);

    // The activated signal comes only from a choice by the user, so filling the box or calling
    // setId does not mark the page as changed.
    connect(m_reports, &QComboBox::activated, this, [this] {
        m_changed = true;
        QString description;
        // The receiver fills the string through the reference, so it must be connected directly;
        // if it stays empty, the printer choice is left alone.
        Q_EMIT queryDescription(id(), description);
        if (!description.isEmpty())
            showDescription(description);
    });
    connect(m_printers, &QComboBox::activated, this, [this] { m_changed = true; });
    // Selecting from code sends no activated signal, so the change has to be marked here by hand.
    connect(m_useDefault, &QPushButton::clicked, this, [this] {
        setId(m_defaultId);
        showDescription(m_defaultDescription);
        m_changed = true;
    });
    // The receiver refuses by setting cancel; the default shown on the page then stays as it was.
    // The description is taken once, so the text sent out and the text kept are the same.
    connect(m_setDefaultButton, &QPushButton::clicked, this, [this] {
        bool cancel = false;
        const QString d = description();
        Q_EMIT setDefaultReport(id(), d, cancel);
        if (!cancel)
            setDefault(id(), d);
    });
}

void ReportPage::setLabel(const QString& key, const QString& text)
{
    setPageCaption({{"active", m_active},
                    {"name", m_reportLabel},
                    {"data", m_dataLabel},
                    {"printer", m_printerLabel},
                    {"default", m_defaults},
                    {"defreport", m_defaultLabel},
                    {"defprn", m_defaultPrinterLabel},
                    {"btnusedefault", m_useDefault},
                    {"btnsetdefault", m_setDefaultButton}},
                   key, text);
}

void ReportPage::setDataObject(const QString& name)
{
    m_data->setText(name);
}

void ReportPage::setPrinters(const QString& defaultEntry, const QStringList& printers)
{
    m_printers->clear();
    // The first entry carries an empty string as data, which description() reads as no printer of
    // its own.
    m_printers->addItem(defaultEntry, QString());
    for (const QString& p : printers)
        m_printers->addItem(p, p);
}

// Keeps each report ID once in the box: a repeated ID is refused with false, even under another
// name.
bool ReportPage::add2Saved(const QString& name, int32_t id)
{
    if (m_reports->findData(id) >= 0)
        return false;
    m_reports->addItem(name, id);
    return true;
}

int32_t ReportPage::id() const
{
    return m_reports->currentIndex() < 0 ? 0 : m_reports->currentData().toInt();
}

// An ID that is not in the box leaves the current selection in place.
void ReportPage::setId(int32_t id)
{
    const int index = m_reports->findData(id);
    if (index >= 0)
        m_reports->setCurrentIndex(index);
}

// Keeps the ID and description even when the report is not in the box; only its name then shows
// empty. With ID 0, or without a printer line, the printer box shows the first printer entry.
void ReportPage::setDefault(int32_t id, const QString& description)
{
    m_defaultId = id;
    m_defaultDescription = description;
    const int index = m_reports->findData(id);
    m_default->setText(id != 0 && index >= 0 ? m_reports->itemText(index) : QString());
    const QString printer = printerOf(description);
    m_defaultPrinter->setText(printer.isEmpty() || id == 0 ? m_printers->itemText(0) : printer);
    m_useDefault->setEnabled(id != 0);
}

QString ReportPage::description() const
{
    QString out = QStringLiteral("Data=") + m_data->text();
    const QString printer = m_printers->currentData().toString();
    if (!printer.isEmpty())
        out += QStringLiteral("\r\nPrinter=") + printer;
    return out;
}

QString ReportPage::printerOf(const QString& description)
{
    return lineValue(description, QStringLiteral("Printer"));
}

// A description without a printer selects the first entry; a printer that is not in the list
// leaves the selection unchanged.
void ReportPage::showDescription(const QString& description)
{
    const QString printer = printerOf(description);
    const int index = printer.isEmpty() ? 0 : m_printers->findData(printer);
    if (index >= 0)
        m_printers->setCurrentIndex(index);
}

}  // namespace qel::design
