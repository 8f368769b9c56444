// HeaderLookup: the look-up rows of the header's link-combo and own-list
// cells and what shows them: the list store (rows kept by look-up key and
// read again when stale), the drop-down under a cell, quick find through the
// installed dialog, and the field-path picker of structure cells.
#pragma once

#include "client/data/sdobject.h"
#include "client/grid/gridlookup.h"
#include "client/header/fieldpacking.h"
#include "client/header/headerrecord.h"
#include "platform/variant.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <memory>
#include <optional>

namespace qel {

class QELHeader;

namespace grid {
class DropDown;
}  // namespace grid

namespace header {

class FieldPathPicker;

class HeaderLookup : public QObject {
    Q_OBJECT
public:
    // What the look-ups read of the header beyond its face and ask of the
    // edit pipeline and the scripts (headercontext.cpp answers).
    class Header : public HeaderRecord {
    public:
        // The head record's field holding the ID of a link path's record.
        virtual QString linkIdField(const QString& expr) const = 0;
        virtual void setStatus(const QString& text) = 0;
        // Typed text no row matched may open a link form: the header moves on after it.
        virtual void postLinkFormKey() = 0;
        // Keeps a refusal as the cell's last error.
        virtual void refuse(const QString& error) = 0;
        // Writes a chosen row's key into the record (announced and validated).
        virtual bool store(int row, int col, const CellPtr& cell, const QString& field, const Variant& value) = 0;
        // Runs a cell's script.
        virtual Variant runScript(const QString& name, const CellPtr& cell) = 0;
    };

    HeaderLookup(QELHeader& header, std::unique_ptr<Header> side);
    ~HeaderLookup() override;

    // Where a look-up cell's rows come from (the grid's rules; an own-list
    // cell: the head table); valid false when it has none.
    grid::LinkSource source(const CellPtr& cell) const;
    // The look-up rows of a cell from the list store (read again when another
    // window saved the looked-up table since, or when the cell asks for it,
    // NeedsRequery); archived rows are left out as the document's archive
    // filter says.
    std::unique_ptr<grid::LinkList> list(const CellPtr& cell) const;
    ds::CachePtr cache(const CellPtr& cell) const;
    std::optional<QString> criteria(const CellPtr& cell, const QString& typed, int op) const;
    // The ID of the look-up row whose shown text is the text; nullopt when none.
    std::optional<Variant> idOf(const CellPtr& cell, const QString& text) const;
    std::optional<QString> csvCompletion(const CellPtr& cell, const QString& prefix) const;
    // The look-up keys are display positions: a new packing forgets the rows.
    void clearStore() { m_store.clear(); }

    bool openDropDown(int row, int col);
    bool chooseRow(int listRow);
    bool dropDownOpen() const;
    void hideDropDown();
    grid::DropDown* dropDown() const { return m_drop; }

    bool invokeQFind(bool fromRegister);
    // The quick look-up dialog is open: typed text is not taken meanwhile.
    bool quickFindActive() const { return m_quickFindActive; }

    // A structure cell's button: the field-path picker under the cell.
    void openPathPicker(int row, int col, const CellPtr& cell, const QString& current);
    FieldPathPicker* pathPicker() const { return m_pathPicker; }

protected:
    // Enter in the open drop-down (see enterInDropDown).
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Enter in the open drop-down: the typed text no row begins with goes
    // through the edit pipeline as typed (a link form opens for it, and the
    // header then moves on; otherwise it is refused and stays in the list).
    // True when the key was taken; false lets the list choose its row.
    bool enterInDropDown();
    QString archiveCondition(const QString& objectType) const;
    // The cell's place in the view's viewport, in global coordinates.
    QRect globalRect(int row, int col) const;

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    // The look-up rows read for a cell, by its look-up key (row * 100 + column).
    mutable grid::LinkListStore m_store;
    // The open drop-down, its cell and the cell's text when it opened.
    grid::DropDown* m_drop = nullptr;
    int m_dropRow = -1;
    int m_dropCol = -1;
    QString m_dropTextAtOpen;
    bool m_quickFindActive = false;
    // The field-path picker and the cell it was opened for.
    FieldPathPicker* m_pathPicker = nullptr;
    int m_pathRow = -1;
    int m_pathCol = -1;
};

}  // namespace header
}  // namespace qel
