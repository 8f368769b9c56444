// A secret given in a file (a password for an unattended run): the first line
// of a file that only its owner may read.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace qel {

enum class SecretFileProblem {
    None,
    Unreadable,    // missing, not a file, or not readable
    OpenToOthers,  // its group or others may read it
};

// The first line without its line end; empty and the problem when the file
// cannot be used.
std::optional<QString> readSecretFile(const QString& path, SecretFileProblem* problem);

}  // namespace qel
