// Which form opens when the user follows a link (UIGlobal.IsDocument,
// IsRegister, FindDocumentForm, FindLinkForm, ResolveFormLink): the user's
// own choices (options "DocumentForms" and "RegisterForms"), the link the
// form designer stored in the cell, then the system forms and shortcuts of
// the database. Every value in the look-ups travels as a literal the
// translator binds. Failures answer empty or false.
#pragma once

#include "client/data/sdobject.h"
#include "components/layout/cellinfo.h"
#include "components/layout/linkinfo.h"

#include <QtCore/QString>

#include <optional>

namespace qel {

class UIGlobalForms {
public:
    // The document types known without a data object.
    static const QStringList& documentTypes();

    // With a data object: its type's flag isDocument on its server; without
    // one: whether the name is one of the document types.
    static bool IsDocument(const SDObjectPtr& dataObject, const QString& typeName = QString());
    // The flag isRegister of the data object's type, or of the name on the
    // first session's server.
    static bool IsRegister(const SDObjectPtr& dataObject, const QString& typeName = QString());

    // The form id of the document behind the current record; nullopt when
    // none. With a link, the link gets the form (and shortcut) found.
    static std::optional<int32_t> FindDocumentForm(const SDObjectPtr& dataObject, layout::LinkInfo* link);
    // Whether the cell's link now names a form or shortcut to open.
    static bool FindLinkForm(layout::CellInfo& cell, const SDObjectPtr& dataObject, bool useRegisterForms);
    // Fills the link's ids from its index texts and form code; true when it
    // has a register form, a shortcut or a form afterwards.
    static bool ResolveFormLink(layout::LinkInfo& link, int16_t serverID);
};

}  // namespace qel
