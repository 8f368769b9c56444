// The objects every script has: Err, Debug, and the classes scripts create
// with New: Collection and StringArray (the line list of form-definition files).
#pragma once

#include "platform/object.h"

#include <QtCore/QStringList>

#include <functional>

namespace qel::basic {

class ErrObject : public Object {
public:
    QStringList parameterNames(const QString& member) const override;
    int32_t number = 0;
    QString description;
    QString source;
    QString helpFile;
    int32_t helpContext = 0;

    void clear();
    // Takes the error a handler sees; the help file and context stay only
    // with the error Raise threw.
    void setFrom(const Error& e, const QString& defaultSource);

    // Raise's help file and context for the error it throws.
    bool raising = false;
    int32_t raisedNumber = 0;
    QString raisedHelpFile;
    int32_t raisedHelpContext = 0;

protected:
    const MemberTable* memberTable() const override;
};

// Debug.Print goes through the statement; this object answers Debug.Print as a
// call too, and Debug.Assert.
class DebugObject : public Object {
public:
    std::function<void(const QString&)> print;

protected:
    const MemberTable* memberTable() const override;
};

// Keyed collection with 1-based positions: Add item[, key[, before[, after]]],
// Item (default), Count, Remove; keys without regard to case.
class Collection : public Object {
public:
    std::vector<Variant> items;
    std::vector<QString> keys;   // case-folded; empty: no key

    std::vector<Variant> enumerate() override { return items; }
    QStringList parameterNames(const QString& member) const override;
    int64_t indexOf(const Variant& indexOrKey) const;

protected:
    const MemberTable* memberTable() const override;
};

// Lines of text: Add, Count, Text(i) (1-based), Text() (all, joined by CR LF).
class StringArray : public Object {
public:
    QStringList lines;
    std::vector<Variant> enumerate() override;
    QStringList parameterNames(const QString& member) const override;

protected:
    const MemberTable* memberTable() const override;
};

}  // namespace qel::basic
