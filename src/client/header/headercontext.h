// HeaderContext: what the header's collaborators share. The face (QELHeader)
// owns one and hands it to each collaborator: the document object, the
// record the header edits, the cell array and its packing, the display
// array, the view, the state of an edit and a save, and the collaborators
// themselves, so that one can ask another (the edit pipeline the look-ups,
// the keys the navigation). Public members of the face are reached through
// `face`; nothing reads the face's private fields.
#pragma once

#include "client/document/docobject.h"
#include "client/header/fieldpacking.h"
#include "client/header/headerbuttons.h"
#include "client/header/headerdesigner.h"
#include "client/header/headerediting.h"
#include "client/header/headerkeys.h"
#include "client/header/headerlayout.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"
#include "client/header/headerrates.h"
#include "client/header/headerscripting.h"
#include "components/layout/displayarray.h"
#include "components/layout/sheetinfo.h"
#include "shared/qelbug.h"

#include <functional>
#include <memory>

namespace qel {

class QELHeader;

namespace header {

class HeaderModel;
class HeaderNavigation;
class HeaderView;

struct HeaderContext {
    explicit HeaderContext(QELHeader& header);
    ~HeaderContext();
    HeaderContext(const HeaderContext&) = delete;
    HeaderContext& operator=(const HeaderContext&) = delete;

    // The head record's cache (the row-edit cache, or the full cache itself); null when unbound.
    ds::CachePtr headCache() const;
    // The document has a change: the container hears of the first one, the host of each.
    void announce();
    // The header's status text, also shown in the program's status line.
    void setStatus(const QString& text);
    // True when a shown required cell is empty; a header with shown required
    // cells marks its document (and the script owner) as one with required fields.
    bool scanRequiredFields();
    // The designer or the view-all-fields switch shows every cell.
    bool designOrViewAll() const;
    // Posts one of the header's own messages (header::msg) to itself.
    void post(int msgId) const { postMessage(msgId); }

    QELHeader& face;
    QELBug bug;
    DocObjectPtr doc;
    HeaderModel* model = nullptr;
    HeaderView* view = nullptr;
    std::shared_ptr<layout::DSInfo> layout;
    CellGrid cells;
    FieldPacking packing;
    bool packingMade = false;
    std::shared_ptr<layout::DisplayArray> display;
    SDObjectPtr source;   // the document's data object
    SDObjectPtr head;     // the row-edit cache the header edits
    Variant bookmark;
    int32_t formId = 0;
    int32_t targetId = 0;
    bool fullCache = false;
    bool addingNew = false;
    bool addNewByOld = false;
    QString newByOldMode;
    bool loadPending = false;
    bool refreshPosted = false;
    bool requiredFieldsExist = false;
    QString status;
    int32_t saveErrorNumber = 0;
    // Set by the face: queues a message to its handler.
    std::function<void(int)> postMessage;

    // The collaborators, one job each.
    std::unique_ptr<HeaderLayout> layoutWork;
    std::unique_ptr<CellEditing> editing;
    std::unique_ptr<HeaderNavigation> navigation;
    std::unique_ptr<HeaderScripting> scripting;
    std::unique_ptr<HeaderDesigner> designer;
    std::unique_ptr<CellButtons> buttons;
    std::unique_ptr<HeaderKeys> keys;
    std::unique_ptr<LinkForms> links;
    std::unique_ptr<HeaderLookup> lookup;
    std::unique_ptr<ExchangeRates> rates;
};

// The context's side of the interfaces of the collaborators that have their
// own: what each reads of the header and asks of the other collaborators.
std::unique_ptr<HeaderLayout::Header> layoutSide(HeaderContext& ctx);
std::unique_ptr<LinkForms::Header> linksSide(HeaderContext& ctx);
std::unique_ptr<HeaderDesigner::Header> designerSide(HeaderContext& ctx);
std::unique_ptr<CellEditing::Header> editingSide(HeaderContext& ctx);
std::unique_ptr<HeaderLookup::Header> lookupSide(HeaderContext& ctx);
std::unique_ptr<HeaderScripting::Header> scriptingSide(HeaderContext& ctx);
std::unique_ptr<ExchangeRates::Header> ratesSide(HeaderContext& ctx);
std::unique_ptr<CellButtons::Header> buttonsSide(HeaderContext& ctx);
std::unique_ptr<HeaderKeys::Header> keysSide(HeaderContext& ctx);

}  // namespace header
}  // namespace qel
