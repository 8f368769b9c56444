/*
 * Answers what an unset option stands at from one constant table. Each lookup goes through
 * entryOf, and a null value in a row marks an option that has no fixed text but stands for the
 * first row of its list. read hands the fixed text to the connection as the fallback.
 */
#include "shared/optiondefaults.h"

#include "components/dataserver/server/connection.h"

namespace qel::options {

namespace {

struct OptionDefault {
    const char* category;
    const char* name;
    const char* value;  // nullptr: the first row of the option's list
};

// A purchase's completion options have the sales' defaults.
constexpr OptionDefault kOptionDefaults[] = {
    {"Database", "NavigatorLanguage", "EST"},
    {"Reports", "MaxRowsToShow", "500"},
    {"SalesEnvironment", "ConsiderExistingPayments", "True"},
    {"PurchaseEnvironment", "ConsiderExistingPayments", "True"},
    {"GRCompany", "CompanyInfoForm", "QELFirmaInfo"},
    {"GRCompany", "CompanyDebtForm", "QELVolguMyygiarve"},
    {"SalesEnvironment", "ConsignmDForm", nullptr},
    {"SalesEnvironment", "InvoiceForm", nullptr},
    {"SalesEnvironment", "CashDocForm", nullptr},
    {"SalesEnvironment", "BankDocForm", nullptr},
    {"SalesEnvironment", "SendInvoiceForm", nullptr},
    {"PurchaseEnvironment", "ConsignmDForm", nullptr},
    {"PurchaseEnvironment", "InvoiceForm", nullptr},
    {"PurchaseEnvironment", "CashDocForm", nullptr},
    {"PurchaseEnvironment", "BankDocForm", nullptr},
};

// Both parts must match, so ConsiderExistingPayments has one row per category. The pointer leads
// into the static table and stays valid.
const OptionDefault* entryOf(const QString& category, const QString& name)
{
    for (const OptionDefault& d : kOptionDefaults)
        if (category.compare(QLatin1String(d.category), Qt::CaseInsensitive) == 0
            && name.compare(QLatin1String(d.name), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

}  // namespace

QString defaultOf(const QString& category, const QString& name)
{
    const OptionDefault* d = entryOf(category, name);
    // An unlisted option and a first-row option both give an empty string here; firstRowWhenUnset
    // tells them apart. For example, "reports" with "maxrowstoshow" gives "500", while
    // SalesEnvironment with InvoiceForm gives "".
    return d && d->value ? QString::fromLatin1(d->value) : QString();
}

bool firstRowWhenUnset(const QString& category, const QString& name)
{
    const OptionDefault* d = entryOf(category, name);
    return d && !d->value;
}

Variant read(ds::QELConnect& connection, int32_t user, const QString& category, const QString& name)
{
    return connection.ReadOption(user, category, name, Variant(defaultOf(category, name)));
}

}  // namespace qel::options
