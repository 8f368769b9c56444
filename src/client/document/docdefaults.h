// What a document starts with: its default report and default-data template
// when its window opens, and the tax of a document copied from one of an
// earlier date.
#pragma once

#include "client/data/dataglobals.h"
#include "shared/qelbug.h"

#include <cstdint>

namespace qel {

class QELDocObject;
class FormInfo;

class DocDefaults {
public:
    explicit DocDefaults(QELDocObject& doc);

    // Sets the document's DefaultReportID, DefaultReport, DefaultReportIDs
    // (the run-time choice, the user's or the shortcut's report, then the
    // user's report option of the type) and, unless partial, DefaultData
    // (the name of the user's default-data template of the shortcut).
    void init(bool partial);
    // The tax to use in a document copied from one of that date.
    int32_t changeTax(int32_t taxId, double documentDate);

private:
    // The user's defaults of the shortcut (template and, without a
    // descriptor, the report); the template id.
    int32_t readShortcutDefaults(QELDataGlobals& session, const FormInfo* info, int32_t shortcut);
    // The user's report option of the data object's type; 0 when none.
    int32_t reportOption(const DataGlobalsPtr& session);

    QELDocObject& m_doc;
    QELBug m_bug;
};

}  // namespace qel
