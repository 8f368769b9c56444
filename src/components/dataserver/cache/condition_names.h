// The names of an SQL condition, rewritten one by one (private to the cache
// folder): ParseFields turns link paths into columns of joined tables.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

namespace qel::ds {

// Copies text, handing each name outside literals ('...', "...", #...#) to
// rename: a dotted path of parts (a part may be [bracketed]), not followed by
// "(" (a function call is kept as written). rename answers the text that
// replaces the name, or nothing to keep it as written. Raises CommandError for
// an unclosed [.
QString rewriteNames(const QString& text,
                     const std::function<std::optional<QString>(const QStringList& parts)>& rename);

// The same for the names of the condition itself: the names inside its
// sub-queries ("(SELECT ...)") belong to their own tables and are kept.
QString rewriteOwnNames(const QString& text,
                        const std::function<std::optional<QString>(const QStringList& parts)>& rename);

}  // namespace qel::ds
