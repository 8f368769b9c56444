// The zip archive of a database file backup: one entry, written under a
// temporary name beside the archive, read back and checked, and only then
// renamed to the archive's name (an archive of that name is replaced at
// that moment, never before), and the entry read out into a file.
#pragma once

#include <QtCore/QString>

#include <functional>

namespace qel::admin::ziparchive {

// Told how far the writing is (0..1), from inside the writing.
using Progress = std::function<void(double done)>;

// The temporary name an archive is written under before it is renamed.
QString temporaryName(const QString& archive);

// Packs the file as the archive's one entry named entryName. "" when the
// archive was written and checked, else the reason (nothing is left at the
// archive's name then, and an archive there before stays as it was).
// lastCheck, when given, runs after the archive was read back and before
// it is renamed: its reason ("" when none) stops the archive as well.
QString writeSingle(const QString& file, const QString& entryName, const QString& archive,
                    const Progress& progress = {}, const std::function<QString()>& lastCheck = {});

// The entry of the archive whose name ends in suffix (without regard to
// case; the first such), read out into the new file target. "" when done,
// else the reason (a damaged archive among them; no target is left then).
// room (when not negative): the most the target may take. An entry that
// states a larger size is refused before anything is written; the reading
// stops as soon as more than the stated size or the room has come, so an
// entry that lies about its size never fills the disk.
QString extractEntry(const QString& archive, const QString& suffix, const QString& target, qint64 room = -1);

}  // namespace qel::admin::ziparchive
