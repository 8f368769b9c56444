// A script's mail from its document (Doc.SendMail): the user's "Mailing"
// options, the mail options dialog over the script's parameters unless they
// say "HideDialog", then one message through the program's sender. With
// "HideDialog" the script's "Files" are attached only when each is a file the
// program made during this logon (a report the script exported) or lies
// under the folder the user named for this in the mail server dialog: a
// stored script that no user sees may not mail other files of whoever runs
// it. Any other file refuses the mail with a message naming it; nothing is
// sent then.
#pragma once

#include "platform/variant.h"

namespace qel {
class QELDocObject;
}

namespace qel::output {

class QELMailOptions;

// True when the mail was sent. The parameters: "HideDialog", "ReplyTo",
// "Message", "Subject", "FromName", "From" (the configured sender is always
// the sender), "CC", "BCC", "To", "Attachment" (the name the first file is
// shown by), "Files" (paths separated by ";"), "ReadReceipt", "TestMode" (the
// receivers are left out), "IgnoreReport".
bool sendDocumentMail(QELDocObject& doc, const ObjectPtr& params);

}  // namespace qel::output
