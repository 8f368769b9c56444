/*
 * Builds the state the header's collaborators share and joins the collaborators to one another.
 * Each collaborator declares an interface of what it needs; the classes here implement those
 * interfaces by holding a reference to the context and forwarding each call to the context or to
 * the collaborator that does the job. The forwarding looks up its target at the time of the call,
 * so a side can be made before its targets exist, but they must be set before it is used. Changes
 * to the record meet in announce, and work that should not run inside the current call is posted
 * as a message.
 */
#include "client/header/headercontext.h"

#include "client/document/dochooks.h"
#include "client/header/currencydialog.h"
#include "client/document/docsupport.h"
#include "client/header/headerbuttons.h"
#include "client/header/headerconst.h"
#include "client/header/headerdesigner.h"
#include "client/header/headerediting.h"
#include "client/header/headerkeys.h"
#include "client/header/headerlayout.h"
#include "client/header/headerlinks.h"
#include "client/header/headerlookup.h"
#include "client/header/headernavigation.h"
#include "client/header/headerrates.h"
#include "client/header/headerscripting.h"
#include "client/header/qelheader.h"
#include "shared/uistrings.h"

namespace qel::header {

// Only the face and the document object are ready after this. The layout, the display array, the
// data objects and the collaborators start null, so anything that goes through them has to wait
// until they are set.
HeaderContext::HeaderContext(QELHeader& header) : face(header), doc(QELDocObject::create()) {}

// Defined here rather than in the header because the context owns collaborators through
// unique_ptr, and HeaderNavigation is merely declared there; deleting it needs the full type
// included above.
HeaderContext::~HeaderContext() = default;

ds::CachePtr HeaderContext::headCache() const
{
    // No head means a null cache, which callers have to test before reading a field.
    return head ? head->Data() : nullptr;
}

void HeaderContext::announce()
{
    // The flag is tested before it is raised below; the other order would keep the container from
    // hearing of the first change. Later calls skip the notice until isChanged is cleared.
    if (!doc->isChanged)
        doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    doc->isChanged = true;
    // Emitted after the flag is set, so a directly connected slot already finds the document
    // changed.
    Q_EMIT face.DataChanged();
}

void HeaderContext::setStatus(const QString& text)
{
    status = text;
    docStatusMessage(text);
}

bool HeaderContext::scanRequiredFields()
{
    // A layout without required cells skips the scan and leaves the isRequired marks as they are.
    if (!requiredFieldsExist)
        return false;
    bool anyRequired = false;
    // One scan gives two answers: the position of the first empty required cell, if there is one,
    // and through the pointer whether a required cell was met at all. A header whose required
    // cells are filled therefore returns false but still marks its document.
    const bool empty = face.firstEmptyRequired(&anyRequired).has_value();
    if (anyRequired) {
        // The mark is raised and not lowered here, so a later scan without required cells leaves
        // it set.
        doc->isRequired = true;
        if (const DocObjectPtr owner = doc->ScriptOB())
            owner->isRequired = true;
    }
    return empty;
}

bool HeaderContext::designOrViewAll() const
{
    return doc->DesignMode() || doc->ViewAllFieldsMode();
}

// --- the context's side of the collaborators' interfaces ---------------------------------------------------------

namespace {

// The scripting's view of the header: link answers come from the link forms, names from the
// designer's translation, key fields from the look-ups.
class ScriptingSide final : public HeaderScripting::Header {
public:
    explicit ScriptingSide(HeaderContext& ctx) : m_c(ctx) {}

    int32_t linkId() const override { return m_c.links->linkId(); }
    QString linkText() const override { return m_c.links->linkText(); }
    QString identifierPath(const QString& shown) const override
    {
        // Turns a path shown in the user's language into the stored one. Text that has no
        // translation comes back unchanged, so a path already in stored form survives.
        return m_c.designer->translated(shown, UIStrings::UILanguage(), IdentifierLanguage);
    }
    // Passes on keyField without testing whether the source is valid; LinksSide makes that
    // distinction and answers nullopt.
    QString lookupKeyField(const CellPtr& cell) const override { return m_c.lookup->source(cell).keyField; }

private:
    HeaderContext& m_c;
};

class RatesSide final : public ExchangeRates::Header {
public:
    explicit RatesSide(HeaderContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // Posted instead of called, so the check runs from the message queue and not inside the rates
    // code that asked for it.
    void postRecheck() override { m_c.post(msg::CurrencyCheck); }

private:
    HeaderContext& m_c;
};

// Gives the cell buttons their services. CellButtons owns this object and the context owns
// CellButtons, so the reference held here stays good as long as the buttons do.
class ButtonsSide final : public CellButtons::Header {
public:
    explicit ButtonsSide(HeaderContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    Variant runScript(const QString& name, const CellPtr& cell) override { return m_c.scripting->run(name, cell); }
    bool hasLookup(const CellPtr& cell) const override { return m_c.lookup->source(cell).valid; }
    void openLink(const CellPtr& cell, bool locked) override { m_c.links->open(cell, locked); }
    bool linkChosen() const override { return m_c.links->chosen(); }
    void openPathPicker(int row, int col, const CellPtr& cell, const QString& current) override
    {
        m_c.lookup->openPathPicker(row, col, cell, current);
    }
    QString fieldCaption(int row, int col) const override { return m_c.navigation->fieldCaption(row, col); }
    void announce() override { m_c.announce(); }
    void validate(const CellPtr& cell) override { m_c.editing->validate(cell); }

private:
    HeaderContext& m_c;
};

class KeysSide final : public HeaderKeys::Header {
public:
    explicit KeysSide(HeaderContext& ctx) : m_c(ctx) {}

    // The navigation returns a pointer, null when it has no cell to move to; the keys need just
    // the yes or no.
    bool moveOn(int row, int col, bool back) override { return m_c.navigation->moveOn(row, col, back) != nullptr; }
    bool registerRecords() const override
    {
        // Without a data object or cache the answer is false, so the keys treat the header as not
        // showing a register.
        const ds::CachePtr records = docsupport::cacheOf(m_c.source);
        return records && docsupport::isRegisterType(records->TypeName());
    }
    void quickFind(bool inRegister) override { m_c.lookup->invokeQFind(inRegister); }
    void hideDropDown() override { m_c.lookup->hideDropDown(); }
    void openLinkByKey(int row, int col, bool asDocument, const QString& seek) override
    {
        m_c.links->openByKey(row, col, asDocument, seek);
    }

private:
    HeaderContext& m_c;
};

// Lends the layout work the shared cells, packing and display array by reference, so what it
// changes there is seen by the other collaborators without copying back.
class LayoutSide final : public HeaderLayout::Header {
public:
    explicit LayoutSide(HeaderContext& ctx) : m_c(ctx) {}

    CellGrid& cells() override { return m_c.cells; }
    FieldPacking& packing() override { return m_c.packing; }
    void notePacked() override { m_c.packingMade = true; }
    // Dereferenced without a test: the display array must be set before the layout work asks for
    // it. The row split below does allow for a missing layout and answers 0.
    layout::DisplayArray& display() override { return *m_c.display; }
    int rowSplit() const override { return m_c.layout ? m_c.layout->number(layout::DSInfo::RowSplit) : 0; }
    ds::CachePtr headCache() const override { return m_c.headCache(); }
    bool designOrViewAll() const override { return m_c.designOrViewAll(); }
    void dropLookupRows() override { m_c.lookup->clearStore(); }

private:
    HeaderContext& m_c;
};

class LinksSide final : public LinkForms::Header {
public:
    explicit LinksSide(HeaderContext& ctx) : m_c(ctx) {}

    SDObjectPtr source() const override { return m_c.source; }
    ds::CachePtr headCache() const override { return m_c.headCache(); }
    std::optional<QString> lookupKeyField(const CellPtr& cell) const override
    {
        // An invalid source becomes nullopt, so the link forms can tell a cell without a look-up
        // from one whose key field is an empty name.
        const grid::LinkSource source = m_c.lookup->source(cell);
        return source.valid ? std::optional<QString>(source.keyField) : std::nullopt;
    }
    QString linkIdField(const QString& expr) const override { return m_c.editing->linkIdField(expr); }
    std::optional<Variant> idOf(const CellPtr& cell, const QString& text) const override
    {
        return m_c.lookup->idOf(cell, text);
    }
    void announce() override { m_c.announce(); }
    void validate(const CellPtr& cell) override { m_c.editing->validate(cell); }

private:
    HeaderContext& m_c;
};

// The record part of a side whose interface extends HeaderRecord.
template <class Face> class RecordSide : public Face {
public:
    explicit RecordSide(HeaderContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    // Returns a reference to the context's own pointer, so a caller that keeps it sees a data
    // object bound later; copy it to hold on to the present one.
    const SDObjectPtr& source() const override { return m_c.source; }
    ds::CachePtr headCache() const override { return m_c.headCache(); }

protected:
    HeaderContext& m_c;
};

// Look-ups choose values but do not write them through this side: store and refuse both go to the
// edit pipeline.
class LookupSide final : public RecordSide<HeaderLookup::Header> {
public:
    using RecordSide::RecordSide;

    QString linkIdField(const QString& expr) const override { return m_c.editing->linkIdField(expr); }
    void setStatus(const QString& text) override { m_c.setStatus(text); }
    void postLinkFormKey() override { m_c.post(msg::LinkFormKey); }
    void refuse(const QString& error) override { m_c.editing->refuse(error); }
    bool store(int row, int col, const CellPtr& cell, const QString& field, const Variant& value) override
    {
        return m_c.editing->store(row, col, cell, field, value);
    }
    Variant runScript(const QString& name, const CellPtr& cell) override { return m_c.scripting->run(name, cell); }
};

// The counterpart of LookupSide: the edit pipeline asks the look-ups for sources, ids and
// completions, while they hand chosen values back to it. A change to either direction should be
// checked for calls that go round in a circle.
class EditingSide final : public RecordSide<CellEditing::Header> {
public:
    using RecordSide::RecordSide;

    void announce() override { m_c.announce(); }
    Variant runScript(const QString& name, const CellPtr& cell) override { return m_c.scripting->run(name, cell); }
    // Needs the scripting to have an owner; the result is dereferenced at once.
    int scriptedEditKind() const override { return m_c.scripting->owner()->scriptCell().editKind; }
    grid::LinkSource lookupSource(const CellPtr& cell) const override { return m_c.lookup->source(cell); }
    std::optional<Variant> lookupId(const CellPtr& cell, const QString& text) const override
    {
        return m_c.lookup->idOf(cell, text);
    }
    std::optional<QString> csvCompletion(const CellPtr& cell, const QString& prefix) const override
    {
        return m_c.lookup->csvCompletion(cell, prefix);
    }
    bool quickFindActive() const override { return m_c.lookup->quickFindActive(); }
    void openLinkFormLater(int row, int col) override
    {
        // The cell is noted before the message is posted, because a message carries just its
        // number and the handler could not otherwise know which cell to open.
        m_c.links->markPending(row, col);
        m_c.post(msg::OpenLinkForm);
    }
    void backupRates(bool currencyChanged) override { m_c.rates->backup(currencyChanged); }
    void postRatesCheck() override { m_c.post(msg::CurrencyCheck); }
};

class DesignerSide final : public RecordSide<HeaderDesigner::Header> {
public:
    using RecordSide::RecordSide;

    // The layout and the display array are dereferenced directly, so the designer may be used only
    // after a layout has been loaded.
    layout::DSInfo& sheetInfo() override { return *m_c.layout; }
    CellGrid& cells() override { return m_c.cells; }
    FieldPacking& packing() override { return m_c.packing; }
    layout::DisplayArray& display() override { return *m_c.display; }
    int32_t formId() const override { return m_c.formId; }
    bool designOrViewAll() const override { return m_c.designOrViewAll(); }
    Variant runScript(const QString& name, const CellPtr& cell) override { return m_c.scripting->run(name, cell); }
    QString labelOf(const CellPtr& cell) const override { return m_c.layoutWork->labelOf(cell); }
    void applyColumnWidths() override { m_c.layoutWork->applyColumnWidths(); }
    void repack() override
    {
        // Packing is started anew before the display is refreshed, so that the refresh works from
        // the cells as they are after a resize.
        m_c.layoutWork->startPacking();
        m_c.layoutWork->refreshLayoutDisplay();
    }
};

}  // namespace

// The side classes are private to this file, so callers get them through these factories, typed as
// the interface. The caller owns the result, and the context must outlive it.
std::unique_ptr<HeaderLayout::Header> layoutSide(HeaderContext& ctx)
{
    return std::make_unique<LayoutSide>(ctx);
}

std::unique_ptr<HeaderDesigner::Header> designerSide(HeaderContext& ctx)
{
    return std::make_unique<DesignerSide>(ctx);
}

std::unique_ptr<CellEditing::Header> editingSide(HeaderContext& ctx)
{
    return std::make_unique<EditingSide>(ctx);
}

std::unique_ptr<HeaderLookup::Header> lookupSide(HeaderContext& ctx)
{
    return std::make_unique<LookupSide>(ctx);
}

std::unique_ptr<LinkForms::Header> linksSide(HeaderContext& ctx)
{
    return std::make_unique<LinksSide>(ctx);
}

std::unique_ptr<HeaderScripting::Header> scriptingSide(HeaderContext& ctx)
{
    return std::make_unique<ScriptingSide>(ctx);
}

std::unique_ptr<ExchangeRates::Header> ratesSide(HeaderContext& ctx)
{
    return std::make_unique<RatesSide>(ctx);
}

std::unique_ptr<CellButtons::Header> buttonsSide(HeaderContext& ctx)
{
    return std::make_unique<ButtonsSide>(ctx);
}

std::unique_ptr<HeaderKeys::Header> keysSide(HeaderContext& ctx)
{
    return std::make_unique<KeysSide>(ctx);
}

}  // namespace qel::header
