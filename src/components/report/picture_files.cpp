/*
 * Turns the file name of a picture element into a decoded image. picture() answers from its memory
 * or hands over to read(), which checks the name as text, tries the folders in order and follows
 * links before regularFileBytes() loads the data. The first folder that has the name decides: a
 * fault there is thrown and the later folders are not tried.
 */
#include "components/report/picture_files.h"

#include "components/report/report_errors.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::report {

namespace {

// The most memory a picture's pixels may take once decoded (MB).
constexpr int kMaxDecodedMegabytes = 128;

[[noreturn]] void refuse(const QString& file, const QString& why)
{
    err::fail(err::BadDefinition, QStringLiteral("the picture \"%1\" %2").arg(file, why));
}

// Both paths must be canonical. The added slash keeps a neighbour out: "/a/rep2/x.png" starts with
// "/a/rep" but does not lie in it.
bool inside(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// The bytes of a regular file, opened without waiting (a pipe put in the
// file's place after the checks does not hang the reader) and checked on
// the descriptor itself.
QByteArray regularFileBytes(const QString& path, const QString& file)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        refuse(file, QStringLiteral("cannot be read"));
    // Closes the descriptor on each way out, also when refuse() throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refuse(file, QStringLiteral("is no regular file"));
    // Checked before the buffer is made, so the file's size cannot ask for more memory than the
    // limit.
    if (st.st_size > kMaxPictureBytes)
        refuse(file, QStringLiteral("is larger than %1 MB").arg(kMaxPictureBytes / (1024 * 1024)));
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // One read may give fewer bytes than asked. A file that shrank meanwhile ends the loop early
    // and the buffer is cut to what came.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0)
            refuse(file, QStringLiteral("cannot be read"));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

}  // namespace

QStringList pictureFolders(const QString& definitionFile)
{
    QStringList folders;
    if (!definitionFile.isEmpty())
        folders << QFileInfo(definitionFile).absolutePath();
    folders << QCoreApplication::applicationDirPath();
    return folders;
}

QImage PictureFiles::picture(const QString& file)
{
    const auto known = m_read.constFind(file);
    if (known != m_read.constEnd())
        return *known;
    QImage image = read(file);
    // A null image is kept too, so an absent file is looked for once. A read that throws leaves no
    // entry.
    m_read.insert(file, image);
    return image;
}

QImage PictureFiles::read(const QString& file)
{
    const QString name = QDir::fromNativeSeparators(file.trimmed());
    if (name.isEmpty())
        return QImage();
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('~')))
        refuse(file, QStringLiteral("must be named relative to the report's folder"));
    // Whole parts are compared: "a/../b.png" is refused, "a..b.png" is not.
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        refuse(file, QStringLiteral("must not leave the report's folder"));
    for (const QString& folder : m_folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty())
            continue;
        const QFileInfo candidate(QDir(root).filePath(name));
        // exists() follows links and is false for a dangling one; isSymLink() keeps that one here,
        // to be refused below instead of passed over.
        if (!candidate.exists() && !candidate.isSymLink())
            continue;
        const QString real = candidate.canonicalFilePath();
        if (real.isEmpty() || !inside(real, root))
            refuse(file, QStringLiteral("leads out of the report's folder"));
        QBuffer buffer;
        buffer.setData(regularFileBytes(real, file));
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // A small file can unpack to a huge image, which the limit on the file's size does not
        // catch.
        reader.setAllocationLimit(kMaxDecodedMegabytes);
        QImage image = reader.read();
        if (image.isNull())
            refuse(file, QStringLiteral("holds no picture this program can show: %1").arg(reader.errorString()));
        return image;
    }
    return QImage();
}

}  // namespace qel::report
