/*
 * Answers questions about form kinds from one static table, built on first use and scanned row by
 * row. Row order matters: where a set of bits matches several rows, firstKindOf returns the
 * earliest, so moving a row changes its answer. Pointers into the table stay valid because it is
 * never changed after it is built.
 */
#include "client/document/formkinds.h"

#include "client/document/docconst.h"

namespace qel::doc {

const std::vector<FormKindInfo>& formKinds()
{
    using appicons::Window;
    static const std::vector<FormKindInfo> rows = {
        {formkind::MultiSheet, "Doc", 156, " (multi-page)", "form_doc", "form_docs", Window::MultiSheet},
        {formkind::Information, "", 158, " (information)", "form_dsh", "form_list", Window::Document},
        {formkind::Document, "Sheet", 155, " (document)", "form_dsh", "form_doc", Window::Document},
        {formkind::Report, "Report", 157, " (report)", "form_rpt", "form_rpt", Window::Report},
        {formkind::List, "List", 154, " (list)", "form_list", "form_list", Window::List},
    };
    return rows;
}

const FormKindInfo* formKindInfo(int32_t kind)
{
    for (const FormKindInfo& row : formKinds())
        if (row.kind == kind)
            return &row;
    return nullptr;
}

int32_t kindsOfOpenMode(const QString& mode)
{
    int32_t every = 0;
    for (const FormKindInfo& row : formKinds()) {
        // Information has an empty mode word, so an empty mode cannot select it, and its bit stays
        // out of the fallback set.
        if (*row.openMode == '\0')
            continue;
        if (mode.compare(QLatin1String(row.openMode), Qt::CaseInsensitive) == 0)
            return row.kind;
        every |= row.kind;
    }
    return every;
}

int32_t firstKindOf(int32_t kinds)
{
    for (const FormKindInfo& row : formKinds())
        if ((kinds & row.kind) != 0)
            return row.kind;
    return formkind::List;
}

}  // namespace qel::doc
