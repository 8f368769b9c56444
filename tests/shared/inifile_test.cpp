/*
 * Checks clsIniFile against real files in temporary folders: a test lays down exact bytes, reads
 * or writes through the class, then compares the answers and the bytes left on disk. The reading
 * tests settle how keys are found and when text already read may be used again, which the static
 * counter fileReads makes visible. The writing tests compare the whole file, so a change outside
 * the written line shows up. The failure tests call writeValue and catch the qel::Error it throws;
 * the last test goes through setValue, where the error ends in the error dialog instead.
 */
#include "shared/inifile.h"

#include "platform/error.h"

#include "bug_fixture.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <cstdio>
#include <functional>

namespace {

using qel::clsIniFile;

// GoogleTest builds a new fixture object for each test, so each test starts with an empty folder
// of its own, and the folder goes away with the fixture.
class IniFileTest : public ::testing::Test {
protected:
    // Builds the name and creates nothing, so a test can also ask for a file that is meant to be
    // missing.
    QString path(const QString& name = QStringLiteral("test.ini")) const { return m_dir.filePath(name); }

    // Replaces the whole file. It is opened without QIODevice::Text, so CR LF and LF reach the
    // disk as given; the tests of line endings depend on this. A failed ASSERT_TRUE leaves just
    // this helper, not the test that called it.
    void writeBytes(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // The text for a file that cannot be opened differs from an empty result, so a comparison
    // tells a missing file from an empty one.
    QByteArray readBytes(const QString& name = QStringLiteral("test.ini")) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    QTemporaryDir m_dir;
};

// ---------------------------------------------------------------- reading

struct IniReadCase {
    const char* section;
    const char* key;
    // An empty string stands for a missing key and for an empty value alike: QString compares null
    // and empty as equal, so Value cannot tell the two apart here.
    const char* value;   // what Value answers
    // Where value is empty this is the default, even if the key stands in the file: "Empty=" gives
    // "" from Value but "dflt" from DV.
    const char* dv;      // what DV answers with the default "dflt"
};

// The order of lines matters. The line without "=" stands before Path to show that it does not
// stop the search, Dup stands before DUP, and the second [database] comes after another section so
// that its key Other can be shown to stay unreachable.
const QByteArray kIniReadFixture =
    "; settings of the connection\r\n"
    "Loose=before any section\r\n"
    "\r\n"
    "[Database]\r\n"
    "Type = MSSQL \r\n"
    "a line without an equals sign\r\n"
    "Path=\"C:\\QEL60DB\\Demo.mdb\"\r\n"
    "Single='quoted'\r\n"
    "Mismatch=\"abc'\r\n"
    "Lone=\"\r\n"
    "Empty=\r\n"
    "QuotedEmpty=\"\"\r\n"
    ";Commented=yes\r\n"
    "  Spaced   =   a b = c   \r\n"
    "Dup=first\r\n"
    "DUP=second\r\n"
    "[ Config ]\r\n"
    "AskFilter=0\r\n"
    "[database]\r\n"
    "Other=in the second section of the same name\r\n"
    "[Unicode]\r\n"
    "Fruit=\xC3\xB5un\r\n";

// Each row is asked of both Value and DV. For "  Spaced   =   a b = c   " the line splits at the
// first "=", then the blanks around both halves go: the key is "Spaced" and the value "a b = c",
// with its inner blanks and second "=" kept.
TEST_F(IniFileTest, ReadFollowsProfileStringRules)
{
    writeBytes(kIniReadFixture);
    const IniReadCase cases[] = {
        {"Database", "Type", "MSSQL", "MSSQL"},
        {"DATABASE", "type", "MSSQL", "MSSQL"},           // case of section and key
        {"Database", "Path", "C:\\QEL60DB\\Demo.mdb", "C:\\QEL60DB\\Demo.mdb"},   // after a line without "="
        {"Database", "Single", "quoted", "quoted"},
        {"Database", "Mismatch", "\"abc'", "\"abc'"},     // quotes that do not match stay
        {"Database", "Lone", "\"", "\""},
        {"Database", "Empty", "", "dflt"},                // empty vs missing
        {"Database", "QuotedEmpty", "", "dflt"},
        {"Database", "Missing", "", "dflt"},
        {"Database", "Commented", "", "dflt"},
        {"Database", ";Commented", "", "dflt"},
        {"Database", "Spaced", "a b = c", "a b = c"},     // blanks trimmed, split at the first "="
        {"Database", "Dup", "first", "first"},            // first key wins
        {"Database", "a line without an equals sign", "", "dflt"},
        {"Database", "Other", "", "dflt"},                // only the first section of a name counts
        {"Database", "Loose", "", "dflt"},                // lines before any section belong to none
        {"Config", "AskFilter", "0", "0"},                // "[ Config ]"
        {"Unicode", "fruit", "\xC3\xB5un", "\xC3\xB5un"},
        {"Nowhere", "Type", "", "dflt"},
        {"Database", "", "", "dflt"},
    };
    clsIniFile ini(path());
    for (const IniReadCase& c : cases) {
        // Names the row in a failure message, as the expectations below are the same two lines for
        // all rows.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString sec = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(ini.Value(sec, key), QString::fromUtf8(c.value));
        EXPECT_EQ(ini.DV(sec, key, QStringLiteral("dflt")), QString::fromUtf8(c.dv));
    }
    EXPECT_EQ(readBytes(), kIniReadFixture);   // reading never writes
}

// The same key Type stands in both sections with different values, so the answer tells which
// section was searched.
TEST_F(IniFileTest, EmptySectionArgumentUsesSectionProperty)
{
    writeBytes("[Database]\nType=MSSQL\n[Config]\nType=other\n");
    clsIniFile ini(path(), QStringLiteral("Config"));
    EXPECT_EQ(ini.Value(QString(), QStringLiteral("Type")), QStringLiteral("other"));
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    // With neither an argument nor a property there is no section to search, so the default comes
    // back, although Type exists in both sections.
    ini.setSection(QString());
    EXPECT_EQ(ini.DV(QString(), QStringLiteral("Type"), QStringLiteral("d")), QStringLiteral("d"));

    ini.setSection(QStringLiteral("Database"));
    // The property serves writing too: Path lands at the end of [Database], before [Config], and
    // takes the LF of the file rather than CR LF.
    ini.setValue(QString(), QStringLiteral("Path"), QStringLiteral("x.db"));
    EXPECT_EQ(readBytes(), QByteArray("[Database]\nType=MSSQL\nPath=x.db\n[Config]\nType=other\n"));
}

// The limit belongs to reading, counted in UTF-16 units: of 300 characters written, Value and DV
// give the first 254.
TEST_F(IniFileTest, LongValuesAreCutTo254Characters)
{
    const QString longValue(300, u'x');
    clsIniFile ini(path());
    ini.setValue(QStringLiteral("S"), QStringLiteral("Long"), longValue);
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("Long")), longValue.left(254));
    EXPECT_EQ(ini.DV(QStringLiteral("S"), QStringLiteral("Long"), QString()), longValue.left(254));
    // The file keeps the whole value.
    EXPECT_TRUE(readBytes().contains(longValue.toUtf8()));

    // Exactly 254 characters come back whole; a character outside the basic
    // plane is not split at the cut.
    const QString exact(254, u'y');
    // The boundary itself: 254 characters fit, so a cut one unit too early would show here.
    ini.setValue(QStringLiteral("S"), QStringLiteral("Exact"), exact);
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("Exact")), exact);
    // The last character takes two UTF-16 units, so the text is 253 + 2 = 255 long. A plain cut at
    // 254 would leave the first half of the pair; the expected answer drops the whole character
    // and ends at 253.
    const QString astral = QString(253, u'z') + QString::fromUtf8("\xF0\x9F\x98\x80");
    ini.setValue(QStringLiteral("S"), QStringLiteral("Astral"), astral);
    EXPECT_EQ(ini.Value(QStringLiteral("S"), QStringLiteral("Astral")), QString(253, u'z'));
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndIsNotCreated)
{
    clsIniFile ini(path(QStringLiteral("none.ini")));
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QString());
    EXPECT_EQ(ini.DV(QStringLiteral("Database"), QStringLiteral("Type"), QStringLiteral("MSSQL")),
              QStringLiteral("MSSQL"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.ini"))));
    // An object without a file name also answers empty when read, while writing through one is
    // error 52, as a later test shows.
    EXPECT_EQ(clsIniFile().Value(QStringLiteral("a"), QStringLiteral("b")), QString());
}

// ---------------------------------------------------------------- reading once

// Sets the file's modification time an hour back, so that it is no longer
// "fresh" (see the racy rule in inifile.h).
void ageFile(const QString& file, int secondsBack = 3600)
{
    // Opened for reading and writing, because WriteOnly alone would empty the file; setFileTime
    // needs an open file.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsBack), QFileDevice::FileModificationTime));
}

// Rewrites the file in place (same inode).
void rewriteInPlace(const QString& file, const QByteArray& bytes)
{
    // The file is closed when f goes out of scope, so the new bytes are on disk before the caller
    // goes on to set times or read again.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST_F(IniFileTest, AnObjectReadsItsFileOnceForAllKeys)
{
    writeBytes("[Database]\r\nType=MSSQL\r\nPath=srv\\db\r\n[Config]\r\nAskFilter=0\r\n");
    // Without this the file would be fresh and be read on each call, so the four lookups below
    // would count four reads instead of one.
    ageFile(path());
    // The counter is shared by all objects and keeps the reads of earlier tests, so just the
    // difference from here on means anything.
    const int64_t before = clsIniFile::fileReads();
    clsIniFile ini(path());
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Path")), QStringLiteral("srv\\db"));
    EXPECT_EQ(ini.DV(QStringLiteral("Config"), QStringLiteral("AskFilter"), QStringLiteral("1")), QStringLiteral("0"));
    EXPECT_EQ(ini.Value(QStringLiteral("Config"), QStringLiteral("Missing")), QString());
    // Three keys found in two sections and one missing key, all answered from a single read; a
    // miss is no reason to read again.
    EXPECT_EQ(clsIniFile::fileReads() - before, 1);
    // A copy goes on with the text read; another object reads for itself.
    clsIniFile copy(ini);
    EXPECT_EQ(copy.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    EXPECT_EQ(clsIniFile::fileReads() - before, 1);
    EXPECT_EQ(clsIniFile(path()).Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    EXPECT_EQ(clsIniFile::fileReads() - before, 2);
    // Another file name is another file.
    copy.setFileName(path(QStringLiteral("other.ini")));
    // The new name has no file behind it. An answer of "MSSQL" would mean that the text of the old
    // file was kept past setFileName.
    EXPECT_EQ(copy.Value(QStringLiteral("Database"), QStringLiteral("Type")), QString());
}

// Every way the file can change on disk after the object read it: the next
// read answers the new text.
TEST_F(IniFileTest, AChangeOnDiskIsReadAgain)
{
    struct Case {
        // Shown in the failure trace.
        const char* name;
        // Makes the change behind the back of the object that has already read the file.
        std::function<void(const QString&)> change;
        const char* type;   // Type of [Database] afterwards
    };
    const QByteArray firstText = "[Database]\r\nType=MSSQL\r\n";
    // "Oracl" is cut short on purpose: it has five letters like "MSSQL", so the file keeps its
    // size and the change must be noticed by something else than length.
    const Case cases[] = {
        {"longer text", [](const QString& f) { rewriteInPlace(f, "[Database]\r\nType=PostgreSQL\r\n"); }, "PostgreSQL"},
        {"same size, other time",
         [](const QString& f) {
             rewriteInPlace(f, "[Database]\r\nType=Oracl\r\n");
             // The first text was dated 3600 seconds back and this one 1800, so the times differ
             // while both are old enough not to count as fresh.
             ageFile(f, 1800);
         },
         "Oracl"},
        {"same size, time set back as it was",
         [](const QString& f) {
             // The modification time is taken before the rewrite and put back after it. Size and
             // modification time then match what the object saw, which leaves the change time as
             // the sign of a new text.
             const QDateTime was = QFileInfo(f).lastModified();
             QThread::msleep(20);   // the change time moves on by at least a tick
             rewriteInPlace(f, "[Database]\r\nType=Oracl\r\n");
             QFile h(f);
             ASSERT_TRUE(h.open(QIODevice::ReadWrite));
             ASSERT_TRUE(h.setFileTime(was, QFileDevice::FileModificationTime));
         },
         "Oracl"},
        {"replaced by another file",
         [](const QString& f) {
             const QDateTime was = QFileInfo(f).lastModified();
             QFile n(f + QStringLiteral(".new"));
             ASSERT_TRUE(n.open(QIODevice::WriteOnly));
             n.write("[Database]\r\nType=Oracl\r\n");
             ASSERT_TRUE(n.setFileTime(was, QFileDevice::FileModificationTime));
             // Closing writes out what is still buffered, so the file is complete before it takes
             // over the name.
             n.close();
             // The C function is used because QFile::rename refuses a name that is already taken,
             // and here the new file has to replace the old one.
             ASSERT_EQ(::rename(QFile::encodeName(n.fileName()).constData(), QFile::encodeName(f).constData()), 0);
         },
         "Oracl"},
        {"removed", [](const QString& f) { ASSERT_TRUE(QFile::remove(f)); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the first text back for each case, also after an earlier case replaced the file.
        // The object below is new as well, so nothing read in one case helps the next.
        writeBytes(firstText);
        ageFile(path());
        clsIniFile ini(path());
        // This first read must succeed and be remembered, else the read after the change would
        // prove nothing.
        ASSERT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
        c.change(path());
        EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QLatin1String(c.type));
        const int64_t reads = clsIniFile::fileReads();
        ini.Value(QStringLiteral("Database"), QStringLiteral("Type"));
        // The count is checked just for files more than 10 seconds old, since a fresh file is
        // rightly read again. The case dated 1800 seconds back gets here; "longer text", written a
        // moment ago, does not, and the removed file is left out by the test for existence.
        if (QFile::exists(path()) && QFileInfo(path()).lastModified().secsTo(QDateTime::currentDateTime()) > 10) {
            EXPECT_EQ(clsIniFile::fileReads(), reads) << "an unchanged file is not read again";
        }
    }
}

TEST_F(IniFileTest, FileMadeAfterTheFirstReadAndFreshFilesAreRead)
{
    clsIniFile ini(path());
    // Finding no file must not be remembered as a lasting answer: the same object has to see the
    // file made on the next line.
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QString());
    writeBytes("[Database]\r\nType=MSSQL\r\n");
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    // A file changed a moment ago may change again within the same tick of
    // the file system's clock: it is read on every call until it is older.
    const int64_t before = clsIniFile::fileReads();
    ini.Value(QStringLiteral("Database"), QStringLiteral("Type"));
    ini.Value(QStringLiteral("Database"), QStringLiteral("Path"));
    EXPECT_EQ(clsIniFile::fileReads() - before, 2);
}

TEST_F(IniFileTest, AnObjectReadsWhatItWroteAndWhatOthersWroteSince)
{
    writeBytes("[Database]\r\nType=MSSQL\r\n");
    ageFile(path());
    clsIniFile ini(path());
    // Two objects on one file, each holding its own text, stand for two parts of a program that
    // use the same settings.
    clsIniFile other(path());
    EXPECT_EQ(other.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("MSSQL"));
    ini.setValue(QStringLiteral("Database"), QStringLiteral("Type"), QStringLiteral("Oracle"));
    EXPECT_EQ(ini.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("Oracle"));
    // This object had read "MSSQL" before, so the right answer shows that a write through one
    // object reaches the other.
    EXPECT_EQ(other.Value(QStringLiteral("Database"), QStringLiteral("Type")), QStringLiteral("Oracle"));
    // The write reads the file as it is on disk, not the text it read before.
    other.setValue(QStringLiteral("Config"), QStringLiteral("AskFilter"), QStringLiteral("0"));
    // "Oracle" survives the write made by the other object, and the new section is set off by a
    // blank line.
    EXPECT_EQ(readBytes(), QByteArray("[Database]\r\nType=Oracle\r\n\r\n[Config]\r\nAskFilter=0\r\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("Config"), QStringLiteral("AskFilter")), QStringLiteral("0"));
}

// ---------------------------------------------------------------- writing

struct IniWriteCase {
    const char* name;
    const char* before;   // nullptr: the file does not exist
    const char* section;
    const char* key;
    const char* value;
    // The whole file as expected, byte for byte, with line endings and a possible BOM.
    const char* after;
};

// A replaced line keeps its indentation and the spelling of its key, but the rest is written anew:
// "MyKey = old ; note" becomes "MyKey=new", as "; note" counts as part of the value. An added key
// goes after the last non-blank line of its section. Where the file had no final newline it gets
// none: "x=1" gains a line ending, and the added "y=2" ends the file.
TEST_F(IniFileTest, WriteChangesOnlyTheLineItWrites)
{
    const IniWriteCase cases[] = {
        {"replace CR LF, key keeps its spelling",
         "; head\r\n[A]\r\nx = 1\r\nMyKey = old ; note\r\n\r\n[B]\r\nmykey=3\r\n", "a", "MYKEY", "new",
         "; head\r\n[A]\r\nx = 1\r\nMyKey=new\r\n\r\n[B]\r\nmykey=3\r\n"},
        {"replace LF", "[A]\nx=1\ny=2\n", "A", "y", "9", "[A]\nx=1\ny=9\n"},
        {"indentation kept", "[A]\n\t  Key = old\n", "A", "key", "v", "[A]\n\t  Key=v\n"},
        {"first of two keys", "[A]\nk=1\nK=2\n", "A", "k", "3", "[A]\nk=3\nK=2\n"},
        {"first of two sections", "[A]\nx=1\n[a]\ny=1\n", "A", "y", "2", "[A]\nx=1\ny=2\n[a]\ny=1\n"},
        {"line without = is kept and skipped", "[A]\nk\nj=1\n", "A", "k", "v", "[A]\nk\nj=1\nk=v\n"},
        {"new key after the section's last non-blank line",
         "[A]\r\nx=1\r\n; end of A\r\n\r\n\r\n[B]\r\nz=3\r\n", "A", "new", "v",
         "[A]\r\nx=1\r\n; end of A\r\nnew=v\r\n\r\n\r\n[B]\r\nz=3\r\n"},
        {"new key in an empty section", "[A]\n\n[B]\n", "a", "k", "v", "[A]\nk=v\n\n[B]\n"},
        {"new key in the last section", "[A]\nx=1\n", "A", "k", "v", "[A]\nx=1\nk=v\n"},
        {"key before any section is not the section's", "x=0\n[A]\n", "A", "x", "1", "x=0\n[A]\nx=1\n"},
        {"new section after a non-blank last line", "[A]\r\nx=1\r\n", "New", "k", "v",
         "[A]\r\nx=1\r\n\r\n[New]\r\nk=v\r\n"},
        {"new section after a blank last line", "[A]\nx=1\n\n", "New", "k", "v", "[A]\nx=1\n\n[New]\nk=v\n"},
        {"no final newline: replace", "[A]\r\nx=1", "A", "x", "2", "[A]\r\nx=2"},
        {"no final newline: add key", "[A]\r\nx=1", "A", "y", "2", "[A]\r\nx=1\r\ny=2"},
        {"no final newline: add section", "[A]\nx=1", "B", "y", "2", "[A]\nx=1\n\n[B]\ny=2"},
        {"mixed line endings stay per line", "[A]\r\nx=1\ny=2\r\nz=3\n", "A", "y", "5",
         "[A]\r\nx=1\ny=5\r\nz=3\n"},
        {"added lines take the first line ending", "[A]\nx=1\r\n", "A", "y", "2", "[A]\nx=1\r\ny=2\n"},
        {"empty existing file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"new file", nullptr, "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"empty value", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
        {"blanks around names dropped", "[S]\nk=v\n", " S ", " k ", "w", "[S]\nk=w\n"},
        {"utf-8 text", "[S]\nk=v\n", "S", "\xC3\x95un", "\xC5\xA0", "[S]\nk=v\n\xC3\x95un=\xC5\xA0\n"},
        {"BOM kept", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "s", "K", "w", "\xEF\xBB\xBF[S]\r\nk=w\r\n"},
    };
    for (const IniWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the row before left behind; the "new file" row relies on the file being
        // absent.
        QFile::remove(path());
        // nullptr leaves the file missing, while "" makes an empty one; both rows expect the same
        // result with CR LF.
        if (c.before)
            writeBytes(QByteArray(c.before));
        clsIniFile ini(path());
        const QString sec = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        const QString value = QString::fromUtf8(c.value);
        ini.setValue(sec, key, value);
        EXPECT_EQ(readBytes(), QByteArray(c.after));
        // Reads through the object that wrote, with the names as given, so blanks and case in them
        // must find the line just written.
        EXPECT_EQ(ini.Value(sec, key), value);
    }
}

TEST_F(IniFileTest, Latin1FileIsReadAndWrittenAsLatin1)
{
    // "K\xF5ver" and "P\xE4rnu" are not valid UTF-8: the file is Latin-1.
    const QByteArray before = "[Firma]\r\nNimi=K\xF5ver\r\nLinn=P\xE4rnu\r\n; \xA9 2010\r\n";
    writeBytes(before);
    clsIniFile ini(path());
    // The single byte F5 is read as the character U+00F5, spelled here as its two UTF-8 bytes.
    EXPECT_EQ(ini.Value(QStringLiteral("Firma"), QStringLiteral("Nimi")), QString::fromUtf8("K\xC3\xB5ver"));

    // The new value fits Latin-1, so it is written as the one byte F5 and the other lines, comment
    // included, keep their bytes.
    ini.setValue(QStringLiteral("Firma"), QStringLiteral("Linn"), QString::fromUtf8("T\xC3\xB5rva"));
    EXPECT_EQ(readBytes(), QByteArray("[Firma]\r\nNimi=K\xF5ver\r\nLinn=T\xF5rva\r\n; \xA9 2010\r\n"));

    // Text Latin-1 cannot hold: the file becomes UTF-8 and keeps every text.
    ini.setValue(QStringLiteral("Firma"), QStringLiteral("Valuuta"), QString::fromUtf8("\xE2\x82\xAC"));
    // The euro sign has no place in Latin-1, so every line is encoded anew: F5 becomes C3 B5, and
    // A9 in the comment becomes C2 A9. Keeping the old bytes beside the new value would leave a
    // file that is neither encoding.
    EXPECT_EQ(readBytes(), QByteArray("[Firma]\r\nNimi=K\xC3\xB5ver\r\nLinn=T\xC3\xB5rva\r\n; \xC2\xA9 2010\r\n"
                                      "Valuuta=\xE2\x82\xAC\r\n"));
    EXPECT_EQ(ini.Value(QStringLiteral("Firma"), QStringLiteral("Nimi")), QString::fromUtf8("K\xC3\xB5ver"));
}

TEST_F(IniFileTest, ValuesAreReadBackAsWrittenAcrossSeveralWrites)
{
    clsIniFile ini(path(QStringLiteral("conn.qeldb")));
    ini.setValue(QStringLiteral("Database"), QStringLiteral("Type"), QStringLiteral("MSSQL"));
    ini.setValue(QStringLiteral("Database"), QStringLiteral("Path"), QStringLiteral("srv\\db"));
    ini.setValue(QStringLiteral("Config"), QStringLiteral("AskFilter"), QStringLiteral("0"));
    ini.setValue(QStringLiteral("Config"), QStringLiteral("AskOrder"), QStringLiteral("0"));
    // Names in another case must meet the line written first: Type changes in place, with its old
    // spelling, and no second section or key appears.
    ini.setValue(QStringLiteral("database"), QStringLiteral("TYPE"), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(readBytes(QStringLiteral("conn.qeldb")),
              QByteArray("[Database]\r\nType=PostgreSQL\r\nPath=srv\\db\r\n\r\n[Config]\r\nAskFilter=0\r\n"
                         "AskOrder=0\r\n"));
}

// ---------------------------------------------------------------- failures

TEST_F(IniFileTest, WriteFailuresThrowAndLeaveTheFileAlone)
{
    const QByteArray before = "[S]\nk=v\n";
    writeBytes(before);
    // Input that would not come back as the same section, key and value. The key "a=b" would be
    // read as key "a", split at the first "="; the value with line breaks would add a section [X]
    // of its own to the file.
    struct Bad {
        const char* name;
        QString section;
        QString key;
        QString value;
    };
    const Bad bad[] = {
        {"key with =", QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("v")},
        {"key with line break", QStringLiteral("S"), QStringLiteral("a\nb"), QStringLiteral("v")},
        {"comment key", QStringLiteral("S"), QStringLiteral(";a"), QStringLiteral("v")},
        {"empty key", QStringLiteral("S"), QString(), QStringLiteral("v")},
        {"value with line break", QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v\r\n[X]\r\nk=evil")},
        {"section with ]", QStringLiteral("S]x"), QStringLiteral("k"), QStringLiteral("v")},
        {"section with line break", QStringLiteral("S\n[T"), QStringLiteral("k"), QStringLiteral("v")},
        {"no section at all", QString(), QStringLiteral("k"), QStringLiteral("v")},
    };
    // No section is set on the object, so the row with an empty section has nothing to fall back
    // on.
    clsIniFile ini(path());
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        try {
            ini.writeValue(b.section, b.key, b.value);
            // Reached when writeValue returns without throwing; the failure is noted and the loop
            // goes on with the next row.
            ADD_FAILURE() << "no error";
        } catch (const qel::Error& e) {
            EXPECT_EQ(e.number(), qel::err::InvalidProcedureCall);
            EXPECT_EQ(e.source(), QStringLiteral("clsIniFile.Value"));
        }
        // Checked after each row, so a write that fails halfway is pinned to the input that caused
        // it.
        EXPECT_EQ(readBytes(), before);
    }
}

TEST_F(IniFileTest, MissingFolderIsAnErrorAndIsNotCreated)
{
    const QString file = path(QStringLiteral("no/such/folder/x.ini"));
    clsIniFile ini(file);
    try {
        ini.writeValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        ADD_FAILURE() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 76);
        EXPECT_TRUE(e.description().contains(QStringLiteral("x.ini"))) << e.description().toStdString();
    }
    // Asks for the topmost missing folder, so even a partly made path would be noticed.
    EXPECT_FALSE(QDir(path(QStringLiteral("no"))).exists());
}

TEST_F(IniFileTest, UnwritablePathThrowsAccessError)
{
    // A folder standing under the file's name cannot be opened for writing by any user, so the
    // test does not depend on permissions or on who runs it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    clsIniFile ini(path(QStringLiteral("folder.ini")));
    try {
        ini.writeValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        ADD_FAILURE() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 75);
        EXPECT_TRUE(e.description().startsWith(QStringLiteral("Path/File access error")));
        EXPECT_TRUE(e.description().contains(QStringLiteral("folder.ini")));
    }

    // Without a file name the write fails with a number of its own, 52, apart from the missing
    // folder's 76 and the 75 above.
    clsIniFile unnamed;
    try {
        unnamed.writeValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
        ADD_FAILURE() << "no error";
    } catch (const qel::Error& e) {
        EXPECT_EQ(e.number(), 52);
    }
}

// Through the error frame a failing write reaches the error dialog under the
// source "clsIniFile.Value" and the caller goes on after Ignore.
class IniFileFrameTest : public qeltest::BugFixture {
protected:
    QTemporaryDir m_dir;
};

TEST_F(IniFileFrameTest, WriteFailureGoesToTheErrorDialog)
{
    // The folder "missing" is not there, which gives the error 76 that the dialog must show.
    clsIniFile ini(m_dir.filePath(QStringLiteral("missing/x.ini")));
    // Set before the write, because the dialog comes up and is answered inside setValue.
    answer = 5;
    ini.setValue(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    // An ASSERT, since the lines below take shown[0], which must exist.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].prompt.startsWith(QStringLiteral("Error #76. ")));
    EXPECT_TRUE(shown[0].prompt.endsWith(QStringLiteral(" clsIniFile.Value"))) << shown[0].prompt.toStdString();
    // The frame opened for the write must be closed again on the error path, or later errors would
    // carry a wrong depth.
    EXPECT_EQ(st().StackDepth, 0);

    // Reading a missing file is no error at all.
    EXPECT_EQ(ini.DV(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    // Still the one dialog from the write: the read added none.
    EXPECT_EQ(shown.size(), 1u);
}

}  // namespace
