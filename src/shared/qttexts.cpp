/*
 * Keeps up to two translators on the application object: Qt's catalog of the language and, over
 * it, a table parsed from the embedded qt-texts.tsv. The first call of follow installs them and
 * registers for language changes; each change runs install again, which deletes the old pair
 * before it loads the new one. A null answer from the table passes the lookup on to Qt's catalog.
 * The pair and its language live in one function-local state, so a repeated install replaces
 * translators instead of stacking them.
 */
#include "shared/qttexts.h"

#include "shared/languagenotice.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLibraryInfo>
#include <QtCore/QPointer>
#include <QtCore/QSet>

namespace qel {

// Own namespace: the library is built as one unity source.
namespace qttexts {
namespace {

constexpr QChar kKeySeparator(0x1F);
constexpr int kKeyColumns = 3;   // context, source, comment

// The separator keeps the parts distinct: "ab" with "c" and "a" with "bc" give different keys.
// Both parse and translate must build their keys here, or lookups miss.
QString keyOf(const QString& context, const QString& source, const QString& comment)
{
    return context + kKeySeparator + source + kKeySeparator + comment;
}

struct Language {
    int code;
    QLocale::Language language;
    QLocale::Territory territory;
    const char* catalog;   // Qt's file of the language; none for English
};
constexpr Language kLanguages[] = {
    {lang::English, QLocale::English, QLocale::UnitedKingdom, nullptr},
    {lang::Estonian, QLocale::Estonian, QLocale::Estonia, "qtbase_et"},
    {lang::Latvian, QLocale::Latvian, QLocale::Latvia, "qtbase_lv"},
    {lang::Finnish, QLocale::Finnish, QLocale::Finland, "qtbase_fi"},
};

const Language* languageOf(int code)
{
    for (const Language& l : kLanguages)
        if (l.code == code)
            return &l;
    return nullptr;
}

// The translators installed last; owned by the application object, so they
// go with it.
struct Installed {
    int language = 0;
    // Guarded pointers turn null when the application deletes its children, so install cannot
    // delete a translator a second time.
    QPointer<QTranslator> qt;
    QPointer<QtTextTable> table;
};

Installed& installedState()
{
    static Installed state;
    return state;
}

}  // namespace
}  // namespace qttexts

using namespace qttexts;

bool QtTextTable::parse(const QByteArray& data, int language, QString* error)
{
    // A failed parse keeps the rows stored before the bad line, and install still uses them after
    // its warning.
    m_texts.clear();
    const auto fail = [error](int line, const QString& what) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(what);
        return false;
    };
    const QString column = TextTable::columnOfLanguage(language);
    const TextLines file = textLines(data);
    QSet<QString> seen;
    qsizetype width = 0;
    qsizetype at = -1;
    for (const TextLine& line : file.lines) {
        const int lineNo = line.number;
        const QStringList& fields = line.cells;
        // Zero width means the header is still to come. With the columns context, source, comment,
        // et, lv the width becomes 5 and "lv" is found at 4; a language without a column gives -1.
        if (width == 0) {
            if (fields.size() <= kKeyColumns || fields[0] != QLatin1String("context")
                || fields[1] != QLatin1String("source") || fields[2] != QLatin1String("comment"))
                return fail(lineNo, QStringLiteral("the header is not \"context source comment\" and languages"));
            width = fields.size();
            at = fields.indexOf(column);
            continue;
        }
        if (fields.size() != width)
            return fail(lineNo, QStringLiteral("%1 cells where the header has %2").arg(fields.size()).arg(width));
        QString cells[kKeyColumns + 1];
        for (int c = 0; c <= kKeyColumns; ++c) {
            // The fourth pass reads the language column. Without one the cell stays empty, so the
            // rows are still checked but none is stored.
            const qsizetype index = c < kKeyColumns ? c : at;
            if (index < 0)
                continue;
            bool good = true;
            cells[c] = text::UnescapeTabs(fields[index], QString(), &good);
            if (!good)
                return fail(lineNo, QStringLiteral("bad escape in column %1").arg(index + 1));
        }
        const QString key = keyOf(cells[0], cells[1], cells[2]);
        if (seen.contains(key))
            return fail(lineNo, QStringLiteral("the text \"%1\" of %2 is given twice").arg(cells[1], cells[0]));
        // Rows with an empty translation are remembered too, so a repeat is caught even when the
        // first one stored nothing.
        seen.insert(key);
        if (!cells[kKeyColumns].isEmpty())
            m_texts.insert(key, cells[kKeyColumns]);
    }
    // Reached only when no line was given at all, as the first line either sets the width or
    // fails.
    if (width == 0)
        return fail(file.count, QStringLiteral("no header"));
    return true;
}

QString QtTextTable::translate(const char* context, const char* sourceText, const char* disambiguation, int) const
{
    const QString c = QString::fromUtf8(context);
    const QString s = QString::fromUtf8(sourceText);
    // A null comment adds nothing to the key, so it matches a row whose comment cell is empty.
    const QString comment = disambiguation ? QString::fromUtf8(disambiguation) : QString();
    auto found = m_texts.constFind(keyOf(c, s, comment));
    if (found == m_texts.constEnd() && !comment.isEmpty())
        found = m_texts.constFind(keyOf(c, s, QString()));
    return found == m_texts.constEnd() ? QString() : *found;
}

void QtTexts::follow()
{
    static bool following = false;
    if (following)
        return;
    following = true;
    install(UIStrings::UILanguage());
    LanguageNotice::follow(nullptr, [] { install(UIStrings::UILanguage()); });
}

void QtTexts::install(int language)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application there is no owner for the translators, and the recorded language
    // stays as it was.
    if (!app)
        return;
    Installed& state = installedState();
    // Deleting a translator takes it out of the application's list.
    delete state.qt.data();
    delete state.table.data();
    // Recorded before loading, so installed() names this language even when neither translator
    // could be put in place.
    state.language = language;
    const QString catalog = qtCatalog(language);
    if (!catalog.isEmpty()) {
        auto* qt = new QTranslator(app);
        if (qt->load(catalog, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
            state.qt = qt;
        } else {
            delete qt;
        }
    }
    QFile file(QStringLiteral(":/texts/qt-texts.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    auto* table = new QtTextTable(app);
    QString error;
    if (!table->parse(file.readAll(), language, &error))
        qWarning("Texts qt-texts.tsv could not be read: %s", qPrintable(error));
    // With no texts for the language the table is dropped and state.table stays null, which the
    // next delete accepts.
    if (table->isEmpty()) {
        delete table;
        return;
    }
    // Installed after Qt's file, so its texts are asked first.
    QCoreApplication::installTranslator(table);
    state.table = table;
}

int QtTexts::installed()
{
    return installedState().language;
}

QLocale QtTexts::localeOf(int language)
{
    const Language* l = languageOf(language);
    if (!l)
        return QLocale::system();
    const QLocale system = QLocale::system();
    // A Finnish system set to Sweden is returned whole for Finnish; a German one gives Finnish as
    // used in Finland.
    if (system.language() == l->language)
        return system;
    return QLocale(l->language, l->territory);
}

QLocale QtTexts::locale()
{
    return localeOf(UIStrings::UILanguage());
}

QString QtTexts::qtCatalog(int language)
{
    const Language* l = languageOf(language);
    return l && l->catalog ? QLatin1String(l->catalog) : QString();
}

}  // namespace qel
