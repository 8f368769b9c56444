// The document model of the client (src/client/document): the document
// object and its tree (docobject.h), the participants' interfaces
// (docinterfaces.h), the form descriptor (forminfo.h), the form cache and
// opened-form record (formcache.h), the property handler (prophandler.h) and
// what the model needs of the subsystems above it (dochooks.h).
#pragma once

namespace qel {

// Plugs the document model into the data layer: the session's shortcut
// descriptors (GetShortcutOB, GetCollection kind 4) become form
// descriptors. The client calls it once at start-up; calling it again does
// no harm.
void installDocumentModel();

}  // namespace qel
