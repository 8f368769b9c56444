// clsIniFile: reads and writes keys of one INI text file with the classic
// profile-string rules, changing nothing of the file but the line it writes.
//
// Reading: sections and keys are matched without regard to case; blanks
// around keys and values are dropped; a value in matching double or single
// quotes loses them; lines starting with ";" are comments; lines without "="
// are skipped; the first matching section and the first matching key in it
// win; values are cut to 254 characters. A missing file, section or key reads
// as "" (Value) or the default (DV, which also answers the default for an
// empty value).
//
// Writing: the first matching key's line becomes "key=value" (the key keeps
// its spelling and indentation); a missing key is added after the last
// non-blank line of its section; a missing section is added at the end of the
// file. Every other line keeps its bytes, its line ending and its place. The
// file is created when missing (new files use CR LF), its folder never.
// Files are UTF-8; a file that is not valid UTF-8 is read and written as
// Latin-1. Writing failures throw qel::Error.
//
// An object reads its file once and answers every key from that text. Before
// each read it compares the file's identity on disk (device, inode, size,
// modification and change times) with what it read: a file changed by anyone
// else is read again. A file whose modification time lies within two seconds
// of the moment it was read is read again on every call, since a second change
// inside the same clock tick of the file system would not show in its times.
// A write always reads the file as it is on disk, and the object keeps the text
// it wrote.
#pragma once

#include "shared/qelbug.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>

namespace qel {

class clsIniFile {
public:
    // The longest value a read returns, as the profile-string read's buffer.
    static constexpr int MaxValueLength = 254;

    clsIniFile();
    explicit clsIniFile(const QString& fileName, const QString& section = QString());
    clsIniFile(const clsIniFile& other);
    clsIniFile& operator=(const clsIniFile& other);

    const QString& FileName() const noexcept { return m_fileName; }
    void setFileName(const QString& fileName)
    {
        m_fileName = fileName;
        m_snapshot.reset();
    }

    // The section used when a call passes an empty section.
    const QString& Section() const noexcept { return m_section; }
    void setSection(const QString& section) { m_section = section; }

    // The key's value; "" when the file, section or key is missing.
    QString Value(const QString& section, const QString& key) const;
    // Writes the key, creating the section and the file when missing. Runs in
    // the error frame "clsIniFile.Value": a failure goes to the error dialog.
    void setValue(const QString& section, const QString& key, const QString& value);
    // The same without the frame, for callers that handle failures
    // themselves. Throws qel::Error: 52 without a file name, 5 for a section or key that
    // cannot be written as one INI line (empty, line breaks, "=" in a key,
    // "]" in a section, or a value with line breaks), 76 when the folder does
    // not exist, 75 when the file cannot be read or written.
    void writeValue(const QString& section, const QString& key, const QString& value);
    // Like Value, but the default when the value is missing or empty.
    QString DV(const QString& section, const QString& key, const QString& defaultValue) const;

    // How many times objects of this class read a file from disk (for
    // diagnostics and tests).
    static int64_t fileReads();

    struct Snapshot;

private:
    QString sectionOrDefault(const QString& section) const;
    QString readValue(const QString& section, const QString& key) const;
    const Snapshot& current() const;

    mutable QELBug m_bug;
    QString m_fileName;
    QString m_section;
    // The text last read or written, shared by copies (never changed once made).
    mutable std::shared_ptr<const Snapshot> m_snapshot;
};

}  // namespace qel
