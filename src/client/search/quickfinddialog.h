// The quick find dialog: the small look-up behind link cells, the header's
// look-ups and the field editors' pop-ups. The user types one text; the
// dialog narrows the caller's rows to those whose field holds it (within the
// caller's base filter), shows the hits and closes with a chosen record, a
// request for a new record with the typed text (when the caller offers it),
// or nothing.
//
// Keys: Return in the text box searches (or, before anything was typed,
// takes the current hit); Down goes to the hits; Return or a double click
// on a hit takes it; Esc and Ctrl+F4 cancel. A kept instance hides on close,
// starts each showing cancelled and searches again when shown with a text.
// The window's place is kept in the user settings ("QFLeft", "QFTop",
// "QFWidth", "QFHeight", twips).
#pragma once

#include "client/grid/quickfind.h"
#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"
#include "shared/qelbug.h"

#include <QtWidgets/QDialog>

class QLineEdit;
class QPushButton;

namespace qel::search {

class HitsView;

class QuickFindDialog : public QDialog {
    Q_OBJECT
public:
    // The smallest inner size, in twips.
    static constexpr int MinWidthTwips = 3705;
    static constexpr int MinHeightTwips = 2355;

    explicit QuickFindDialog(QWidget* parent = nullptr);
    ~QuickFindDialog() override;

    // The field searched and shown, and its column header (empty: the field).
    void setFieldName(const QString& field, const QString& caption = QString());
    QString fieldName() const { return m_field; }
    // The base condition every search keeps.
    void setFilter(const QString& filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    // The rows are the caller's own list: giving them leaves their filter
    // as it is (the first search sets it).
    void setFromRegister(bool on) { m_fromRegister = on; }
    bool fromRegister() const { return m_fromRegister; }
    // The rows searched (nullptr: none, no hits); they get the base filter at
    // once (not the caller's own list). The hits start on the record with the
    // ID startId when it is among them, else on the first.
    void setDataOB(const ds::CachePtr& rows, const Variant& startId = Variant());
    const ds::CachePtr& dataOB() const { return m_rows; }
    // The search text, trimmed both ways.
    void setSearchString(const QString& text);
    QString searchString() const;
    // "New" is offered (enabled while a text is typed).
    void setAllowAddNew(bool on);
    bool allowAddNew() const { return m_allowAddNew; }

    bool canceled() const { return m_canceled; }
    bool addNewPressed() const { return m_addNewPressed; }
    // The ID of the record at the hits' current row; the rows are moved to
    // that record. 0 when there is none.
    int32_t ID();
    // The condition of the last search (the base filter included).
    QString searchCondition() const { return m_condition; }
    // What the last showing ended with (a choice of no record is none).
    grid::QuickFindAnswer answer();

    // Searches the rows for the text (the Search button).
    void search();

    QLineEdit* searchBox() const { return m_text; }
    QPushButton* searchButton() const { return m_search; }
    HitsView* hits() const { return m_hits; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* cancelButton() const { return m_cancel; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    // A title set by the caller widens the window to show it whole.
    void changeEvent(QEvent* event) override;

private:
    // The hits' columns: the searched field, and beside a code the record's name.
    void setHitsColumns();
    void typed();
    void choose();
    void askNew();
    // The hits read again: the first row current, the buttons by the count.
    void showHits(const Variant& at);
    void enterHits();
    void restorePlace();
    void savePlace();

    QELBug m_bug;
    QLineEdit* m_text = nullptr;
    QPushButton* m_search = nullptr;
    HitsView* m_hits = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_select = nullptr;
    QPushButton* m_cancel = nullptr;

    ds::CachePtr m_rows;
    QString m_field;
    QString m_fieldCaption;
    QString m_filter;
    QString m_condition;
    bool m_fromRegister = false;
    bool m_allowAddNew = false;
    bool m_canceled = true;
    bool m_addNewPressed = false;
};

// Shows a new dialog for the request, modally over the window the user works
// in, and answers what the user chose (a chosen record's ID read while the
// rows still have the dialog's filter).
grid::QuickFindAnswer runQuickFind(const grid::QuickFindRequest& request);

// Puts runQuickFind in the grid's and the header's quick find.
void installQuickFind();

}  // namespace qel::search
