// The find dialog (QELFind): the user states a find in a data window: the
// field searched, the condition text, the direction, the match and, in
// document windows, whether the record found also becomes a filter of the
// documents, the rows or both. The dialog finds nothing itself: the window
// reads the choices after it closed and hands them to the find runner
// (findrunner.h). windowfind.h is the windows' way to fill, show and read it.
//
// Filling: Mode (findcodes.h findmode::) and InitFilter, ServerID and OB (the
// rows searched, for the completion), CellArray (the part's cells; label
// and expression cells are not offered), FindField (the current cell's
// expression), FindText, Direction, FindFilter and MatchMode. After OK
// (Result) the window reads FieldExpr, FindTxt, Direction, MatchMode,
// FindFilter and Cell.
//
// Typing: a date field takes the program's date typing; with the user's
// setting "Superseek" on, the condition of a listed field other than a memo
// completes (whole field or start of the field) from the values the field
// holds. A field name may be typed: OK takes it only when it is a field of
// the data searched or a path through its links, and takes a number field's
// condition only when it is a number in the user's locale (or a date
// field's when it is a date); otherwise a message says why and the dialog
// stays open.
//
// The dialog is kept: OK, Cancel, Ctrl+F4 and the close box hide it, and it
// starts each showing cancelled.
#pragma once

#include "client/search/findtypeahead.h"
#include "components/dataserver/cache/record_cache.h"
#include "components/layout/cellinfo.h"
#include "shared/datetyping.h"
#include "shared/qelbug.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtWidgets/QDialog>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qel::search {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent = nullptr);
    ~FindDialog() override;

    // --- filling ---------------------------------------------------------------------------------
    int Mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    // The filter entries of the mode; none chosen.
    void InitFilter();
    int16_t ServerID() const { return m_serverID; }
    void setServerID(int16_t serverID);
    const ds::CachePtr& OB() const { return m_rows; }
    void setOB(const ds::CachePtr& rows);
    // The fields from an array of cells (one or two dimensions; Empty elements skipped).
    void CellArray(const Variant& cells);
    void setCells(const std::vector<std::shared_ptr<layout::CellInfo>>& cells);
    // One cell more (cells of type 0 and 3 are not offered).
    void AddItem(const ObjectPtr& cell);
    // Chooses the field of a system name; a name not listed chooses the first field.
    void FindField(const QString& name);
    // The condition, all of it selected.
    void setFindText(const QString& text);
    int Direction() const;
    void setDirection(int direction);
    int MatchMode() const;
    void setMatchMode(int match);
    // The chosen filter entry's code (0 when none).
    int FindFilter() const;
    // Chooses the entry of a code for the mode; an unknown code changes nothing.
    void setFindFilter(int code);

    // Shows the dialog modally; Result.
    bool Show();

    // --- the choices ---------------------------------------------------------------------------------
    bool Result() const { return m_result; }
    // The chosen field's cell; Nothing for a typed name.
    ObjectPtr Cell() const;
    // The chosen field's data type; 0 for a typed name.
    int DataType() const;
    // The field in system names: the cell's expression or the typed name.
    QString FieldExpr() const;
    // The condition as the runner takes it: a number field's number written plainly.
    QString FindTxt() const;

    // --- state (tests, callers) ----------------------------------------------------------------------
    bool dateMode() const { return m_dateMode; }
    bool typeAheadOn() const { return m_superseek; }
    QComboBox* fieldBox() const { return m_cField; }
    QLineEdit* textBox() const { return m_txtFind; }
    QComboBox* directionBox() const { return m_cDirection; }
    QComboBox* matchBox() const { return m_cMatch; }
    QComboBox* filterBox() const { return m_cFilter; }
    QPushButton* okButton() const { return m_cmdOK; }
    QPushButton* cancelButton() const { return m_cmdCancel; }
    // Today's date and the pattern of the date typing (tests).
    DateTyping& dateTyping() { return m_dateTyping; }
    FindTypeAhead& typeAhead() { return m_typeAhead; }
    // The title's text (Find, Find in rows), kept in the user's language.
    void setTitleText(int text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildFace();
    void applyTexts();
    // Shown or activated: the completion setting read, the focus in the condition.
    void activated();
    // The list index of the chosen field (-1: a typed name).
    int chosenIndex() const;
    ObjectPtr cellAt(int index) const;
    void fieldChosen();
    void textChanged();
    void confirm();
    // The type of the field: the chosen entry's, or a typed name's in the rows (0 unknown).
    int fieldType() const;
    // The shown name of the field for messages.
    QString fieldShown() const;
    bool typeAheadApplies() const;
    // A key in the condition box: true when it was handled (swallowed).
    bool conditionKey(QKeyEvent* key);
    bool typeAheadKey(int code);

    QELBug m_bug;
    int m_mode = 0;
    int16_t m_serverID = 0;
    ds::CachePtr m_rows;
    bool m_result = false;
    bool m_dateMode = false;
    bool m_superseek = false;
    Variant m_cells;
    std::map<int, ObjectPtr> m_cellOfIndex;
    QHash<QString, int> m_indexOfText;   // case-folded display text -> first index
    DateTyping m_dateTyping;
    int m_titleText;   // the title's text id
    FindTypeAhead m_typeAhead;

    // The labels of the field, condition, direction, match and filter boxes, in that order.
    enum Label { FieldLabel, ConditionLabel, DirectionLabel, MatchLabel, FilterLabel, LabelCount };
    std::array<QLabel*, LabelCount> m_labels{};
    QComboBox* m_cField = nullptr;
    QLineEdit* m_txtFind = nullptr;
    QComboBox* m_cDirection = nullptr;
    QComboBox* m_cMatch = nullptr;
    QComboBox* m_cFilter = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
};

}  // namespace qel::search
