// The filters of a document object's look-up lists: a cell's input filter
// (the Terms of its saved filter, read once), combined with its link filter,
// and the filter that hides archived rows of a linked table.
#pragma once

#include "platform/object.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

namespace qel {

class QELDocObject;

class LinkFilters {
public:
    explicit LinkFilters(QELDocObject& doc);

    // The cell's input filter text, stored on the cell when read.
    QString loadInputFilter(const ObjectPtr& cell);
    // The input filter and the cell's link filter combined.
    QString combinedLinkFilter(const ObjectPtr& cell);
    // "(record_state<>'A' OR record_state IS NULL)" when archived rows of the
    // linked table are hidden, else "".
    QString archiveFilter(const QString& linkObject, const QString& parentType);

    // The combination: with an input filter, "(input) and (own)" when the
    // cell has its own list filter, else the input filter alone; without one
    // the own filter, else the default link filter, else the value filter.
    static QString combine(const QString& input, const QString& own, const QString& defaultLink,
                           const QString& valueFilter);

private:
    QELDocObject& m_doc;
    QELBug m_bug;
};

}  // namespace qel
