// The package tool and the reader: a round trip, and every refusal as a
// table, each leaving the database as it was (no rows, no update recorded).
#include "package_fixture.h"

#include "../admin_fixture.h"

#include "admin/database/package_import.h"
#include "admin/database/package_reader.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/server/connection.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <functional>

using namespace qel::admin::package;
using qel::admin::adminText;
namespace admintext = qel::admin::admintext;
using pkgtest::PackageBuilder;

namespace {

// A tar archive (entries a cabinet cannot hold): regular files with their
// text, or a symbolic link / a character device when the text says so.
QString writeTar(const QString& path, const std::vector<std::pair<QString, QString>>& entries)
{
    // The entry type is chosen by the text alone: a text starting with "link:" becomes a symbolic
    // link, the exact text "device" a character device, and anything else a regular file holding
    // that text. The name is written as given, so absolute paths and the like reach the reader
    // unaltered.
    archive* a = archive_write_new();
    archive_write_set_format_pax_restricted(a);
    EXPECT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const auto& [name, text] : entries) {
        archive_entry* e = archive_entry_new();
        const QByteArray n = name.toUtf8();
        archive_entry_set_pathname(e, n.constData());
        archive_entry_set_perm(e, 0644);
        const QByteArray bytes = text.toUtf8();
        if (text.startsWith(QLatin1String("link:"))) {
            archive_entry_set_filetype(e, AE_IFLNK);
            // The five characters of "link:" are cut off and the rest is the target, so
            // "link:/etc/passwd" points to /etc/passwd. A link has no data of its own, hence size
            // 0 and a header with nothing after it.
            archive_entry_set_symlink(e, bytes.mid(5).constData());
            archive_entry_set_size(e, 0);
            archive_write_header(a, e);
        } else if (text == QLatin1String("device")) {
            archive_entry_set_filetype(e, AE_IFCHR);
            archive_entry_set_size(e, 0);
            archive_write_header(a, e);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            // The size stands in the tar header, so it must be set before the header is written.
            // It counts the UTF-8 bytes, not the characters of the text, because those bytes are
            // what follows.
            archive_entry_set_size(e, bytes.size());
            archive_write_header(a, e);
            archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        }
        archive_entry_free(e);
    }
    // Closing writes out the end of the archive, so the file is complete only from here on; the
    // path is returned after that.
    archive_write_close(a);
    archive_write_free(a);
    return path;
}

// The package of the builder's folder as signed, then the folder changed
// (tamper) and packed as it then is with that manifest and signature.
QString packTampered(PackageBuilder& b, const QString& name, const std::function<void()>& tamper)
{
    QString error;
    // Manifest and signature are made before tamper() runs, so they describe the folder as it was.
    // Taken afterwards they would match the changed files, and the cases built on this function
    // would no longer be refused.
    const QByteArray manifest = folderManifest(b.source(), &error);
    const QByteArray signature = signatureText(b.signer, sign(manifest, b.key.secretKey));
    tamper();
    // The two signing files go to a folder of their own. In the builder's folder the loop below
    // would pick them up as package files as well.
    QTemporaryDir side;
    QFile m(side.filePath(QLatin1String(ManifestName)));
    QFile s(side.filePath(QLatin1String(SignatureName)));
    EXPECT_TRUE(m.open(QIODevice::WriteOnly) && s.open(QIODevice::WriteOnly));
    m.write(manifest);
    s.write(signature);
    // Both files are closed before writeCabinet reads them by path, so that no bytes are still
    // held in a buffer.
    m.close();
    s.close();
    std::vector<CabinetEntry> entries;
    // The folder is listed after the change, so an added file goes in and a removed one stays out.
    // Only files directly in the folder are listed; a file in a subfolder would be left out of the
    // cabinet.
    for (const QString& f : QDir(b.source()).entryList(QDir::Files))
        entries.emplace_back(f, QDir(b.source()).filePath(f));
    entries.emplace_back(QLatin1String(ManifestName), m.fileName());
    entries.emplace_back(QLatin1String(SignatureName), s.fileName());
    EXPECT_EQ(writeCabinet(b.out(name), entries), QString());
    return b.out(name);
}

// The starting point of most cases: one article and a descriptor naming no scripts. A case that
// needs another descriptor calls b.file() with QELInf.ini again, which takes the place of this
// one.
void fillGoodPackage(PackageBuilder& b)
{
    b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::articleFile({QStringLiteral("A1\tHammer")}));
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({}));
}

}  // namespace

// Packs a signed folder and opens it with the builder's own key as the trusted one, then compares
// the signer, the data files, the script order and file contents byte for byte. It ends by
// dropping the package to see its unpacked folder removed.
TEST(PackageTool, RoundTripKeepsEveryFileAndItsSigner)
{
    PackageBuilder b(QStringLiteral("Maker Ltd"));
    fillGoodPackage(b);
    b.file(QStringLiteral("forms/list.bas"), QStringLiteral("Sub Main\nEnd Sub\n"));
    // Larger than any one read of the digest and of the unpacking.
    QString big;
    // Each line has five fixed characters plus its number, which makes 388,890 bytes in all.
    for (int i = 0; i < 40000; ++i)
        big += QStringLiteral("row %1\n").arg(i);
    b.file(QStringLiteral("big.txt"), big);
    b.file(QStringLiteral("b.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 1;\n"));
    b.file(QStringLiteral("a.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 2;\n"));
    // The positions run against the alphabet: b.sql is 1 and a.sql is 2. The order checked below
    // can therefore come from the descriptor only, not from sorting the names.
    b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({QStringLiteral("b=1"), QStringLiteral("a=2")}));
    OpenResult r = openPackage(b.pack(QStringLiteral("p.qelpack")), {pkgtest::trusted(b)});
    ASSERT_TRUE(r.package) << refusalMessage(r).toStdString();
    EXPECT_EQ(r.package->signer(), QStringLiteral("Maker Ltd"));
    // The package holds other files too, such as big.txt and forms/list.bas, but only the .qeldata
    // file counts as data.
    ASSERT_EQ(r.package->dataFiles().size(), 1);
    EXPECT_TRUE(r.package->dataFiles().front().endsWith(QLatin1String("/GRArticle.qeldata")));
    ASSERT_EQ(r.package->scripts().size(), 2u);
    EXPECT_EQ(r.package->scripts()[0].name, QStringLiteral("b.sql"));
    EXPECT_EQ(r.package->scripts()[1].name, QStringLiteral("a.sql"));
    QFile form(r.package->folder() + QStringLiteral("/forms/list.bas"));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    EXPECT_EQ(form.readAll(), QByteArray("Sub Main\nEnd Sub\n"));
    QFile bigBack(r.package->folder() + QStringLiteral("/big.txt"));
    ASSERT_TRUE(bigBack.open(QIODevice::ReadOnly));
    EXPECT_EQ(bigBack.readAll(), big.toUtf8());
    // The private folder goes with the package.
    const QString folder = r.package->folder();
    // The path was copied out first, because the package can no longer be asked once it is gone.
    r.package.reset();
    EXPECT_FALSE(QDir(folder).exists());
}

// The command line: a key pair, then a package of a folder named relative
// to the working folder, which the printed key opens.
TEST(PackageTool, CommandLineMakesAKeyAndASignedPackage)
{
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("files/forms"));
    // An ASSERT leaves only the function it stands in, here the lambda. A failed open is recorded
    // as a failure, but the test itself goes on. The file is closed when f goes out of scope.
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(work.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("files/QELInf.ini"), "[General]\r\n");
    write(QStringLiteral("files/forms/a.bas"), QByteArray(100000, 'x'));
    // Runs the real program in the temporary folder, so relative names in the arguments are
    // resolved there, and gives back its exit code. Standard output is read only when the caller
    // passes a place for it.
    auto run = [&](const QStringList& args, QByteArray* out = nullptr) {
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.start(QStringLiteral(QELPACK_PROGRAM), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    };
    QByteArray printed;
    ASSERT_EQ(run({QStringLiteral("keygen"), QStringLiteral("maker.key"), QStringLiteral("Maker")}, &printed), 0);
    // Masking with the two read bits must leave nothing: neither the group nor others may read the
    // file with the secret key.
    EXPECT_EQ(QFile(work.filePath(QStringLiteral("maker.key"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    // An existing key is never replaced.
    EXPECT_EQ(run({QStringLiteral("keygen"), QStringLiteral("maker.key"), QStringLiteral("Maker")}), 1);
    ASSERT_EQ(run({QStringLiteral("pack"), QStringLiteral("files"), QStringLiteral("out.qelpack"), QStringLiteral("maker.key"),
                   QStringLiteral("Maker")}),
              0);
    // What keygen printed is used directly as the list of trusted keys, once the line end is
    // trimmed. This ties the printed form to the one parseTrustedKeys reads.
    const auto keys = parseTrustedKeys(QString::fromUtf8(printed).trimmed());
    ASSERT_EQ(keys.size(), 1u);
    const OpenResult r = openPackage(work.filePath(QStringLiteral("out.qelpack")), keys);
    ASSERT_TRUE(r.package) << refusalMessage(r).toStdString();
    EXPECT_EQ(QFileInfo(r.package->folder() + QStringLiteral("/forms/a.bas")).size(), 100000);
    // Too few arguments give exit code 2, unlike the 1 for a key file that already exists.
    EXPECT_EQ(run({QStringLiteral("pack"), QStringLiteral("files")}), 2);
}

TEST(PackageTool, ManifestAndKeysReadBackAsWritten)
{
    // The entries are given against name order, with a space in one name, a folder in the other,
    // an empty file, and digests of 32 bytes, the length of SHA-256. Bytes of 0xfe check that
    // values above 127 survive the text form.
    const std::vector<ManifestEntry> entries = {{QStringLiteral("b c.txt"), QByteArray(32, '\x01'), 7},
                                                {QStringLiteral("a/x.sql"), QByteArray(32, '\xfe'), 0}};
    const auto back = parseManifest(manifestText(entries));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0].name, QStringLiteral("a/x.sql"));   // name order
    EXPECT_EQ((*back)[1].name, QStringLiteral("b c.txt"));
    EXPECT_EQ((*back)[1].size, 7);
    EXPECT_EQ((*back)[1].sha256, QByteArray(32, '\x01'));
    // One malformed line rejects the whole manifest even under a correct first line, and a wrong
    // first line does so too.
    EXPECT_FALSE(parseManifest("QELManifest 1\nnot a line\n"));
    EXPECT_FALSE(parseManifest("other\n"));

    const KeyPair k = newKeyPair();
    const QString text = keysText({TrustedKey{QStringLiteral("One"), k.publicKey}});
    // The key list is more lenient than the manifest: an entry whose value is no key and one
    // without a name are dropped, while the good entry before them is kept.
    const auto keys = parseTrustedKeys(text + QStringLiteral(";Broken=abc;=x"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].name, QStringLiteral("One"));
    EXPECT_EQ(keys[0].publicKey, k.publicKey);
}

// One row of the table below. The make function builds the file and returns its path; limits and
// container have defaults, so a row names them only when it needs others.
struct RefusalCase {
    const char* name;
    Refusal expected;
    // Makes the package (b trusted; stranger not).
    std::function<QString(PackageBuilder& b, PackageBuilder& stranger)> make;
    Limits limits = Limits();
    Container container = Container::Cabinet;
};

// Adds nothing to the base; it gives these tests a suite name of their own to be instantiated
// under.
class PackageRefusalTest : public admintest::AdminDbTest {};

// Each row goes through the same steps: build the file, open it, hand the failed result to
// importOpened, then check the refusal, the message and the database. A new refusal needs a row
// here and, unless it belongs under the corrupted-file heading, a case in the switch below.
TEST_P(PackageRefusalTest, EveryRefusalLeavesTheDatabaseUnchanged)
{
    // Used by the oversized row alone, so that a file of 200 bytes is enough to be refused.
    const Limits small{64, 1024, 100};
    const std::vector<RefusalCase> cases = {
        {"unsigned", Refusal::NotSigned,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             const QString out = b.out(QStringLiteral("u.qelpack"));
             // The cabinet is written directly instead of through pack(), so it holds the two
             // files but no manifest or signature.
             EXPECT_EQ(writeCabinet(out, {{QStringLiteral("GRArticle.qeldata"), b.source() + QStringLiteral("/GRArticle.qeldata")},
                                          {QStringLiteral("QELInf.ini"), b.source() + QStringLiteral("/QELInf.ini")}}),
                       QString());
             return out;
         }},
        {"unknown key", Refusal::UnknownKey,
         [](PackageBuilder&, PackageBuilder& stranger) {
             // This package is complete and correctly signed; only its signer is absent from the
             // trusted list, which holds b's key alone.
             fillGoodPackage(stranger);
             return stranger.pack(QStringLiteral("k.qelpack"));
         }},
        {"bad signature", Refusal::BadSignature,
         [](PackageBuilder& b, PackageBuilder& stranger) {
             // Signed by another key under the trusted signer's name.
             fillGoodPackage(stranger);
             // The name must be changed before pack() signs. This line is all that separates the
             // case from the one above: the signer's name is now found, but the signature does not
             // fit the key kept under it.
             stranger.signer = b.signer;
             return stranger.pack(QStringLiteral("s.qelpack"));
         }},
        {"file altered after signing", Refusal::FileChanged,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             return packTampered(b, QStringLiteral("a.qelpack"), [&] {
                 // The file keeps its name and is still listed, but its content no longer matches
                 // the manifest.
                 b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::articleFile({QStringLiteral("A1\tHammer!")}));
             });
         }},
        {"unlisted file", Refusal::FileUnlisted,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             return packTampered(b, QStringLiteral("x.qelpack"),
                                 [&] { b.file(QStringLiteral("z.sql"), QStringLiteral("DELETE FROM GRArticle;\n")); });
         }},
        {"missing file", Refusal::FileMissing,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             return packTampered(b, QStringLiteral("m.qelpack"), [&] { b.remove(QStringLiteral("GRArticle.qeldata")); });
         }},
        {"../x", Refusal::UnsafeName,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             const QString out = b.out(QStringLiteral("d.qelpack"));
             // The entry reads from an existing file, so only its stored name is wrong. The
             // cabinet is also unsigned, yet UnsafeName is expected, so names have to be checked
             // before the signature is looked for.
             EXPECT_EQ(writeCabinet(out, {{QStringLiteral("../x.sql"), b.source() + QStringLiteral("/QELInf.ini")}}), QString());
             return out;
         }},
        {"absolute name", Refusal::UnsafeName,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             // Opened with Container::CabinetOrTar, since with the default a tar would not be
             // accepted as a container and the name would not be reached. The check after the loop
             // looks for this very path.
             return writeTar(b.out(QStringLiteral("abs.tar")), {{QStringLiteral("/tmp/qel-abs.sql"), QStringLiteral("x")}});
         },
         Limits(), Container::CabinetOrTar},
        {"link", Refusal::Link,
         [](PackageBuilder& b, PackageBuilder&) {
             return writeTar(b.out(QStringLiteral("l.tar")),
                             {{QStringLiteral("GRArticle.qeldata"), QStringLiteral("link:/etc/passwd")}});
         },
         Limits(), Container::CabinetOrTar},
        {"device", Refusal::Link,
         [](PackageBuilder& b, PackageBuilder&) {
             return writeTar(b.out(QStringLiteral("c.tar")), {{QStringLiteral("dev"), QStringLiteral("device")}});
         },
         Limits(), Container::CabinetOrTar},
        {"oversized entry", Refusal::TooLarge,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             // The package is properly signed, so its size is the only reason left to refuse it.
             b.file(QStringLiteral("big.txt"), QString(200, QLatin1Char('x')));
             return b.pack(QStringLiteral("o.qelpack"));
         },
         small},
        {"not a cabinet", Refusal::Unreadable,
         [](PackageBuilder& b, PackageBuilder&) {
             const QString out = b.out(QStringLiteral("t.qelpack"));
             QFile f(out);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             // The text starts with MSCF, the mark of a cabinet file, so looking at the first four
             // bytes is not enough to tell.
             f.write("MSCF but not really a cabinet at all");
             return out;
         }},
        {"no descriptor", Refusal::NoDescriptor,
         [](PackageBuilder& b, PackageBuilder&) {
             b.file(QStringLiteral("GRArticle.qeldata"), pkgtest::articleFile({QStringLiteral("A1\tHammer")}));
             return b.pack(QStringLiteral("n.qelpack"));
         }},
        {"duplicate position", Refusal::DuplicatePosition,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             b.file(QStringLiteral("one.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 1;\n"));
             b.file(QStringLiteral("two.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 2;\n"));
             // Both scripts claim position 1, which leaves their order undecided.
             b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({QStringLiteral("one=1"), QStringLiteral("two=1")}));
             return b.pack(QStringLiteral("p.qelpack"));
         }},
        {"position no number", Refusal::BadPosition,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             b.file(QStringLiteral("one.sql"), QStringLiteral("UPDATE GRArticle SET Cost = 1;\n"));
             b.file(QStringLiteral("QELInf.ini"), pkgtest::descriptor({QStringLiteral("one=first")}));
             return b.pack(QStringLiteral("q.qelpack"));
         }},
        {"import mode not 30", Refusal::BadAction,
         [](PackageBuilder& b, PackageBuilder&) {
             fillGoodPackage(b);
             b.file(QStringLiteral("QELInf.ini"),
                    QStringLiteral("[General]\r\n[GRArticle]\r\nDefault Action=10\r\n"));
             return b.pack(QStringLiteral("r.qelpack"));
         }},
    };
    const QString countSql = QStringLiteral("SELECT COUNT(*) FROM GRArticle");
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets new builders, so files and signer names set by one row cannot reach the
        // next. The database, by contrast, is shared by all rows.
        PackageBuilder b;
        PackageBuilder stranger(QStringLiteral("Stranger"));
        const QString path = c.make(b, stranger);
        const OpenResult r = openPackage(path, {pkgtest::trusted(b)}, c.limits, c.container);
        EXPECT_FALSE(r.package);
        EXPECT_EQ(r.refusal, c.expected) << refusalMessage(r).toStdString();
        // The message names the refusal in the user's language.
        const QString message = importOpened(*admin, r, {}, [&] {
            // This would record update 1. It must not run for a refused package; if it did, the
            // LastUpdate check at the end of the row would read 1 instead of 0.
            admin->Connection()->WriteOption(0, QStringLiteral("Database"), QStringLiteral("LastUpdate"), qel::Variant(1));
        });
        // It is headed by what kind of refusal it is: a package whose signer or
        // signed files cannot be trusted is not called damaged.
        int heading = admintext::CorruptedImportFile;
        // Refusals not listed here, such as Unreadable, NoDescriptor or BadPosition, keep the
        // corrupted-file heading set above.
        switch (c.expected) {
        case Refusal::NotSigned:
        case Refusal::UnknownKey:
        case Refusal::BadSignature:
        case Refusal::FileChanged:
        case Refusal::FileMissing:
        case Refusal::FileUnlisted: heading = admintext::PackageNotTrusted; break;
        case Refusal::UnsafeName:
        case Refusal::Link:
        case Refusal::TooLarge: heading = admintext::PackageUnsafe; break;
        default: break;
        }
        // The heading has to stand alone on the first line; the text of the particular refusal,
        // with its detail, may follow anywhere after it.
        EXPECT_TRUE(message.startsWith(adminText(heading) + QStringLiteral("\r\n"))) << message.toStdString();
        EXPECT_TRUE(message.contains(refusalText(r.refusal, r.detail))) << message.toStdString();
        EXPECT_EQ(dstest::rawValue(db, countSql).toInt(), 0);
        // The default 0 stands for an option not yet written, while -1 would show a value that is
        // no number, so the two cannot be confused.
        EXPECT_EQ(admin->Connection()->ReadOption(0, QStringLiteral("Database"), QStringLiteral("LastUpdate"),
                                                  qel::Variant(0)).toLongOr(-1),
                  0);
    }
    // Nothing was written outside the private folders.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/qel-abs.sql")));
}

// The TEST_P body above runs only through this instantiation, once for each backend.
DS_ON_BOTH_BACKENDS(PackageRefusalTest);
