// The number a document made by the server takes, as a document saved in
// its window takes it: the series of its document type (its own, else the
// type whose index is "QEL" and its object type, "Out" added for an outgoing
// payment) valid on its date, the series' prefix and five digits from its
// next number on, numbers that other documents of the table hold passed
// over; taking the number moves the series past it. Read under the user's
// read right, the series moved under his change right; a user who may not
// read the document types or the series makes documents without a number,
// as before, rather than being refused the document.
#pragma once

#include "platform/variant.h"

#include <QtCore/QString>

#include <cstdint>

namespace qel::ds {

class Session;

struct DocumentNumber {
    QString number;          // "" when the type has no series valid on the day
    int32_t documentType = 0;   // the GRDocType row (0: none)
    int32_t series = 0;         // the GRDocSeries row
    int32_t next = 0;           // the series' next number after this one
};

class DocumentNumbers {
public:
    explicit DocumentNumbers(Session& s) : m_s(s) {}

    // The document type of a document of objectType: its own when it has
    // one, else the type of the index; 0 when there is none.
    int32_t documentType(const QString& objectType, const Variant& own, bool outgoing) const;
    // The next free number of the type's series valid on the day (days
    // since 1899-12-30) for a document of objectType.
    DocumentNumber next(const QString& objectType, int32_t documentType, double day) const;
    // Moves the series past a number taken.
    void take(const DocumentNumber& n) const;

private:
    bool used(const QString& table, const QString& number) const;
    bool may(const QString& table, int32_t needed) const;

    Session& m_s;
};

}  // namespace qel::ds
