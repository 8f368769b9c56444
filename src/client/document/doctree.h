// The tree work of a document object: adding and removing its layout and
// data children (the document's LChilds and DChilds), cleaning the layout
// children up, notices to its container and master, and the scans of the
// children for changes and relations.
#pragma once

#include "shared/qelbug.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel {

class IQELDoc;
class QELDocObject;

class DocTree {
public:
    explicit DocTree(QELDocObject& doc);

    // Adds a layout child and makes `container` its container.
    void addLayoutChild(IQELDoc& child, IQELDoc* container);
    void removeLayoutChild(IQELDoc& child);
    // Adds a data child and makes `master` its master.
    void addDataChild(IQELDoc& child, IQELDoc* master);
    // Removes a child of either kind (its container or master is cleared).
    void remove(int32_t uid);
    // Each layout child cleans its own subtree up, as a step of the caller's
    // frame; the data children are dropped.
    void cleanupChildren(Proc& p);

    bool notifyContainer(const QString& notice);
    bool notifyMaster(const QString& notice);
    // A direct layout child has unsaved changes or a new record.
    bool scanChanged();
    // A data child reported a relation; a scan that reaches this document
    // again while it runs answers True.
    bool scanRelations();

private:
    QELDocObject& m_doc;
    QELBug m_bug;
    bool m_relationsScan = false;
};

}  // namespace qel
