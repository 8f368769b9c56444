// One confirmation of the completion dialog: the follow-up documents the
// boxes ask for (consignment note or receipt, invoice, payment) made by the
// data server's functions of the record caches in one transaction, so a
// step that fails leaves none of the run; then, after the commit, the prints
// (at once, each with its own report) and the invoice's mail, whose failures
// are reported and undo nothing.
#pragma once

#include "client/document/docobject.h"
#include "client/sales/salesdata.h"
#include "client/sales/salesmodel.h"

#include <QtCore/QStringList>

#include <optional>

namespace qel::sales {

// What the user typed and what the dialog shows, as values.
struct RunAmounts {
    std::optional<Currency> paid;       // nullopt: the paid text is no amount
    std::optional<Currency> prePaid;    // nullopt: nothing paid before shown
    Currency cashBack{0};
    Currency amount{0};
};

struct RunOutcome {
    bool committed = false;      // the creating steps went through (or there were none)
    bool cancelled = false;      // the user declined a question; nothing was done
    int failedText = 0;          // the text id naming the step that failed
    QString reason;              // why it failed
    QStringList outputFailures;  // prints and mail that failed after the commit
    Chain chain;                 // the documents of the chain after the run
    ds::CachePtr voucher;        // the payment voucher to print, when one exists
    bool documentsExist = false; // the run left documents of the chain
};

// The print controllers of a dialog, kept from run to run.
struct PrintControllers {
    DocObjectPtr consignment, invoice, voucher;
};

class SalesRun {
public:
    SalesRun(SalesState& state, ds::CachePtr document, int16_t serverID, DocObjectPtr doc,
             PrintControllers& printers);
    RunOutcome run(const RunAmounts& amounts);

private:
    void create(RunOutcome& out, const RunAmounts& amounts);
    void print(RunOutcome& out, const RunAmounts& amounts);
    ObjectPtr reportVariables(const RunAmounts& amounts);
    bool printWith(DocObjectPtr& controller, const ds::CachePtr& cache, int32_t reportId, int32_t mode,
                   const ObjectPtr& variables, bool selection);

    SalesState& m_s;
    ds::CachePtr m_document;
    int16_t m_serverID;
    DocObjectPtr m_doc;
    PrintControllers& m_printers;
};

// The named function that makes the consignment note or receipt, the
// invoice, the payment, for the runner's type ("" when none applies).
QString consignmentFunction(const QString& runnerType);
QString invoiceFunction(const QString& runnerType);
QString paymentFunction(const QString& invoiceType, bool bank);

}  // namespace qel::sales
