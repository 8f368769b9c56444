#include "client/header/headercontext.h"

#include "client/document/dochooks.h"
#include "client/header/currencydialog.h"
#include "client/header/headerbuttons.h"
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

}  // namespace qel::header
