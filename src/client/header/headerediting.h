// CellEditing: the header's edit pipeline. An edit begins when the cell may
// be edited (its When script, its entry script); the typed text is checked
// and converted by the cell's kind and data type (a look-up cell's text to
// the ID of its row, a value list's text to its key, a number cell's plain
// arithmetic; nothing typed is run as a script), written into the head
// record, and the cell's Valid script runs. A refused text is reported
// (error()) and nothing is written. Also the typing helpers of the editor:
// type-ahead and the next free code.
#pragma once

#include "client/data/sdobject.h"
#include "client/grid/gridlookup.h"
#include "client/header/fieldpacking.h"
#include "client/header/headerrecord.h"
#include "platform/variant.h"

#include <QtCore/QString>

#include <memory>
#include <optional>

class QLineEdit;

namespace qel {

class QELHeader;

namespace header {

class CellEditing {
public:
    // What the edit pipeline reads of the header beyond its face and asks of
    // the scripts, the look-ups, the link forms and the rates
    // (headercontext.cpp answers).
    class Header : public HeaderRecord {
    public:
        // The document has a change.
        virtual void announce() = 0;
        // Runs a cell's script.
        virtual Variant runScript(const QString& name, const CellPtr& cell) = 0;
        // The edit kind the last cell script left in its cell context.
        virtual int scriptedEditKind() const = 0;
        // Where a look-up cell's rows come from; the ID of the row whose shown
        // text is text; the completion of a value-list cell's typed prefix.
        virtual grid::LinkSource lookupSource(const CellPtr& cell) const = 0;
        virtual std::optional<Variant> lookupId(const CellPtr& cell, const QString& text) const = 0;
        virtual std::optional<QString> csvCompletion(const CellPtr& cell, const QString& prefix) const = 0;
        // The quick look-up dialog is open: typed text is not taken meanwhile.
        virtual bool quickFindActive() const = 0;
        // Typed text no row matched: the cell's link form opens after the edit ends.
        virtual void openLinkFormLater(int row, int col) = 0;
        // The document's rates before a currency (else deal-date) change, and
        // their check posted after it.
        virtual void backupRates(bool currencyChanged) = 0;
        virtual void postRatesCheck() = 0;
    };

    CellEditing(QELHeader& header, std::unique_ptr<Header> side);
    ~CellEditing();

    // A typed text as the value a field takes, or why it does not fit.
    struct Conversion {
        bool ok = false;
        Variant value;
        QString field;
        QString error;
        // Typed text no look-up row matched in a link combo with a link
        // form: the form opens instead (message 10), nothing is written.
        bool opensLinkForm = false;
    };
    Conversion convert(const CellPtr& cell, const QString& typed) const;

    // May the cell be edited (keyAscii: the key that starts the edit, 0 none).
    bool begin(int row, int col, int keyAscii);
    // The open editor was closed without its text: a document that only this
    // typing had changed is unchanged again.
    void cancelled();
    // Text is being typed: the document has a change.
    void noteTyping();
    // A typed text for a cell: checked, converted, written, validated; false when refused.
    bool commit(int row, int col, const QString& text);
    // Whether the typed text would be taken.
    bool accepts(int row, int col, const QString& text, QString* error) const;
    // Writes a converted value into the head record: the document moves for
    // an own-list cell, rates are checked again after a currency or date
    // change, the Valid script runs. False when the record refuses it.
    bool store(int row, int col, const CellPtr& cell, const QString& field, const Variant& value);
    // The cell's Valid script; its answer is kept in the record's validity field.
    void validate(const CellPtr& cell);
    // The ID field behind a link path's link ("Partner.Name": IDPartner or the link's column).
    QString linkIdField(const QString& expr) const;
    // The editor's type-ahead (see QELHeader::typeAhead).
    bool typeAhead(QLineEdit* editor, QChar key);
    // Ctrl+D in a register's code cell (see QELHeader::proposeNextCode).
    bool proposeNextCode(QLineEdit* editor);
    // Why the last text was refused ("" after a taken one).
    const QString& error() const { return m_cellError; }
    // The editor refused a text itself (its mask or length): that is the reason shown.
    void refuse(const QString& error) { m_cellError = error; }

private:
    // The cell's Script when its list or value must be worked out again on
    // entering it (NeedsRequery, or a Data cell marked Refresh); the edit
    // kind the script left in "Doc" becomes the cell's.
    void runEntryScript(const CellPtr& cell);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    QString m_cellError;
    bool m_changedByOpenEdit = false;   // the open edit alone made the document changed
};

}  // namespace header
}  // namespace qel
