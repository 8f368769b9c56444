// The date picker of date cells: a month calendar with month buttons, a
// "Today" link, OK and Cancel. Opens on the cell's date (today when it has
// none); remembers where the user left it and shows 1 to 5 months side by
// side as the user setting "NumberOfMonths" says.
#pragma once

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace qel::header {

// The month step of the month buttons: the next (+1) or previous (-1)
// month on the same day, the day lowered to the month's last day where it
// has fewer (31 January -> 28/29 February), over year ends.
QDate stepMonth(const QDate& date, int direction);
// The setting's month count forced into 1..5.
int monthsShown(int setting);

class DatePicker : public QDialog {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr);
    ~DatePicker() override;

    // The date to start from (an invalid date: today); after OK the chosen one.
    QDate Value() const { return m_value; }
    void setValue(const QDate& date);
    bool Canceled() const { return m_canceled; }
    QDate shownDate() const;
    int months() const { return m_months; }

    void nextMonth();
    void previousMonth();
    void chooseToday();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectionChanged();
    void savePlace();

    QCalendarWidget* m_view = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_today = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QDate m_value;
    QDate m_marked;
    bool m_canceled = true;
    bool m_initialized = false;
    int m_months = 1;
};

}  // namespace qel::header
