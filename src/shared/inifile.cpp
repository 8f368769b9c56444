#include "shared/inifile.h"

#include "platform/error.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringDecoder>

#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <optional>
#include <vector>

namespace qel {

// The types clsIniFile::Snapshot holds (not in the anonymous namespace, since
// the class's own struct holds them).
namespace inidetail {

// One line of the file: its bytes as they stand, its own line ending ("\r\n",
// "\n" or none for a last line without one) and its decoded text.
struct IniLine {
    QByteArray raw;
    QByteArray eol;
    QString text;
};

struct IniText {
    std::vector<IniLine> lines;
    bool latin1 = false;          // the file is not valid UTF-8
    QByteArray newEol = "\r\n";   // line ending for lines we add
};

// What tells one state of a file from another on disk.
struct IniFileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;   // nanoseconds since the epoch
    int64_t changed = 0;
    bool operator==(const IniFileIdentity&) const = default;
};

}  // namespace inidetail

namespace {

using namespace inidetail;

const QString kIniValueSource = QStringLiteral("clsIniFile.Value");

bool iniIsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

QStringView iniTrim(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && iniIsBlank(s[b]))
        ++b;
    while (e > b && iniIsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString iniDecode(const QByteArray& raw, bool latin1, bool firstLine)
{
    if (latin1)
        return QString::fromLatin1(raw);
    if (firstLine && raw.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(raw.mid(3));
    return QString::fromUtf8(raw);
}

IniText iniSplit(const QByteArray& bytes)
{
    IniText t;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString probe = utf8.decode(bytes);
    Q_UNUSED(probe);
    t.latin1 = utf8.hasError();

    bool eolChosen = false;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        IniLine line;
        qsizetype nl = bytes.indexOf('\n', pos);
        if (nl < 0) {
            line.raw = bytes.mid(pos);
            pos = bytes.size();
        } else {
            qsizetype end = nl;
            if (end > pos && bytes[end - 1] == '\r')
                --end;
            line.raw = bytes.mid(pos, end - pos);
            line.eol = bytes.mid(end, nl + 1 - end);
            pos = nl + 1;
            if (!eolChosen) {
                t.newEol = line.eol;
                eolChosen = true;
            }
        }
        line.text = iniDecode(line.raw, t.latin1, t.lines.empty());
        t.lines.push_back(std::move(line));
    }
    return t;
}

QByteArray iniJoin(const IniText& t)
{
    QByteArray out;
    for (const IniLine& l : t.lines) {
        out += l.raw;
        out += l.eol;
    }
    return out;
}

// The name of a section header "[name]" (blanks around the name dropped).
std::optional<QString> iniSectionName(const QString& text)
{
    QStringView t = iniTrim(text);
    if (!t.startsWith(u'['))
        return std::nullopt;
    qsizetype close = t.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return iniTrim(t.mid(1, close - 1)).toString();
}

// Key and value of a "key=value" line. Comments, section headers, lines
// without "=" and lines with an empty key are no key lines.
struct IniKeyLine {
    QString key;
    QString value;
};

std::optional<IniKeyLine> iniKeyLine(const QString& text)
{
    QStringView t = iniTrim(text);
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return std::nullopt;
    qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    QStringView key = iniTrim(t.left(eq));
    if (key.isEmpty())
        return std::nullopt;
    return IniKeyLine{key.toString(), iniTrim(t.mid(eq + 1)).toString()};
}

bool iniSameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the header of the first section called `name`, or -1.
qsizetype iniFindSection(const IniText& t, const QString& name)
{
    for (qsizetype i = 0; i < qsizetype(t.lines.size()); ++i) {
        std::optional<QString> s = iniSectionName(t.lines[i].text);
        if (s && iniSameName(*s, name))
            return i;
    }
    return -1;
}

// One past the last line of the section whose header is at `header`.
qsizetype iniSectionEnd(const IniText& t, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < qsizetype(t.lines.size()) && !iniSectionName(t.lines[i].text))
        ++i;
    return i;
}

// Index of the first line of `key` in the section at `header`, or -1.
qsizetype iniFindKey(const IniText& t, qsizetype header, const QString& key)
{
    qsizetype end = iniSectionEnd(t, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        std::optional<IniKeyLine> kl = iniKeyLine(t.lines[i].text);
        if (kl && iniSameName(kl->key, key))
            return i;
    }
    return -1;
}

// The value as the profile-string read returns it: quotes stripped, cut.
QString iniLookup(const IniText& t, const QString& section, const QString& key)
{
    if (section.isEmpty() || key.isEmpty())
        return QString();
    qsizetype header = iniFindSection(t, section);
    if (header < 0)
        return QString();
    qsizetype at = iniFindKey(t, header, key);
    if (at < 0)
        return QString();
    QString value = iniKeyLine(t.lines[at].text)->value;
    if (value.size() >= 2 && (value[0] == u'"' || value[0] == u'\'') && value.back() == value[0])
        value = value.mid(1, value.size() - 2);
    if (value.size() > clsIniFile::MaxValueLength) {
        qsizetype n = clsIniFile::MaxValueLength;
        if (value[n - 1].isHighSurrogate())
            --n;   // never split a character
        value.truncate(n);
    }
    return value;
}

int64_t iniNanoseconds(const timespec& t)
{
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

IniFileIdentity iniIdentity(const QString& path)
{
    IniFileIdentity id;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = iniNanoseconds(st.st_mtim);
    id.changed = iniNanoseconds(st.st_ctim);
    return id;
}

int64_t iniNow()
{
    timespec t {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return iniNanoseconds(t);
}

// Changes closer than this to the moment of reading may hide a later change
// with the same times (coarse file-system clocks, two-second FAT times).
constexpr int64_t kIniRacyWindow = int64_t(2) * 1000000000;

std::atomic<int64_t> g_iniFileReads{0};

[[noreturn]] void iniInvalid(const QString& what)
{
    raise(err::InvalidProcedureCall, kIniValueSource,
          standardDescription(err::InvalidProcedureCall) + QStringLiteral(": ") + what);
}

bool iniHasLineBreak(const QString& s)
{
    return s.contains(u'\n') || s.contains(u'\r');
}

bool iniFitsLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// Sets the text of a line (new or changed) and its bytes in the file's encoding.
void iniSetText(IniText& t, IniLine& line, const QString& text)
{
    line.text = text;
    line.raw = t.latin1 ? text.toLatin1() : text.toUtf8();
}

// Inserts a line before index `at` (at == size appends). A file whose last
// line has no line ending keeps it that way: the old last line gets one and
// the new last line goes without.
void iniInsert(IniText& t, qsizetype at, const QString& text)
{
    IniLine line;
    iniSetText(t, line, text);
    line.eol = t.newEol;
    if (at == qsizetype(t.lines.size()) && !t.lines.empty() && t.lines.back().eol.isEmpty()) {
        t.lines.back().eol = t.newEol;
        line.eol.clear();
    }
    t.lines.insert(t.lines.begin() + at, std::move(line));
}

QString iniPathText(const QString& path)
{
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}

[[noreturn]] void iniAccessError(const QString& path, const QString& why)
{
    raise(75, kIniValueSource,
          standardDescription(75) + QStringLiteral(": ") + iniPathText(path) + QStringLiteral(" (") + why
              + QLatin1Char(')'));
}

}  // namespace

// The text of the file as last read or written, with the file's identity at
// that moment.
struct clsIniFile::Snapshot {
    QString fileName;
    inidetail::IniFileIdentity identity;
    int64_t takenAt = 0;
    inidetail::IniText text;

    // Whether the text still stands for the file on disk.
    bool holdsFor(const QString& name) const
    {
        if (name != fileName)
            return false;
        if (identity.exists && identity.modified + kIniRacyWindow >= takenAt)
            return false;
        return iniIdentity(name) == identity;
    }
};

int64_t clsIniFile::fileReads()
{
    return g_iniFileReads.load();
}

const clsIniFile::Snapshot& clsIniFile::current() const
{
    if (m_snapshot && m_snapshot->holdsFor(m_fileName))
        return *m_snapshot;
    auto snap = std::make_shared<Snapshot>();
    snap->fileName = m_fileName;
    snap->takenAt = iniNow();
    // The identity before the bytes: a change while reading makes the next
    // call read again.
    snap->identity = iniIdentity(m_fileName);
    if (snap->identity.exists) {
        QFile f(m_fileName);
        ++g_iniFileReads;
        if (f.open(QIODevice::ReadOnly))
            snap->text = iniSplit(f.readAll());
        else
            snap->identity = IniFileIdentity();   // unreadable: reads as empty, tried again next time
    }
    m_snapshot = std::move(snap);
    return *m_snapshot;
}

QString clsIniFile::readValue(const QString& section, const QString& key) const
{
    const QString sec = iniTrim(sectionOrDefault(section)).toString();
    const QString k = iniTrim(key).toString();
    if (m_fileName.isEmpty() || sec.isEmpty() || k.isEmpty())
        return QString();
    return iniLookup(current().text, sec, k);
}

clsIniFile::clsIniFile(const QString& fileName, const QString& section)
    : m_fileName(fileName), m_section(section)
{
    m_bug.Register(QStringLiteral("clsIniFile"));
}

QString clsIniFile::sectionOrDefault(const QString& section) const
{
    return section.isEmpty() ? m_section : section;
}

clsIniFile::clsIniFile()
{
    m_bug.Register(QStringLiteral("clsIniFile"));
}

clsIniFile::clsIniFile(const clsIniFile& other) : clsIniFile(other.m_fileName, other.m_section)
{
    m_snapshot = other.m_snapshot;
}

clsIniFile& clsIniFile::operator=(const clsIniFile& other)
{
    m_fileName = other.m_fileName;
    m_section = other.m_section;
    m_snapshot = other.m_snapshot;
    return *this;
}

QString clsIniFile::Value(const QString& section, const QString& key) const
{
    Proc p(m_bug, QStringLiteral("clsIniFile.Value"));
    return p.run(QString(), [&] { return readValue(section, key); });
}

QString clsIniFile::DV(const QString& section, const QString& key, const QString& defaultValue) const
{
    Proc p(m_bug, QStringLiteral("clsIniFile.DV"));
    return p.run(defaultValue, [&] {
        QString v = readValue(section, key);
        return v.isEmpty() ? defaultValue : v;
    });
}

void clsIniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    Proc p(m_bug, QStringLiteral("clsIniFile.Value"));
    p.run([&] { writeValue(section, key, value); });
}

void clsIniFile::writeValue(const QString& section, const QString& key, const QString& value)
{
    const QString sec = iniTrim(sectionOrDefault(section)).toString();
    const QString k = iniTrim(key).toString();
    if (m_fileName.isEmpty())
        raise(52, kIniValueSource, standardDescription(52) + QStringLiteral(": no INI file name"));
    // A name or value that would not stay one line of its own kind could
    // change other keys of the file; refuse it.
    if (sec.isEmpty() || iniHasLineBreak(sec) || sec.contains(u']'))
        iniInvalid(QStringLiteral("invalid INI section name \"%1\"").arg(sec));
    if (k.isEmpty() || iniHasLineBreak(k) || k.contains(u'=') || k.startsWith(u';') || k.startsWith(u'['))
        iniInvalid(QStringLiteral("invalid INI key name \"%1\"").arg(k));
    if (iniHasLineBreak(value))
        iniInvalid(QStringLiteral("INI value of \"%1\" holds a line break").arg(k));

    QFileInfo info(m_fileName);
    if (!info.absoluteDir().exists())
        raise(76, kIniValueSource, standardDescription(76) + QStringLiteral(": ") + iniPathText(m_fileName));

    QByteArray before;
    bool existed = info.exists();
    if (existed) {
        QFile f(m_fileName);
        ++g_iniFileReads;
        if (!f.open(QIODevice::ReadOnly))
            iniAccessError(m_fileName, f.errorString());   // never overwrite what we could not read
        before = f.readAll();
    }
    IniText t = iniSplit(before);

    if (t.latin1 && !(iniFitsLatin1(sec) && iniFitsLatin1(k) && iniFitsLatin1(value))) {
        // The new text has characters Latin-1 cannot hold: keep the data and
        // store the whole file as UTF-8 (its text stays the same).
        t.latin1 = false;
        for (IniLine& l : t.lines)
            l.raw = l.text.toUtf8();
    }

    qsizetype header = iniFindSection(t, sec);
    if (header < 0) {
        if (!t.lines.empty() && !iniTrim(t.lines.back().text).isEmpty())
            iniInsert(t, qsizetype(t.lines.size()), QString());
        iniInsert(t, qsizetype(t.lines.size()), QLatin1Char('[') + sec + QLatin1Char(']'));
        iniInsert(t, qsizetype(t.lines.size()), k + QLatin1Char('=') + value);
    } else if (qsizetype at = iniFindKey(t, header, k); at >= 0) {
        IniLine& line = t.lines[at];
        QStringView text = line.text;
        qsizetype indent = 0;
        while (indent < text.size() && iniIsBlank(text[indent]))
            ++indent;
        const QString stored = iniKeyLine(line.text)->key;
        iniSetText(t, line, text.left(indent).toString() + stored + QLatin1Char('=') + value);
    } else {
        qsizetype last = header;
        for (qsizetype i = header + 1, end = iniSectionEnd(t, header); i < end; ++i)
            if (!iniTrim(t.lines[i].text).isEmpty())
                last = i;
        iniInsert(t, last + 1, k + QLatin1Char('=') + value);
    }

    const QByteArray after = iniJoin(t);
    // The object goes on with the text it wrote; its identity is taken after
    // the write, and the racy rule reads it again while it is fresh.
    auto snap = std::make_shared<Snapshot>();
    snap->fileName = m_fileName;
    snap->text = std::move(t);
    if (!(existed && after == before)) {
        QSaveFile out(m_fileName);
        out.setDirectWriteFallback(true);
        if (!out.open(QIODevice::WriteOnly))
            iniAccessError(m_fileName, out.errorString());
        if (out.write(after) != after.size() || !out.commit())
            iniAccessError(m_fileName, out.errorString());
    }
    snap->takenAt = iniNow();
    snap->identity = iniIdentity(m_fileName);
    m_snapshot = std::move(snap);
}

}  // namespace qel
