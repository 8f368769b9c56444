// Data packages made by the tests: the files of a package written into a
// folder, packed and signed with a key pair made at run time (never a
// stored key), and the program told to trust it.
#pragma once

#include "admin/database/package_manifest.h"
#include "qelpack/pack_writer.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

namespace pkgtest {

class PackageBuilder {
public:
    explicit PackageBuilder(const QString& signer = QStringLiteral("Tests"));

    // A file of the package (name relative to its folder), as UTF-8.
    void file(const QString& name, const QString& text);
    void remove(const QString& name);
    QString source() const { return m_source.path(); }
    // The package of the folder's files, signed, written to out/<name>.
    QString pack(const QString& name);
    // A path in the output folder.
    QString out(const QString& name) const { return m_out.filePath(name); }

    QString signer;
    qel::admin::package::KeyPair key;

private:
    QTemporaryDir m_source;
    QTemporaryDir m_out;
};

// The trusted-key entry of a builder.
qel::admin::package::TrustedKey trusted(const PackageBuilder& b);
// Stores the keys as the program's setting "PackageKeys".
void trust(const std::vector<qel::admin::package::TrustedKey>& keys);

// A data file of articles: table GRArticle, key Code, rows "code<TAB>name".
QString articleFile(const QStringList& rows);
// An article file of n rows, C1 "Chisel 1" .. Cn.
QString manyArticles(int n);
// A descriptor of script positions: "name=position" pairs (a position of ""
// writes the section without the key).
QString descriptor(const QStringList& positions);

}  // namespace pkgtest
