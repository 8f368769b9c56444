// The report page of the form properties dialog: the report and printer in
// force for the window, and the user's default report with its printer.
// Like the filter page it touches no database and asks the dialog through
// signals. An entry's description is lines "Data=<object>" and
// "Printer=<device>" (CR LF between).
#pragma once

#include <QtWidgets/QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qel::design {

class ReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ReportPage(QWidget* parent = nullptr);

    // Captions by key: "Active", "Name", "Data", "Printer", "Default",
    // "DefReport", "DefPrn", "btnUseDefault", "btnSetDefault".
    void setLabel(const QString& key, const QString& text);
    void setDataObject(const QString& name);
    // The printers offered after the first entry ("<default printer>").
    void setPrinters(const QString& defaultEntry, const QStringList& printers);
    bool add2Saved(const QString& name, int32_t id);
    int32_t id() const;
    void setId(int32_t id);
    int32_t defaultId() const { return m_defaultId; }
    void setDefault(int32_t id, const QString& description);
    // "Data=...\r\nPrinter=..." of the active settings ("" printer: the default one).
    QString description() const;
    bool changed() const { return m_changed; }

    QComboBox* reports() const { return m_reports; }
    QComboBox* printers() const { return m_printers; }
    QLineEdit* defaultBox() const { return m_default; }
    QLineEdit* defaultPrinterBox() const { return m_defaultPrinter; }
    QPushButton* useDefaultButton() const { return m_useDefault; }
    QPushButton* setDefaultButton() const { return m_setDefaultButton; }

    static QString printerOf(const QString& description);

Q_SIGNALS:
    void queryDescription(int32_t id, QString& description);
    void setDefaultReport(int32_t id, const QString& description, bool& cancel);

private:
    void showDescription(const QString& description);

    QGroupBox* m_active;
    QLabel* m_dataLabel;
    QLineEdit* m_data;
    QLabel* m_reportLabel;
    QComboBox* m_reports;
    QLabel* m_printerLabel;
    QComboBox* m_printers;
    QGroupBox* m_defaults;
    QLabel* m_defaultLabel;
    QLineEdit* m_default;
    QLabel* m_defaultPrinterLabel;
    QLineEdit* m_defaultPrinter;
    QPushButton* m_useDefault;
    QPushButton* m_setDefaultButton;
    int32_t m_defaultId = 0;
    QString m_defaultDescription;
    bool m_changed = false;
};

}  // namespace qel::design
