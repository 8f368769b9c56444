// The text tables shipped in data/texts: every translation keeps the form of
// its English text, so that substitution, access keys and message layout work
// the same in every language.
#include "shared/qttexts.h"
#include "shared/uistrings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QMap>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace {

QString textsDir()
{
    return QDir::cleanPath(qeltest::dataDir() + QStringLiteral("/texts"));
}

enum class Placeholders {
    Numbered,   // "%1".."%n", the client's table
    Ordered,    // "%s" filled in order, the administration table (any letter case)
};

struct TableFile {
    const char* name;
    int minId;
    int maxId;
    Placeholders placeholders;
    bool everyId;         // the program asks for every id of the range
    bool commentedRows;   // a comment line above each row says where the text is shown
};

void PrintTo(const TableFile& file, std::ostream* os)
{
    *os << file.name;
}

// One row as the file writes it. TextTable shows English in an empty cell,
// so the cells are read here as well to see which translations are missing.
struct RawRow {
    int id = 0;
    QStringList texts;       // in header order; texts[0] is English
    bool commented = false;  // the line directly above is a comment
};

struct RawTable {
    QStringList columns;   // language columns in header order, "en" first
    std::vector<RawRow> rows;
};

RawTable readRaw(const QByteArray& data)
{
    RawTable table;
    QString text = QString::fromUtf8(data);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    bool afterComment = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool comment = line.startsWith(QLatin1Char('#'));
        const bool commented = afterComment;
        afterComment = comment;
        if (line.isEmpty() || comment)
            continue;
        QStringList fields = line.split(QLatin1Char('\t'));
        if (table.columns.isEmpty()) {
            table.columns = fields.mid(1);
            continue;
        }
        RawRow row;
        row.commented = commented;
        row.id = fields.takeFirst().toInt();
        for (const QString& f : fields)
            row.texts << qel::TextTable::unescape(f);
        table.rows.push_back(row);
    }
    return table;
}

// Texts given with the system in a language other than English. They must
// stay exactly as given. Some differ in form from their English text (an
// access key the English caption lacks, an added line break, a text for an
// empty English); only the check they differ in is waived.
enum Waive { WaiveAccessKey = 1, WaiveLineBreaks = 2, WaiveEmptyEnglish = 4 };

struct GivenText {
    const char* file;
    int id;
    const char* column;
    const char* text;
    int waive;
};

const GivenText kGivenTexts[] = {
    {"client-texts.tsv", 470, "et", " sisu", WaiveEmptyEnglish},
    {"client-texts.tsv", 470, "lv", " Dzēst iekš laukuma", WaiveEmptyEnglish},
    {"admin-texts.tsv", 7, "et", "&Ava", 0},
    {"admin-texts.tsv", 8, "et", "Ava S&QL...", 0},
    {"admin-texts.tsv", 9, "et", "&Uus...", WaiveAccessKey},
    {"admin-texts.tsv", 16, "et", "&Import...", 0},
    {"admin-texts.tsv", 17, "et", "&Eksport...", 0},
    {"admin-texts.tsv", 188, "et",
     "Pärast majandusaasta edasitõstmist saavad tulevasse perioodi jäänud dokumendid uued numbrid.\r\n"
     "Kas jätkata?",
     WaiveLineBreaks},
    {"admin-texts.tsv", 369, "et", "K&oopia...", 0},
    {"admin-texts.tsv", 371, "et", "&Korrasta", 0},
    {"admin-texts.tsv", 385, "et",
     "Puuduvad viimased igapäevased varukoopiad.\r\nPalun kontrollida SQL Agendi teenuse seisundit!", WaiveLineBreaks},
    {"admin-texts.tsv", 392, "et", "&QEL koopia (zip)", 0},
    {"admin-texts.tsv", 393, "et", "&SQL serveri koopia", 0},
    {"admin-texts.tsv", 394, "et", "Väline &programm", 0},
    {"admin-texts.tsv", 395, "et", "&Koopia asukoht", 0},
    {"admin-texts.tsv", 396, "et", "&Koopia nimi", 0},
    {"admin-texts.tsv", 411, "et", "&Iganädalane koopia", 0},
    {"admin-texts.tsv", 412, "et", "I&gapäevane koopia", 0},
    {"servfunc-texts.tsv", 1, "et", "Osa %s dokumente enne %s ei ole kinnitatud. Kas kinnitada?", 0},
    {"servfunc-texts.tsv", 2, "et", "Osa %s konteeringuid enne %s ei ole kinnitatud. Kas kinnitada?", 0},
    {"servfunc-texts.tsv", 3, "et", "Perioodis on reserveeringu dokumente!", 0},
    {"servfunc-texts.tsv", 4, "et", "raamatupidamise", 0},
    {"servfunc-texts.tsv", 5, "et", "lao", 0},
    {"servfunc-texts.tsv", 6, "et", "panga", 0},
    {"servfunc-texts.tsv", 7, "et", "põhivara", 0},
    {"servfunc-texts.tsv", 8, "et", "ostu", 0},
    {"servfunc-texts.tsv", 9, "et", "müügi", 0},
    {"servfunc-texts.tsv", 10, "et", "palga", 0},
    {"client-extra-texts.tsv", 1010, "et", "Nimetus", 0},
    {"client-extra-texts.tsv", 1011, "et", "Loetakse andmeid...", 0},
    {"client-extra-texts.tsv", 1013, "et", ":vorm puudub!", 0},
    {"client-extra-texts.tsv", 1014, "et", " (r:", 0},
    {"client-extra-texts.tsv", 1015, "et", ", v:", 0},
    {"client-extra-texts.tsv", 1016, "et", " Salvesta ", 0},
    {"client-extra-texts.tsv", 1017, "et", "Vorm:", 0},
    {"client-extra-texts.tsv", 1018, "et", "&Uus nimetus:", 0},
    {"client-extra-texts.tsv", 1027, "et", "(Dokument)", 0},
};

const GivenText* givenText(const char* file, int id, const QString& column)
{
    for (const GivenText& g : kGivenTexts)
        if (qstrcmp(g.file, file) == 0 && g.id == id && column == QLatin1String(g.column))
            return &g;
    return nullptr;
}

QStringList placeholders(const QString& text, Placeholders kind)
{
    static const QRegularExpression numbered(QStringLiteral("%\\d+"));
    static const QRegularExpression ordered(QStringLiteral("%s"), QRegularExpression::CaseInsensitiveOption);
    QStringList found;
    auto it = (kind == Placeholders::Numbered ? numbered : ordered).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0).toLower();
    if (kind == Placeholders::Numbered)
        found.sort();   // any order: "%1".."%n" name their argument
    return found;
}

qsizetype leadingBlanks(const QString& s)
{
    qsizetype n = 0;
    while (n < s.size() && s.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

qsizetype trailingBlanks(const QString& s)
{
    qsizetype n = 0;
    while (n < s.size() && s.at(s.size() - 1 - n) == QLatin1Char(' '))
        ++n;
    return n;
}

// An "&" that marks no letter or digit (at the end, before a blank or a sign).
bool hasStrayAmpersand(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s.at(i) == QLatin1Char('&') && (i + 1 >= s.size() || !s.at(i + 1).isLetterOrNumber()))
            return true;
    return false;
}

RawTable loadTable(const TableFile& file)
{
    const QString path = QDir(textsDir()).filePath(QLatin1String(file.name));
    const QByteArray data = qeltest::readAll(path);
    EXPECT_FALSE(data.isEmpty()) << "cannot read " << path.toStdString();

    // The program's own reader takes the file with its id range.
    qel::TextTable table(file.maxId);
    QString error;
    EXPECT_TRUE(table.parse(data, &error)) << file.name << ": " << error.toStdString();

    RawTable raw = readRaw(data);
    EXPECT_FALSE(raw.rows.empty()) << file.name;
    EXPECT_EQ(raw.columns.value(0), QStringLiteral("en")) << file.name;
    for (const RawRow& row : raw.rows)
        EXPECT_TRUE(table.hasRow(row.id)) << file.name << " id " << row.id;
    return raw;
}

// Every check on every translated cell; a failure names file, id and language.
void checkTranslations(const TableFile& file, const RawTable& raw)
{
    for (const RawRow& row : raw.rows) {
        const QString en = row.texts.value(0);
        EXPECT_EQ(row.texts.size(), raw.columns.size()) << file.name << " id " << row.id << ": cells";
        EXPECT_FALSE(en.contains(QLatin1Char('\t'))) << file.name << " id " << row.id << " en: tab inside a text";
        for (qsizetype c = 1; c < raw.columns.size(); ++c) {
            const QString& column = raw.columns[c];
            const QString text = row.texts.value(c);
            SCOPED_TRACE(QStringLiteral("%1 id %2 %3 \"%4\"")
                             .arg(QLatin1String(file.name))
                             .arg(row.id)
                             .arg(column, text)
                             .toStdString());
            if ((column == QLatin1String("ru") || column == QLatin1String("lt")) && text.isEmpty())
                continue;   // languages the suite does not ship

            int waive = 0;
            if (const GivenText* given = givenText(file.name, row.id, column)) {
                EXPECT_EQ(text.toStdString(), given->text) << "a text given with the system changed";
                waive = given->waive;
            }

            if (!(waive & WaiveEmptyEnglish)) {
                EXPECT_EQ(text.isEmpty(), en.isEmpty()) << "empty exactly where the English is empty";
            }
            EXPECT_EQ(placeholders(text, file.placeholders).join(QLatin1Char(' ')).toStdString(),
                      placeholders(en, file.placeholders).join(QLatin1Char(' ')).toStdString())
                << "placeholders";
            if (!(waive & WaiveAccessKey)) {
                EXPECT_EQ(text.count(QLatin1Char('&')), en.count(QLatin1Char('&'))) << "access keys";
            }
            EXPECT_LE(text.count(QLatin1Char('&')), 1) << "at most one access key";
            EXPECT_FALSE(hasStrayAmpersand(text)) << "an access key marks a letter or digit";
            if (!(waive & WaiveEmptyEnglish)) {
                EXPECT_EQ(leadingBlanks(text), leadingBlanks(en)) << "leading blanks";
                EXPECT_EQ(trailingBlanks(text), trailingBlanks(en)) << "trailing blanks";
            }
            if (!(waive & WaiveLineBreaks)) {
                EXPECT_EQ(text.count(QLatin1Char('\r')), en.count(QLatin1Char('\r'))) << "carriage returns";
                EXPECT_EQ(text.count(QLatin1Char('\n')), en.count(QLatin1Char('\n'))) << "line feeds";
            }
            EXPECT_FALSE(text.contains(QLatin1Char('\t'))) << "tab inside a text";
        }
    }
}

const TableFile kTableFiles[] = {
    {"client-texts.tsv", qel::UIStrings::FirstId, qel::UIStrings::LastId, Placeholders::Numbered, false, false},
    {"admin-texts.tsv", qel::AdminUIStrings::FirstId, qel::AdminUIStrings::LastId, Placeholders::Ordered, false, false},
    // The server-function module's texts: questions and reasons 1..23, "%s" filled in order.
    {"servfunc-texts.tsv", 1, 23, Placeholders::Ordered, true, false},
    // Further fixed texts of the client (and the code it shares) and of the
    // administration program, each with the placeholders of its program.
    {"client-extra-texts.tsv", qel::UIStrings::ExtraFirstId, qel::UIStrings::ExtraLastId, Placeholders::Numbered, false,
     true},
    {"admin-extra-texts.tsv", qel::AdminUIStrings::ExtraFirstId, qel::AdminUIStrings::ExtraLastId,
     Placeholders::Ordered, false, true},
};

class TextsDataTest : public ::testing::TestWithParam<TableFile> {};

TEST_P(TextsDataTest, TranslationsKeepTheFormOfTheEnglish)
{
    const TableFile& file = GetParam();
    const RawTable raw = loadTable(file);
    EXPECT_EQ(raw.columns, (QStringList{QStringLiteral("en"), QStringLiteral("et"), QStringLiteral("lv"),
                                        QStringLiteral("fi")}));
    checkTranslations(file, raw);
}

TEST_P(TextsDataTest, RowsLieInTheIdRangeOfTheirTable)
{
    const TableFile& file = GetParam();
    const RawTable raw = loadTable(file);
    std::vector<int> ids;
    for (const RawRow& row : raw.rows) {
        EXPECT_GE(row.id, file.minId) << file.name;
        EXPECT_LE(row.id, file.maxId) << file.name;
        ids.push_back(row.id);
    }
    if (file.everyId) {
        for (int id = file.minId; id <= file.maxId; ++id) {
            const bool present = std::find(ids.begin(), ids.end(), id) != ids.end();
            EXPECT_TRUE(present) << file.name << ": no row for id " << id;
        }
    }
}

// The rows of the extra tables are read by whoever wires a text into the
// program: each one says where it is shown.
TEST(ExtraTextsDataTest, EveryRowSaysWhereItIsShown)
{
    for (const TableFile& file : kTableFiles) {
        if (!file.commentedRows)
            continue;
        const RawTable raw = loadTable(file);
        for (const RawRow& row : raw.rows)
            EXPECT_TRUE(row.commented) << file.name << " id " << row.id << ": no comment line above the row";
    }
}

// The buttons the message box shows together (OK and Cancel, Abort Retry
// Ignore, Yes No Cancel, Yes No, Retry Cancel, each with Help; the problem
// box's Close, Cancel, Ignore and Report) each have an access key of their
// own in every language.
TEST(MessageBoxTextsDataTest, ButtonsShownTogetherHaveAccessKeysOfTheirOwn)
{
    qel::TextTable table(qel::UIStrings::LastId);
    ASSERT_TRUE(table.parse(qeltest::readAll(QDir(textsDir()).filePath(QStringLiteral("client-texts.tsv")))));
    constexpr int Help = 639;
    const std::vector<std::vector<int>> rows = {{642, 638, Help},      {637, 643, 640, Help}, {644, 641, 638, Help},
                                                {644, 641, Help},      {643, 638, Help},      {636, 638, 640, 645}};
    for (int language : {qel::lang::English, qel::lang::Estonian, qel::lang::Latvian, qel::lang::Finnish}) {
        for (const std::vector<int>& ids : rows) {
            QString keys;
            for (int id : ids) {
                const QString caption = table.cell(language, id);
                const qsizetype at = caption.indexOf(QLatin1Char('&'));
                ASSERT_TRUE(at >= 0 && at + 1 < caption.size()) << language << " id " << id << ": no access key";
                const QChar key = caption.at(at + 1).toLower();
                EXPECT_FALSE(keys.contains(key)) << language << " id " << id << " \"" << caption.toStdString()
                                                 << "\": the key of another button beside it";
                keys += key;
            }
        }
    }
}

// The buttons every dialog has read alike in every dialog of both programs:
// each language has one word for OK and one for Cancel (an Estonian dialog
// reading "Tagasi" beside others reading "Katkesta" is a fault).
TEST(ButtonTextsDataTest, OKAndCancelReadAlikeInEveryTable)
{
    for (const char* english : {"OK", "Cancel"}) {
        for (const int language : {qel::lang::Estonian, qel::lang::Latvian, qel::lang::Finnish}) {
            QMap<QString, QString> wordings;   // the word as shown -> where
            for (const TableFile& file : kTableFiles) {
                const RawTable raw = loadTable(file);
                const qsizetype column = raw.columns.indexOf(qel::TextTable::columnOfLanguage(language));
                if (column <= 0)
                    continue;   // a table without this language
                for (const RawRow& row : raw.rows) {
                    if (QString(row.texts.value(0)).remove(QLatin1Char('&')) != QLatin1String(english))
                        continue;
                    // An empty cell shows the English text.
                    const QString cell = row.texts.value(column).isEmpty() ? row.texts.value(0) : row.texts.value(column);
                    const QString shown = QString(cell).remove(QLatin1Char('&'));
                    wordings.insert(shown, QStringLiteral("%1 id %2").arg(QLatin1String(file.name)).arg(row.id));
                }
            }
            EXPECT_LE(wordings.size(), 1) << english << " in language " << language << ": "
                                          << QStringList(wordings.keys()).join(QStringLiteral(", ")).toStdString();
        }
    }
}

// Qt's texts of our own (qt-texts.tsv) keep the form of Qt's English text,
// and Estonian, which Qt's translations lack, has every one of them.
TEST(QtTextsDataTest, TranslationsKeepTheFormOfTheirSource)
{
    const QByteArray data = qeltest::readAll(QDir(textsDir()).filePath(QStringLiteral("qt-texts.tsv")));
    ASSERT_FALSE(data.isEmpty());
    for (int language : {qel::lang::Estonian, qel::lang::Latvian, qel::lang::Finnish}) {
        qel::QtTextTable table;
        QString error;
        EXPECT_TRUE(table.parse(data, language, &error)) << language << ": " << error.toStdString();
    }
    QStringList columns;
    int rows = 0;
    for (QString line : QString::fromUtf8(data).split(QLatin1Char('\n'))) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (columns.isEmpty()) {
            columns = fields;
            EXPECT_EQ(columns.mid(3), (QStringList{QStringLiteral("et"), QStringLiteral("lv"), QStringLiteral("fi")}));
            continue;
        }
        ++rows;
        const QString source = qel::TextTable::unescape(fields.value(1));
        for (qsizetype c = 3; c < columns.size(); ++c) {
            const QString text = qel::TextTable::unescape(fields.value(c));
            SCOPED_TRACE(QStringLiteral("%1 \"%2\" %3 \"%4\"").arg(fields.value(0), source, columns[c], text).toStdString());
            if (text.isEmpty()) {
                EXPECT_NE(columns[c], QStringLiteral("et")) << "Qt has no Estonian of its own";
                continue;
            }
            EXPECT_EQ(placeholders(text, Placeholders::Numbered), placeholders(source, Placeholders::Numbered));
            EXPECT_EQ(text.count(QLatin1Char('&')), source.count(QLatin1Char('&'))) << "access keys";
            EXPECT_FALSE(hasStrayAmpersand(text)) << "an access key marks a letter or digit";
            EXPECT_EQ(leadingBlanks(text), leadingBlanks(source)) << "leading blanks";
            EXPECT_EQ(trailingBlanks(text), trailingBlanks(source)) << "trailing blanks";
            EXPECT_EQ(text.count(QLatin1Char('\n')), source.count(QLatin1Char('\n'))) << "line feeds";
        }
    }
    EXPECT_GT(rows, 0);
}

std::string tableFileName(const ::testing::TestParamInfo<TableFile>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(TextTables, TextsDataTest, ::testing::ValuesIn(kTableFiles), tableFileName);

}  // namespace
