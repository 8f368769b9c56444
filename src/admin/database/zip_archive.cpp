/*
 * Writes and reads backup archives with libzip. Functions that can fail return the reason as text,
 * and an empty text means success. writeSingle builds the archive under the temporary name, has
 * check open it again and read it through, runs the caller's last check and then renames it.
 * extractEntry looks for an entry by suffix and copies it out; both directions share readEntry,
 * which tests the data with or without an output file.
 */
#include "admin/database/zip_archive.h"

#include "admin/shell/admin_texts.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace qel::admin::ziparchive {

namespace {

QString zipError(zip_t* za)
{
    // The text belongs to the archive handle, so it is copied before the handle is closed.
    return QString::fromUtf8(zip_strerror(za));
}

// When opening fails there is no archive to ask, only a code. The text is copied before
// zip_error_fini releases what it may point into.
QString openError(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

void reportProgress(zip_t*, double done, void* state)
{
    const auto* progress = static_cast<const Progress*>(state);
    if (progress && *progress)
        (*progress)(done);
}

// Discarding closes without writing pending changes, so an early return in writeSingle never
// produces an archive.
struct Closer {
    void operator()(zip_t* za) const
    {
        if (za)
            zip_discard(za);
    }
};
using Archive = std::unique_ptr<zip_t, Closer>;

Archive openArchive(const QString& path, int flags, QString* why)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), flags, &code);
    if (!za)
        *why = path + QStringLiteral(": ") + openError(code);
    return Archive(za);
}

// Bytes as whole MB, rounded up, for a message.
QString megabytes(qint64 bytes)
{
    // 1 byte gives 1, 1048576 bytes give 1, 1048577 give 2; a negative size gives 0.
    return QString::number((std::max<qint64>(bytes, 0) + (1 << 20) - 1) >> 20);
}

// Reads the entry through to its end: the archive's check sum of it is
// tested on the way. Writes what it reads into out when one is given, and
// stops once more than the entry's stated size or the room has come.
QString readEntry(zip_t* za, zip_int64_t index, QFile* out, const QString& archive = QString(), qint64 stated = -1,
                  qint64 room = -1)
{
    zip_file_t* f = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!f)
        return zipError(za);
    char buffer[1 << 16];
    QString why;
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            // Read errors are kept on the entry's handle, so the text must be taken before
            // zip_fclose. A wrong check sum also shows up here, as a failed read.
            why = QString::fromUtf8(zip_file_strerror(f));
            break;
        }
        if (n == 0)
            break;
        // Counted before the write, so the block that passes a limit never reaches the file. With
        // full blocks and a stated size of 100000, the first 65536 bytes are written and the
        // second block, making 131072, stops the reading. A negative limit is not applied.
        written += n;
        if (stated >= 0 && written > stated) {
            why = adminText(admintext::RestoreOversized, {archive});
            break;
        }
        if (room >= 0 && written > room) {
            why = adminText(admintext::RestoreNoRoom, {megabytes(written), megabytes(room)});
            break;
        }
        if (out && out->write(buffer, n) != n) {
            why = out->errorString();
            break;
        }
    }
    zip_fclose(f);
    return why;
}

// The archive at path holds entryName with the size of file, read whole.
QString check(const QString& path, const QString& entryName, qint64 size)
{
    QString why;
    Archive za = openArchive(path, ZIP_RDONLY | ZIP_CHECKCONS, &why);
    if (!za)
        return why;
    const zip_int64_t index = zip_name_locate(za.get(), entryName.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) != 0)
        return zipError(za.get());
    // The size counts only when libzip marks it as known. It is compared with the file as it is
    // now, so a file that grew or shrank since it was packed is refused.
    if ((st.valid & ZIP_STAT_SIZE) == 0 || qint64(st.size) != size)
        return QStringLiteral("%1: the entry %2 is not the size of the file").arg(path, entryName);
    // Without an output file the reading serves only to test the data.
    return readEntry(za.get(), index, nullptr);
}

}  // namespace

QString temporaryName(const QString& archive)
{
    return archive + QStringLiteral(".part");
}

QString writeSingle(const QString& file, const QString& entryName, const QString& archive, const Progress& progress,
                    const std::function<QString()>& lastCheck)
{
    const QString temporary = temporaryName(archive);
    // ZIP_EXCL refuses an existing file, so a leftover of an earlier run has to go first.
    QFile::remove(temporary);
    QString why;
    {
        // The block ends the handle's life before check opens the same file again.
        Archive za = openArchive(temporary, ZIP_CREATE | ZIP_EXCL, &why);
        if (!za)
            return why;
        // This only names the file; its content is read during zip_close, so it must stay in place
        // and unchanged until then.
        zip_source_t* source = zip_source_file(za.get(), QFile::encodeName(file).constData(), 0, 0);
        if (!source)
            return zipError(za.get());
        if (zip_file_add(za.get(), entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when the adding succeeds; after a failure it
            // is still ours to free.
            zip_source_free(source);
            return zipError(za.get());
        }
        // Registered before zip_close, where the writing happens, with reports at steps of about
        // one percent. The pointer to progress stays good because the closing happens within this
        // call.
        zip_register_progress_callback_with_state(za.get(), 0.01, reportProgress, nullptr,
                                                  const_cast<Progress*>(&progress));
        // zip_close writes the archive (under a name of its own, renamed to
        // the temporary one when complete) and frees it when it succeeds.
        if (zip_close(za.get()) != 0) {
            // A failed zip_close leaves the handle open, so the message can still be read and
            // Closer discards it. After success the handle is already freed, and release keeps
            // Closer from touching it again.
            why = zipError(za.get());
            QFile::remove(temporary);
            return why;
        }
        (void)za.release();
    }
    why = check(temporary, entryName, QFileInfo(file).size());
    if (why.isEmpty() && lastCheck)
        why = lastCheck();
    // QFile::rename would refuse a name already in use, while the POSIX rename replaces the older
    // archive in one step.
    if (why.isEmpty() && std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(archive).constData()) != 0)
        why = QStringLiteral("%1: %2").arg(archive, QString::fromLocal8Bit(std::strerror(errno)));
    // Reached after a failed check, last check or rename alike, so none of them leaves the
    // temporary file behind.
    if (!why.isEmpty())
        QFile::remove(temporary);
    return why;
}

QString extractEntry(const QString& archive, const QString& suffix, const QString& target, qint64 room)
{
    QString why;
    Archive za = openArchive(archive, ZIP_RDONLY | ZIP_CHECKCONS, &why);
    if (!za)
        return why;
    zip_int64_t index = -1;
    const zip_int64_t entries = zip_get_num_entries(za.get(), 0);
    // The loop ends at the first match; -1 stands for none found.
    for (zip_int64_t i = 0; i < entries && index < 0; ++i)
        if (QString::fromUtf8(zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS)).endsWith(suffix, Qt::CaseInsensitive))
            index = i;
    if (index < 0)
        return QStringLiteral("%1: no entry *%2").arg(archive, suffix);
    // What the entry says it holds: more than the room is refused before
    // anything is written, and no more than that is ever read out.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) != 0)
        return zipError(za.get());
    // A size that is unknown or too large for qint64 becomes -1, which switches off the stated
    // limit in readEntry; the room still holds.
    const qint64 stated = (st.valid & ZIP_STAT_SIZE) != 0 && st.size <= zip_uint64_t(std::numeric_limits<qint64>::max())
                              ? qint64(st.size)
                              : -1;
    if (stated >= 0 && room >= 0 && stated > room)
        return adminText(admintext::RestoreNoRoom, {megabytes(stated), megabytes(room)});
    QFile out(target);
    // NewOnly makes an existing target an error, so the removal below can only hit a file created
    // here.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return target + QStringLiteral(": ") + out.errorString();
    why = readEntry(za.get(), index, &out, archive, stated, room);
    // Closed before the removal, as some systems do not delete an open file.
    out.close();
    if (!why.isEmpty())
        QFile::remove(target);
    return why;
}

}  // namespace qel::admin::ziparchive
