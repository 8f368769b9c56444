// The find runner: carries out one find, filter or order action of a data
// window under the status bar's wait message, and leaves what it found in
// its properties. The window makes a new runner for every action, sets its
// properties and the action, calls Show (which runs the action at once,
// with no window of its own) and reads the results.
//
//   action                    set before                                read after
//   FilterBySelection (0)     FilterCondition, OB, ActiveCell; in a     FilterRestored (shellValues())
//                             document window ActiveControlName and
//                             CIContext
//   Find, FindNext (1, 2)     OB, FindDir, FindField, FindMatch,        FilterCondition and CI (Find
//                             FindText, FindFilter, CI (the find        with a find filter), found()
//                             dialog's Cell), Bookmark
//   FindInRows, FindNext-     as 1, 2 with DataOB = the rows' data      as 1
//   InRows (3, 4)             object
//   SetOrder (5)              OB, Order
//   RemoveOrder (6),          OB
//   RemoveFilter (8)
//   UndoFilter (9)            OB                                        CI, CIContext (the entry taken back)
//
// The runner raises the wait message of its action itself and lowers it
// before a message and when it ends; callers raise none of their own.
//
// A find builds its condition from the field and the text as a filter by
// selection does (findconditions.h: quoted literals, wildcards taken
// literally, numbers and dates read first), so that the filter a find makes
// holds the record found; a field kept in every language beside it (a
// form's Name) is compared by the text the window shows of it in the user's
// language (grid::shownTerm). Directions Down and Up start at the record after
// (before) the current one; All and Last search the whole data. A find that
// finds nothing, or whose text does not fit the field, says so and leaves
// the data on the record at Bookmark. The field must be the cell's own
// expression, a field of the data or a path through its links; any other
// name is refused with a message, never written into a condition.
#pragma once

#include "client/data/sdobject.h"
#include "client/document/docobject.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

#include <functional>

namespace qel::search {

class FindRunner {
public:
    // Action codes.
    static constexpr int FilterBySelection = 0;
    static constexpr int Find = 1;
    static constexpr int FindNext = 2;
    static constexpr int FindInRows = 3;
    static constexpr int FindNextInRows = 4;
    static constexpr int SetOrder = 5;
    static constexpr int RemoveOrder = 6;
    static constexpr int NoAction = 7;
    static constexpr int RemoveFilter = 8;
    static constexpr int UndoFilter = 9;

    FindRunner();
    ~FindRunner();
    FindRunner(const FindRunner&) = delete;
    FindRunner& operator=(const FindRunner&) = delete;

    // --- properties ---------------------------------------------------------------------------
    int Action = NoAction;
    DocObjectPtr OB;              // the window's or part's document object (data object, FInfo, scripts)
    SDObjectPtr DataOB;           // the rows searched by actions 3 and 4
    QString FindField;            // system names; a dotted path through links allowed
    QString FindText;             // before a find it becomes the field's stored form
    int FindDir = 0;              // finddir::
    int FindMatch = 3;            // findmatch::
    int FindFilter = 0;           // findfilter::
    Variant Bookmark;             // where a failed find leaves the data (Empty: where it stood)
    QString FilterCondition;      // action 0: the condition to add; finds: the one made from the record found
    QString Order;                // action 5
    ObjectPtr CI;                 // the cell of the filter (pushed onto the filter history, given back by undo)
    QString CIContext;
    QString ActiveControlName;    // "DocHead", "DocList" or "DocBrow"
    // A second name of CI.
    ObjectPtr& ActiveCell() { return CI; }

    // Runs the action once; a second call while it runs does nothing.
    void Show();

    // --- results beside the properties ------------------------------------------------------------
    // The find found a record (it is the searched data's current record).
    bool found() const { return m_found; }

    // The text (id) of the wait message of an action; 0 for none.
    static int waitTextOf(int action);

private:
    void filterBySelection();
    void find(bool next);
    void setOrder();
    void removeOrder();
    void removeFilter();
    void undoFilter();
    // Changes the descriptor's filter, sets the data's filter from it (then
    // empties the filter stack when asked) and returns to the record that
    // was current. Nothing without data or descriptor.
    void refilter(const std::function<void(FormInfo&)>& change, bool clearStack);
    // Shows a message with the wait message lowered first.
    void tell(const QString& text, int32_t style);

    QELBug m_bug;
    bool m_running = false;
    bool m_found = false;
    class Wait;
    Wait* m_wait = nullptr;
};

}  // namespace qel::search
