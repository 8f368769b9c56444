// A script's mail from its document (Doc.SendMail): the user's "Mailing"
// options, the mail options dialog over the script's parameters unless they
// say "HideDialog", then one message through the program's sender. With
// "HideDialog" no file is attached: a script that no user sees may not send
// files of the user's disk.
#pragma once

#include "platform/variant.h"

namespace qel {
class QELDocObject;
}

namespace qel::output {

class QELMailOptions;

// True when the mail was sent. The parameters: "HideDialog", "ReplyTo",
// "Message", "Subject", "FromName", "From" (the configured sender is always
// the sender), "CC", "BCC", "To", "Attachment", "Files", "ReadReceipt",
// "TestMode" (the receivers are left out), "IgnoreReport".
bool sendDocumentMail(QELDocObject& doc, const ObjectPtr& params);

}  // namespace qel::output
