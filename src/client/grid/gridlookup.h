// The look-ups of grid cells: the value lists of fixed-list, Yes/No and
// scripted cells, the rows of a link cell's register and the search
// conditions typed text turns into, and the drop-down that shows either
// under the current cell.
//
// A value list keeps its entries sorted by text (case ignored, equal texts
// in their given order); an entry is known by its place in the list, so two
// entries with the same text can both be chosen. A link list reads the
// linked register through a record cache of its own ("ID" and the shown
// field) and finds typed text with a condition whose text is always a quoted
// literal: apostrophes doubled, LIKE wildcards typed by the user taken
// literally, numbers and dates checked before they are written.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "platform/variant.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtWidgets/QFrame>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QTableView;

namespace qel::layout {
class CellInfo;
class ValueItems;
}  // namespace qel::layout

namespace qel::grid {

// --- value lists ----------------------------------------------------------------------------------------------------

class ValueList {
public:
    struct Entry {
        QString text;
        Variant value;
    };

    ValueList() = default;
    // A list a script built: a one-dimensional array gives entries whose
    // text and value are the element; a two-dimensional one an entry per
    // first index with the text from the second index's lower bound and the
    // value from its upper bound. Anything else: nullopt.
    static std::optional<ValueList> fromArray(const Variant& list);
    // The entries of a cell's key-value list.
    static ValueList fromItems(const layout::ValueItems& items);
    // Yes (True) and No (False) in the current language.
    static ValueList yesNo();
    // Each distinct non-empty text once (case ignored), as its own value.
    static ValueList distinctTexts(const QStringList& texts);

    int count() const { return int(m_entries.size()); }
    const Entry& at(int index) const { return m_entries.at(std::size_t(index)); }
    // The first entry from `from` on in the direction (`from` itself included)
    // whose text begins with the typed text, case ignored and every
    // character taken literally; -1 when none.
    int find(const QString& typed, int from = 0, bool forward = true) const;
    // The first entry holding the value (texts compared without regard to
    // case); -1 when none.
    int indexOfValue(const Variant& value) const;
    // The places of the entries whose text begins with the typed text (case
    // ignored, every character literal), in the list's order.
    std::vector<int> matching(const QString& typed) const;

private:
    void sortByText();
    std::vector<Entry> m_entries;
};

// --- link lists ------------------------------------------------------------------------------------------------------

// Where a link cell's rows come from.
struct LinkSource {
    QString objectType;   // the register ("" when the rows are the grid's own)
    QString shownField;   // the field the drop-down shows and searches
    QString keyField;     // the row's field that stores the chosen ID
    QString filter;       // the designer's list filter (trusted layout text)
    bool valid = false;
    // Rows of a sub-object of the row: the linked rows' column that holds
    // the row's ID (the list is the current row's rows only).
    QString ownerColumn;
};

// A link field of the grid's rows: the linked object type and the row's
// column that holds the linked row's ID (both "" when the name is no link).
struct LinkedField {
    QString objectType;
    QString keyColumn;
    bool subObject = false;   // the row's own rows (keyColumn: their column holding the row's ID)
};

// The linked register of a link cell from its expression ("@Type#Field#x",
// "LinkField.Shown" with the link field from `linkOf`, or
// ListTable/ListShowField). A link field that holds the row's own rows (a
// sub-object) lists them, and the choice goes into the cell's LinkKeyField
// (none: no list). valid is false when the cell has none.
LinkSource linkSourceOf(const layout::CellInfo& cell, const std::function<LinkedField(const QString&)>& linkOf);

// The linked register of a link-table cell (an N-N link, "Rows.Link.Shown"):
// the rows of the register that the link field of the row's sub-object
// points to (`linkedTypeOf` answers it for "Rows.Link"), shown by the field
// after the second "."; the key field is the row's LinkIDField (the ID the
// row links to now). valid is false for any other expression.
LinkSource linkTableSourceOf(const layout::CellInfo& cell, const std::function<QString(const QString&)>& linkedTypeOf);

// Whether a link cell lists values of the grid's own rows: a link cell
// (types 4, 6, 7) without a "." or "@" in its expression and without a list
// table, or a link-table cell with fewer than two dots. Such a list holds
// the distinct texts the column shows; a choice writes the text.
bool listsOwnRows(const layout::CellInfo& cell);

// How typed text is compared in a search.
enum class SearchType { Like = -6, Equal = -3, AtLeast = -4, Above = -5, AtMost = -2, Below = -1 };

// A search condition over one field, or why typed text makes none.
struct Condition {
    QString text;
    QString error;   // why the typed text does not fit the field
    bool refused = false;
    bool ok() const { return !refused; }
};

// The condition that finds the typed value in the field of the data type:
// a Like search looks for texts that begin with the typed text (its
// wildcards taken literally), the other searches compare. Numbers must be
// numbers and dates dates (error otherwise); texts are quoted literals. A
// number searched in a text field (`fieldType` text: a document number kept
// as text) is checked as a number and compared as a quoted text.
Condition searchCondition(const QString& field, int dataType, SearchType type, const QString& value,
                          int fieldType = 0);

// The condition that finds a row by its ID; nullopt for a value that is no ID.
std::optional<QString> idCondition(const Variant& id);

// The data type a look-up searches its shown field as: the cell's own data
// type when it has one; else what the shown field's name says (a document
// number "DocNo" or an ID "ID..." a number, a document date "DocDate" a
// date); else 0 (the field's own type decides).
int lookupDataType(int cellDataType, const QString& shownField);

// The rows of a link cell: a record cache of the register with "ID", the
// shown field and the register's describing field, ordered by the shown field.
class LinkList {
public:
    LinkList(ds::CachePtr cache, QString shownField, QString detailField = QString())
        : m_cache(std::move(cache)), m_shown(std::move(shownField)), m_detail(std::move(detailField))
    {
    }
    // Opens the register's rows through the server of `like` (rights checked
    // by the server); nullptr when it cannot be opened.
    static std::unique_ptr<LinkList> open(const ds::CachePtr& like, const LinkSource& source);
    // The field a list of the register shows beside the shown field: its
    // name ("Name"), or its code when the name is shown; "" when the
    // register has neither (the structure answers, no rows are read).
    static QString detailFieldOf(const ds::CachePtr& like, const QString& objectType, const QString& shownField);

    const ds::CachePtr& cache() const { return m_cache; }
    const QString& shownField() const { return m_shown; }
    const QString& detailField() const { return m_detail; }
    // How typed text is searched (lookupDataType; 0: as the field's type).
    void setSearchDataType(int dataType) { m_searchType = dataType; }
    // The condition that finds the typed text in the shown field.
    Condition condition(SearchType type, const QString& typed) const;
    // The ID of the first row (in the list's order) whose shown value is
    // not below the typed text; 0 when none or the text does not fit.
    int32_t idAtOrAfter(const QString& typed) const;
    int count() const;
    // The ID and the shown text of the row at a place (0-based).
    Variant idAt(int row) const;
    QString textAt(int row) const;
    // The describing field's text of the row ("" without one).
    QString detailAt(int row) const;
    // The condition that finds the typed text as a user means it: the shown
    // field or the describing field beside it (an article's code or name)
    // begins with it, every character taken literally.
    Condition typedCondition(const QString& typed) const;
    // The place of the first row from `from` on whose shown or describing
    // text begins with the typed text (typedCondition); -1 when none or when
    // the typed text fits neither field (error says why).
    int find(const QString& typed, int from, QString* error = nullptr) const;
    // The place of the row with the ID; -1 when none.
    int rowOfId(const Variant& id) const;
    // The places of every row the typed text finds (as find does), in the
    // list's order; nullopt when the typed text does not fit (error says why).
    std::optional<std::vector<int>> matching(const QString& typed, QString* error = nullptr) const;

private:
    Variant fieldAt(int row, const QString& field) const;
    ds::CachePtr m_cache;
    QString m_shown;
    QString m_detail;
    int m_searchType = 0;
};

// The look-up lists a control keeps, one per key (a grid's column, a
// header cell's place), so that opening a list again reads nothing. A kept
// list is read again when it is stale: another window saved its register
// since it was read (the refresh handler's stamp), its archive condition
// changed, or the caller asks (a cell marked Refresh, a changed design, the
// user's archive options changed). A list of another source under the same
// key is replaced.
class LinkListStore {
public:
    // The archive condition a register's rows take ("" none); an empty
    // function leaves the rows' archive condition alone.
    using ArchiveFilter = std::function<QString(const QString& objectType)>;

    // The rows of the key's list (nullptr when the register cannot be
    // opened). `like` gives the server. The rows take the archive
    // condition, read again when it changed.
    std::unique_ptr<LinkList> rows(int key, const LinkSource& source, const ds::CachePtr& like, bool reread,
                                   const ArchiveFilter& archive);
    bool holds(int key) const { return m_lists.contains(key); }
    // Times the store opened a register (what a kept list saves).
    int reads() const { return m_reads; }
    void remove(int key) { m_lists.remove(key); }
    void clear() { m_lists.clear(); }

private:
    struct Stored {
        ds::CachePtr rows;
        QString objectType, shownField, detailField, filter;
        int64_t readAt = 0;   // the refresh handler's clock when the rows were read
    };
    QHash<int, Stored> m_lists;
    int m_reads = 0;
};

// Sets the rows' archive condition (cache property 56) when it differs and
// reads them again; true when it changed.
bool applyArchiveCondition(const ds::CachePtr& rows, const QString& condition);

// --- the drop-down ------------------------------------------------------------------------------------------------

// The rows a drop-down shows: a value list or a link list (the shown text,
// and a link list's describing text beside it). Typed text narrows the
// rows shown to those it finds; rows are otherwise known by their place in
// the whole list (textAt, find, the drop-down's current row and choice).
class DropDownModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DropDownModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setValueList(ValueList list);
    void setLinkList(std::unique_ptr<LinkList> list);
    const ValueList* valueList() const { return m_link ? nullptr : &m_values; }
    LinkList* linkList() const { return m_link.get(); }
    // The row the typed text finds from `from` on; -1 when none (error: why).
    int find(const QString& typed, int from, QString* error = nullptr) const;
    // The shown and the describing text of a row of the list.
    QString textAt(int row) const;
    QString detailAt(int row) const;
    // The rows of the whole list.
    int listCount() const;
    // Shows only the rows the typed text finds ("" all of them); false (the
    // rows unchanged) when the text does not fit the list's field.
    bool narrow(const QString& typed, QString* error = nullptr);
    // A shown row's place in the list and back (-1 when not shown).
    int listRow(int shownRow) const;
    int shownRow(int listRow) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    ValueList m_values;
    std::unique_ptr<LinkList> m_link;
    std::optional<std::vector<int>> m_shown;   // the list's rows shown; nullopt: all of them
};

// The pop-up list under a cell. Typing narrows the list to the rows the
// typed text finds (shown above the list; Backspace takes a character back),
// the arrow and page keys move, Enter or a click chooses, Esc closes without
// a choice. Rows are known by their place in the whole list.
class DropDown : public QFrame {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent);
    DropDownModel& model() { return *m_model; }
    QTableView* list() const { return m_list; }
    const QString& searchText() const { return m_search; }
    // Shows the list under the rectangle (global coordinates) on the row: as
    // wide as its texts need (the column's width at least), within the
    // screen, above the cell when there is no room below it.
    void popup(const QRect& cell, int currentRow);
    int currentRow() const;
    void setCurrentRow(int row);
    // Types a text into the search (as keys would).
    void typeText(const QString& text);

Q_SIGNALS:
    void chosen(int row);
    // Enter (or Tab) with a typed text that no row begins with; without a
    // receiver the list chooses its current row as before.
    void unmatched(const QString& typed);
    void searchRefused(const QString& reason);
    // The list was hidden, with or without a choice (chosen comes first).
    void closed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void search();
    // The width the texts need, and the columns set to it.
    int fitColumns();
    DropDownModel* m_model;
    QTableView* m_list;
    QLineEdit* m_searchLine;
    QString m_search;
};

}  // namespace qel::grid
