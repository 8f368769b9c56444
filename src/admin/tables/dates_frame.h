// The dates frame of the options page: the unclosed and the next fiscal year
// (from the year boundaries of BRAccountingYear, each the last day of a
// year) and the closing date of each business area (the options DateFixed/
// <area> for all users), in the program's date pattern.
#pragma once

#include <QtCore/QDate>
#include <QtWidgets/QGroupBox>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qel::ds {
class QELServ;
}

#include <functional>
#include <optional>

namespace qel::admin {

// The business areas with a closing date, in the frame's order.
struct ClosingArea {
    const char* box;      // the box's object name
    const char* button;   // the button's object name
    int label;            // caption text of the label
    int buttonText;       // caption text of the button
    const char* name;     // the option's name in DateFixed
};
extern const std::array<ClosingArea, 8> closingAreas;

// The two fiscal years the frame shows; an invalid date where there is none.
struct FiscalYears {
    QDate unclosedBegin;
    QDate unclosedEnd;
    QDate nextBegin;
    QDate nextEnd;
};
// From the boundaries, newest first.
FiscalYears fiscalYearsOf(const std::vector<QDate>& boundariesNewestFirst);

class AdminDatabase;

class DatesFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit DatesFrame(AdminDatabase& db, QWidget* parent = nullptr);
    ~DatesFrame() override;

    void setLanguage();
    // Reads the years and closing dates of the database; false when a read
    // failed (the boxes then show what was read before it).
    bool loadDates(ds::QELServ& server);
    void clearDates();

    const FiscalYears& years() const { return m_years; }
    QDate closingDate(std::size_t area) const { return m_closing[area]; }
    QLineEdit* box(const char* name) const;
    QPushButton* button(const char* name) const;

    // The work of the buttons: the next year's typed dates, a new fiscal
    // year (its end asked for), an area's period closed up to its typed date.
    void changeNextYear();
    void newFiscalYear();
    void closeArea(std::size_t area);

    // Asks for the new year's end, proposing one; nullopt when cancelled.
    // The program's input box by default, a test's script otherwise.
    using EndAsker = std::function<std::optional<QString>(const QString& proposed)>;
    static EndAsker& endAsker();

    // The first fiscal year of a database without one, asked for until two
    // dates are given, the end after the begin (cancel asks again), and
    // written as its two boundaries. False when the database has a year.
    bool askFirstYear();
    // Asks for a year's begin and end, proposing them; nullopt when cancelled.
    using YearAsker = std::function<std::optional<std::pair<QString, QString>>(const QString& begin, const QString& end)>;
    static YearAsker& yearAsker();

private:
    void boxEdited(QLineEdit* box);
    struct Widgets;
    AdminDatabase& m_db;
    std::unique_ptr<Widgets> m_w;
    FiscalYears m_years;
    std::array<QDate, 8> m_closing;
};

}  // namespace qel::admin
