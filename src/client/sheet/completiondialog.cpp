/*
 * Keeps one replaceable maker of completion dialogs in a function-local static, which exists by
 * its first use; an empty maker yields null instead of being called.
 */
#include "client/sheet/completiondialog.h"

namespace qel {

namespace {

CompletionDialogFactory& completionDialogFactory()
{
    static CompletionDialogFactory f;
    return f;
}

}  // namespace

CompletionDialog::~CompletionDialog() = default;

void setCompletionDialogFactory(CompletionDialogFactory f)
{
    completionDialogFactory() = std::move(f);
}

std::unique_ptr<CompletionDialog> newCompletionDialog()
{
    return completionDialogFactory() ? completionDialogFactory()() : nullptr;
}

}  // namespace qel
