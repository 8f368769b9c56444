// The administration program's own captions of the option groups and
// options it offers (data/admin/system-options.tsv) and of the repair steps,
// in the program's language. The database's dictionary names the rest.
#pragma once

#include <QtCore/QString>

namespace qel::admin {

// The caption of an option group (name empty) or of an option of a group;
// "" where the program has none of its own.
QString optionCaption(const QString& category, const QString& name = QString());

}  // namespace qel::admin
