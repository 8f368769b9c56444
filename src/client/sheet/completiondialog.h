// The completion dialog of a saved sales or purchase document (order,
// consignment note or receipt, invoice): what to print, pay or send next.
// The document sheet makes one the first time such a document is saved and
// keeps it for the later saves; the sales subsystem installs the maker.
// Without one the save's follow-up shows nothing.
#pragma once

#include "client/document/docobject.h"

#include <functional>
#include <memory>

namespace qel {

class CompletionDialog {
public:
    virtual ~CompletionDialog();
    // Prepares the dialog for the saved document; false: nothing to offer.
    virtual bool Create(const DocObjectPtr& doc) = 0;
    // Shows it modally over the main window, laid out for the font size.
    virtual void showModal() = 0;
    // The last confirmation did its work (the document may have changed).
    virtual bool Changed() const = 0;
    // The sheet is cleaned up: the dialog lets go of what it holds.
    virtual void Destroy() = 0;
};

using CompletionDialogFactory = std::function<std::unique_ptr<CompletionDialog>()>;
void setCompletionDialogFactory(CompletionDialogFactory factory);
// A new dialog from the installed maker; nullptr when none is installed.
std::unique_ptr<CompletionDialog> newCompletionDialog();

}  // namespace qel
