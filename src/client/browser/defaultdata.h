// The rows as a default-data script: "With Doc.DataObject(table)" blocks of
// `.AddNew`, `.Field(...) = ...`, `.Update` for every sheet data object the
// document writes (its rows and their "Next" follow-up rows), read wherever
// the caches stand.
#pragma once

#include "client/browser/browserrules.h"
#include "client/browser/sheetdata.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

namespace qel {

class QELDocObject;

namespace browser {

class DefaultData {
public:
    DefaultData(QELBug& bug, const SheetData& data, QELDocObject& doc);
    QString script();

private:
    QString rows(const ds::CachePtr& cache, const SDObjectPtr& data, bool top);
    static ValueKind valueKindOf(const ds::CachePtr& cache, const ds::FieldDef& field);

    QELBug& m_bug;
    const SheetData& m_data;
    QELDocObject& m_doc;
};

}  // namespace browser
}  // namespace qel
