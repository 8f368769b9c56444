// HeaderScripting: the header as the scripts see it. The cell context a cell
// script runs in ("Doc"'s CurrentCell, EditKind, Text, LinkText, Value,
// ButtonCell), running a cell's script, the requests of the form's scripts
// it answers (Doc.DataChanged, RefreshData, RefreshHeader with a field,
// ReloadSheet), and the header's own script object, which the layout script
// of the form designer is given under "QELHead".
#pragma once

#include "client/header/fieldpacking.h"
#include "platform/variant.h"

#include <memory>

namespace qel {

class QELDocObject;
class QELHeader;
class ScriptDocEvents;
using DocObjectPtr = std::shared_ptr<QELDocObject>;

namespace header {

class HeaderScripting {
public:
    // What the scripts' cell context reads of the header beyond its face
    // (headersides.cpp answers from the link forms, the designer and the look-ups).
    class Header {
    public:
        virtual ~Header() = default;
        // The record a link cell's form chose, and its text.
        virtual int32_t linkId() const = 0;
        virtual QString linkText() const = 0;
        // A structure cell's shown path in the identifier language.
        virtual QString identifierPath(const QString& shown) const = 0;
        // The key field a look-up cell stores ("" when it has no look-up).
        virtual QString lookupKeyField(const CellPtr& cell) const = 0;
    };

    HeaderScripting(QELHeader& header, std::unique_ptr<Header> side);
    ~HeaderScripting();

    // Runs a script of the document for a cell (its context filled first); True for an empty name.
    Variant run(const QString& name, const CellPtr& cell, bool asButton = false);
    // The script context of a cell (see QELHeader::initProxies).
    void initProxies(CellPtr cell, int row, int col, bool asButton);
    // The window's script owner (the header's own document object without one).
    DocObjectPtr owner() const;
    // The header's own script object ("QELHead" of a layout script).
    ObjectPtr scriptObject();
    // The form scripts' requests reach the header (take) or no longer (drop).
    void takeEvents();
    void dropEvents();
    // The layout script of the designer: given the header, then asked to make it.
    bool initLayoutScript(const Variant& host);
    bool executeLayoutScript(Variant& host);

private:
    Variant cellValue(const CellPtr& cell, const QString& shown) const;

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
    // What answers the form scripts' requests, and the script owner it is registered with.
    std::shared_ptr<ScriptDocEvents> m_events;
    std::weak_ptr<QELDocObject> m_eventsOwner;
    ObjectPtr m_object;
};

}  // namespace header
}  // namespace qel
