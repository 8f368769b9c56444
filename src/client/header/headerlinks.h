// LinkForms: the link forms a header cell opens and the answers it waits
// for. A link form gets a random answer suffix that only the opened window
// knows; the header registers "cmdSelectRecordID" or "cmdMLinkChanged" plus
// the suffix once, takes the answer once and writes the chosen record into
// the cell. Also the one-shot grant of "cmdBQForceEdit" from the opener, and
// the link form that typed text no look-up row matched asks for (message 10).
#pragma once

#include "client/data/sdobject.h"
#include "client/header/fieldpacking.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/commands.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qel {

class QELHeader;

namespace header {

class LinkForms {
public:
    // What the link forms read of the header beyond its face and ask of the
    // look-ups and the edit pipeline (headercontext.cpp answers).
    class Header {
    public:
        virtual ~Header() = default;
        // The document's data object; null when unbound.
        virtual SDObjectPtr source() const = 0;
        // The head record's cache; null when unbound.
        virtual ds::CachePtr headCache() const = 0;
        // The key field of the cell's look-up; nullopt when the cell has none.
        virtual std::optional<QString> lookupKeyField(const CellPtr& cell) const = 0;
        // The head record's field holding the ID of a link path's record.
        virtual QString linkIdField(const QString& expr) const = 0;
        // The ID of the look-up row whose shown text is text.
        virtual std::optional<Variant> idOf(const CellPtr& cell, const QString& text) const = 0;
        // The document has a change.
        virtual void announce() = 0;
        // Runs the cell's Valid script.
        virtual void validate(const CellPtr& cell) = 0;
    };

    LinkForms(QELHeader& header, std::unique_ptr<Header> side);
    ~LinkForms();

    // The cell names a form its link opens.
    static bool hasLinkForm(const CellPtr& cell);
    // Opens the cell's link form (the host's, else through the window's form
    // cache) and waits for its answer unless locked.
    void open(const CellPtr& cell, bool locked);
    // Shift+F4 or Ctrl+Shift+F2 (asDocument) on a link cell: the cell's link
    // form, starting on the record whose shown text is seekText when given.
    void openByKey(int row, int col, bool asDocument, const QString& seekText);
    // Typed text matched no look-up row: message 10 opens the cell's link form.
    void markPending(int row, int col);
    bool pending() const { return m_pending; }
    int pendingRow() const { return m_pendingRow; }
    int pendingCol() const { return m_pendingCol; }
    void openPending();
    // A record was chosen in a link form (or typed text asks for one): the
    // cell's button opens the link form instead of its list.
    bool chosen() const { return m_chosen; }
    // The last answer's ID and shown text (the cell scripts' Value and LinkText).
    int32_t linkId() const { return m_linkId; }
    const QString& linkText() const { return m_linkText; }
    // The answer commands of the waited-for form; handled false: not one of them.
    bool answer(const QString& command, Args& params, bool& handled);
    // The opener grants one "cmdBQForceEdit" for a source type.
    void grantForceEdit(const QString& sourceType) { m_forceEditGrant = sourceType; }
    bool forceEditAnswer(Args& params);
    // Stops waiting for an answer (the answer command is unregistered).
    void dropWait();

private:
    void waitFor(const CellPtr& cell, const QString& suffix, bool multi);
    // Opens the cell's link form through the window's form cache; the suffix
    // the form answers under, "" when nothing opened.
    QString showForm(const CellPtr& cell, const QString& suffix, bool locked);
    QString command(bool multi) const;
    bool selectAnswer(Args& params);
    bool multiLinkAnswer(Args& params);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    // The link form waited for: the suffix of the answer commands (known
    // only to the window it opened) and what it waits for.
    QString m_suffix;
    bool m_waitSelect = false;
    bool m_waitMLink = false;
    CellPtr m_cell;
    QString m_forceEditGrant;
    bool m_pending = false;
    int m_pendingRow = -1;
    int m_pendingCol = -1;
    int32_t m_linkId = 0;
    QString m_linkText;
    bool m_chosen = false;
    // Ctrl+Shift+F2: the link opens the linked record's document form.
    bool m_asDocument = false;
    // Shift+F4 in a link combo's editor: the typed text whose record the form starts on.
    QString m_seekText;
};

}  // namespace header
}  // namespace qel
