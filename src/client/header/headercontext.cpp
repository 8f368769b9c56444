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

HeaderContext::HeaderContext(QELHeader& header) : face(header), doc(QELDocObject::create()) {}

HeaderContext::~HeaderContext() = default;

ds::CachePtr HeaderContext::headCache() const
{
    return head ? head->Data() : nullptr;
}

void HeaderContext::announce()
{
    if (!doc->isChanged)
        doc->NotifyContainer(QStringLiteral("HeaderDataChanged"));
    doc->isChanged = true;
    Q_EMIT face.DataChanged();
}

void HeaderContext::setStatus(const QString& text)
{
    status = text;
    docStatusMessage(text);
}

bool HeaderContext::scanRequiredFields()
{
    if (!requiredFieldsExist)
        return false;
    bool anyRequired = false;
    const bool empty = face.firstEmptyRequired(&anyRequired).has_value();
    if (anyRequired) {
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

class ScriptingSide final : public HeaderScripting::Header {
public:
    explicit ScriptingSide(HeaderContext& ctx) : m_c(ctx) {}

    int32_t linkId() const override { return m_c.links->linkId(); }
    QString linkText() const override { return m_c.links->linkText(); }
    QString identifierPath(const QString& shown) const override
    {
        return m_c.designer->translated(shown, UIStrings::UILanguage(), IdentifierLanguage);
    }
    QString lookupKeyField(const CellPtr& cell) const override { return m_c.lookup->source(cell).keyField; }

private:
    HeaderContext& m_c;
};

class RatesSide final : public ExchangeRates::Header {
public:
    explicit RatesSide(HeaderContext& ctx) : m_c(ctx) {}

    QELBug& bug() override { return m_c.bug; }
    void postRecheck() override { m_c.post(msg::CurrencyCheck); }

private:
    HeaderContext& m_c;
};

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

    bool moveOn(int row, int col, bool back) override { return m_c.navigation->moveOn(row, col, back) != nullptr; }
    bool registerRecords() const override
    {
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

}  // namespace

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
