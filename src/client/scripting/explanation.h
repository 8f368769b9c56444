// Explanation texts: a text built per record from a template of parts joined
// by "+": literals in apostrophes (an apostrophe inside one written twice),
// field names of the record (also "Link.Field" through a linked record) and
// Basic expressions evaluated against the record, which they reach as DocOB.
// A "+" or apostrophe inside a literal and everything in a field's value are
// kept as they are.
#pragma once

#include "components/dataserver/cache/record_cache.h"
#include "components/dataserver/server/server.h"

#include <QtCore/QStringList>

namespace qel::scripting {

// The linked record of "Link" in "Link.Field" on its first row: the link
// field of that name, or the one whose reference column it is (IDGRCompany ->
// GRCompany); nullptr when the row has no such link.
ds::CachePtr linkedRecord(const ds::CachePtr& row, const QString& link);

// The parts of a template: split at "+" outside literals, each trimmed,
// empty parts dropped.
QStringList explanationParts(const QString& templateText);

// One expression's value as text (GetExplanation2): literals in apostrophes
// become Basic texts; the expression runs in a scratch engine that knows only
// the record, as DocOB. An expression that does not compile, or that is more
// than one line, comes back unchanged; a failing run raises.
QString explanationValue(const ds::CachePtr& record, const ds::ServerPtr& server, const QString& expression);

// The text of the template for the record with the ID (BuildExplanation),
// read afresh from the record's type through the server. Field values:
// dates as their text, or DDMMYY with compactDates; currency and floating
// numbers with two decimals; DOCNO, SOURCEDOCNO and REFERENCENO as they are.
// "" for an empty template; Empty when the record cannot be opened.
Variant buildExplanation(const QString& templateText, int32_t id, const ds::CachePtr& record,
                         const ds::ServerPtr& server, bool compactDates);

}  // namespace qel::scripting
