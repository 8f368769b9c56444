/*
 * Runs the admin page where the archive database is located, created and brought up to date, and
 * where old live records are deleted by category. load() reads the accounting years, the last
 * deletion dates and the archive's location into members; showArchiveState(), showDeleteButtons()
 * and showDeleteNote() derive buttons, colours and notes from those members and the typed dates.
 * Creating, updating and deleting share one path: ask, get a login or link, set m_busy, run the
 * job through a processor, clear m_busy, then report the outcome. The copying and deleting
 * themselves are done by the archive functions called here, which return outcomes that this code
 * turns into messages.
 */
#include "admin/archive/archive_page.h"

#include "admin/archive/archive_deletion.h"
#include "admin/archive/archive_server.h"
#include "admin/database/server_login.h"
#include "admin/archive/archive_sync.h"
#include "admin/archive/archive_texts.h"
#include "admin/shell/admin_database.h"
#include "admin/shell/admin_questions.h"
#include "admin/shell/admin_texts.h"
#include "components/dataserver/core/session.h"
#include "components/dataserver/server/archive_link.h"
#include "components/dataserver/server/archive_probe.h"
#include "components/dataserver/server/connection.h"
#include "shared/datetyping.h"
#include "shared/progress.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace qel::admin {

namespace archive {

// The first day that may no longer be used as a cut-off: one day after the third newest year
// begin. With years beginning 2022-01-01, 2023-01-01 and 2024-01-01 it gives 2022-01-02, and as
// callers test day < limit, 2022-01-01 is the last day allowed. Fewer than three valid dates give
// an invalid date, which turns every deletion off.
QDate deleteLimit(std::vector<QDate> yearBegins)
{
    // Invalid dates go before the count, so a year without a readable begin does not help to reach
    // three.
    std::erase_if(yearBegins, [](const QDate& d) { return !d.isValid(); });
    if (yearBegins.size() < 3)
        return QDate();
    // Newest first, so index 2 is the third newest whatever order the rows came in.
    std::sort(yearBegins.begin(), yearBegins.end(), std::greater<>());
    return yearBegins[2].addDays(1);
}

// Puts ".archive" before the last suffix only: /data/firm.v2.db becomes /data/firm.v2.archive.db,
// and a file without a suffix, /data/firm, becomes /data/firm.archive with no trailing dot.
QString proposedLocation(const QString& databaseFile)
{
    const QFileInfo fi(databaseFile);
    const QString suffix = fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix();
    return fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral(".archive") + suffix;
}

}  // namespace archive

namespace {

using namespace archivetext;

// A day number or date option as a date (invalid for none).
QDate optionDate(const Variant& v)
{
    // Options hold days counted from 1899-12-30, so 45292 is 2024-01-01. A fraction of a day is
    // cut off by the cast below, and anything under 1, such as the 0 used as the default when an
    // option is read, means no date.
    double days = 0;
    try {
        days = v.isEmpty() || v.isNull() ? 0 : v.toDouble();
    } catch (const Error&) {
        return QDate();   // no number and no date
    }
    if (days < 1)
        return QDate();
    return QDate(1899, 12, 30).addDays(qint64(days));
}

QString shown(const QDate& d)
{
    // An invalid date becomes an empty text, which is how "never" appears in the date fields.
    return d.isValid() ? DatePattern::current().format(d) : QString();
}

// The limit of a category: wages a year further back.
QDate limitOf(const QString& key, const QDate& limit)
{
    // Goes to 1 January of the year before the limit's year, not back by 365 days: a limit of
    // 2022-01-02 becomes 2021-01-01 for wages, so 2020-12-31 is their last allowed day. An invalid
    // limit is passed on unchanged, because its year could not be used.
    return key == QLatin1String("Wages") && limit.isValid() ? QDate(limit.year() - 1, 1, 1) : limit;
}

// A field that only shows a date: a click may select its text, but the
// keyboard starts on what the user does (Update, the location to type).
QLineEdit* shownField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::ClickFocus);
    return field;
}

// A note of wrapped text the user may select.
QLabel* noteLabel(QWidget* parent)
{
    auto* note = new QLabel(parent);
    note->setWordWrap(true);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return note;
}

}  // namespace

// Builds the widgets and connections without reading the database; the dates and the archive's
// state come with load(). The state methods called at the end therefore have to cope with
// m_lastDeleted and m_counted still being empty.
ArchivePage::ArchivePage(AdminDatabase& db, QWidget* parent) : AdminPage(0, parent), m_db(db)
{
    auto* page = new QVBoxLayout(this);
    m_archiveFrame = new QGroupBox(this);
    auto* archive = new QGridLayout(m_archiveFrame);
    m_lastSyncLabel = new QLabel(m_archiveFrame);
    m_lastSync = shownField(m_archiveFrame);
    m_update = new QPushButton(m_archiveFrame);
    m_locationLabel = new QLabel(m_archiveFrame);
    m_location = new QLineEdit(m_archiveFrame);
    m_create = new QPushButton(m_archiveFrame);
    archive->addWidget(m_lastSyncLabel, 0, 0);
    archive->addWidget(m_lastSync, 0, 1);
    archive->addWidget(m_update, 0, 3);
    archive->addWidget(m_locationLabel, 1, 0);
    archive->addWidget(m_location, 1, 1, 1, 2);
    archive->addWidget(m_create, 1, 3);
    m_routeNote = noteLabel(m_archiveFrame);
    m_routeNote->setVisible(false);
    archive->addWidget(m_routeNote, 2, 0, 1, 4);
    archive->setColumnStretch(2, 1);
    m_lastSyncLabel->setBuddy(m_lastSync);
    m_locationLabel->setBuddy(m_location);

    m_deleteFrame = new QGroupBox(this);
    auto* del = new QGridLayout(m_deleteFrame);
    m_limitLabel = new QLabel(m_deleteFrame);
    m_limit = shownField(m_deleteFrame);
    del->addWidget(m_limitLabel, 0, 0);
    del->addWidget(m_limit, 0, 1);
    // The keys do more than name widgets: load() derives option names from them, deleteCategory()
    // and candidates() receive them, and an ending of "Log" selects the log wording. The position
    // in this list is also the index into m_lastDeleted and m_counted.
    m_categories = {{"PurchaseO", PurchaseOrders}, {"SalesO", SalesOrders}, {"Store", StoreLabel},
                    {"CA", CapitalAssets},         {"Log", DocumentsLog},   {"Acc", JournalLabel},
                    {"Bank", BankAndCash},         {"Wages", WagesLabel},   {"ELog", EventLog},
                    {"RLog", RegistersLog}};
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        Category& c = m_categories[i];
        // Two blocks of five rows below the limit in row 0: index 7 (Wages) lands in row 3,
        // columns 4 to 6. Column 3 stays empty as the gap between the blocks, and row 6 is free
        // for the note.
        const int row = 1 + int(i % 5);
        const int column = i < 5 ? 0 : 4;
        c.caption = new QLabel(m_deleteFrame);
        c.date = new QLineEdit(m_deleteFrame);
        c.button = new QPushButton(m_deleteFrame);
        c.caption->setBuddy(c.date);
        c.date->setObjectName(QStringLiteral("tx") + QLatin1String(c.key));
        c.button->setObjectName(QStringLiteral("cmd") + QLatin1String(c.key));
        c.button->setEnabled(false);
        // Each edit, typed or made by load(), judges the buttons and notes again.
        // deleteOldRecords() relies on this, since it takes an enabled button as proof that the
        // date is valid.
        connect(c.date, &QLineEdit::textChanged, this, [this] {
            showDeleteButtons();
            showDeleteNote();
        });
        // The key is captured by value as a QString, so the handler holds no reference into
        // m_categories.
        connect(c.button, &QPushButton::clicked, this, [this, key = QString::fromLatin1(c.key)] { deleteOldRecords(key); });
        del->addWidget(c.caption, row, column);
        del->addWidget(c.date, row, column + 1);
        del->addWidget(c.button, row, column + 2);
    }
    m_deleteNote = noteLabel(m_deleteFrame);
    m_deleteNote->setObjectName(QStringLiteral("lblDeleteNote"));
    del->addWidget(m_deleteNote, 6, 0, 1, 7);
    del->setColumnMinimumWidth(3, 24);
    page->addWidget(m_archiveFrame);
    page->addWidget(m_deleteFrame);
    page->addStretch(1);

    connect(m_update, &QPushButton::clicked, this, [this] { updateArchive(); });
    // One button has two jobs. The condition must stay the same as the one that picks its caption
    // in showArchiveState(), or the button would do something other than what it says.
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_locationSet && !m_found)
            changeLocation();
        else
            createArchive();
    });
    // The captions are set only here, so this has to run once before the page is shown; it is also
    // the method to call when the language changes.
    setLanguage();
    showArchiveState();
}

void ArchivePage::setLanguage()
{
    m_archiveFrame->setTitle(adminText(Archiving));
    m_deleteFrame->setTitle(adminText(DeleteRecords));
    m_lastSyncLabel->setText(adminText(LastArchived));
    m_locationLabel->setText(adminText(Location));
    m_limitLabel->setText(adminText(CanDeleteTo));
    m_update->setText(adminText(Update));
    for (Category& c : m_categories) {
        c.caption->setText(adminText(c.label));
        c.button->setText(adminText(DeleteButton));
        if (QLatin1String(c.key) == QLatin1String("CA"))
            c.button->setToolTip(adminText(AssetsKept));
    }
    // The caption of the Create button and the route note depend on state as well as language, so
    // they are set there and have to be made again.
    showArchiveState();
}

// The archive proposed: beside the database file, or on a server the
// database's name with "_arhiiv".
QString ArchivePage::proposal() const
{
    if (!m_db.onServer())
        return archive::proposedLocation(liveFile());
    // The display name may carry a server or path in front. Only what follows the last slash or
    // backslash is kept: host\firm gives firm. With neither, both searches give -1 and the name is
    // kept whole from position 0.
    QString name = m_db.displayName();
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
    return archive::proposedServerLocation(name);
}

QString ArchivePage::liveFile() const
{
    // Empty without a connection, a session or a backend, so a caller must be ready for an empty
    // path.
    const auto s = m_db.connection() ? m_db.connection()->session() : nullptr;
    return s && s->backend ? s->backend->location() : QString();
}

// Reads everything the page shows from the live database, and is run again after a creation or a
// deletion so the page follows the new state. Without a connection it stops early, with the
// archive counted as neither set nor found.
void ArchivePage::load()
{
    m_locationSet = false;
    m_found = false;
    auto c = m_db.connection();
    if (!c)
        return;
    std::vector<QDate> years;
    for (const auto& row : c->readSql(QStringLiteral("SELECT AccYearBegin FROM BRAccountingYear")).rows)
        years.push_back(optionDate(row[0]));
    const QDate limit = archive::deleteLimit(years);
    // Set before the date fields are filled. Filling a field fires textChanged, whose handlers
    // read this limit, m_lastDeleted and m_counted at once, so all three have to be in place and
    // sized first.
    m_deleteLimit = limit;
    m_limit->setText(shown(limit));
    m_lastDeleted.assign(m_categories.size(), QDate());
    // Dropping the cached counts makes the notes count again even where the day is unchanged,
    // which is needed after a deletion has removed rows.
    m_counted.assign(m_categories.size(), Counted());
    // Categories whose last deletion is stored under other option names. A key not listed here
    // uses its own name.
    static const QHash<QString, QStringList> options = {
        {QStringLiteral("Acc"), {QStringLiteral("BookingOrder")}},
        {QStringLiteral("Bank"), {QStringLiteral("Bank"), QStringLiteral("Purchase"), QStringLiteral("Sales")}},
        {QStringLiteral("CA"), {QStringLiteral("CapitalAssets")}},
    };
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        Category& cat = m_categories[i];
        const QString key = QLatin1String(cat.key);
        QDate last;
        // The latest of the category's options wins. An invalid QDate sorts before every valid
        // one, so options that were never written do not matter: for Bank, 2021-12-31, 2020-12-31
        // and none give 2021-12-31.
        for (const QString& name : options.value(key, {key}))
            last = std::max(last, optionDate(c->ReadOption(0, QStringLiteral("LastDeleted"), name, Variant(0))));
        // Stored before the field is filled, so the handlers that setText() fires compare against
        // the new date and not the empty one.
        m_lastDeleted[i] = last;
        cat.date->setText(shown(last));
        // Without a limit no date could be accepted, and capital assets are never deleted, so in
        // both cases the field cannot be typed in.
        cat.date->setEnabled(limit.isValid() && key != QLatin1String("CA"));
    }
    m_lastSync->setText(shown(optionDate(c->ReadOption(0, QStringLiteral("Archive"), QStringLiteral("LastSync"), Variant(0)))));
    const QString location = c->ReadOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(QString())).toText().trimmed();
    m_locationSet = !location.isEmpty();
    m_missingRoute.clear();
    m_routeRefused = false;
    try {
        // Failing to read the route must not keep the page from loading; m_missingRoute then stays
        // empty and no route note is shown.
        m_missingRoute = ds::archive::missingRouteStatement(*c);
    } catch (const Error&) {
        qel::reportIgnoredError();
        // read when the page is next loaded
    }
    if (m_locationSet) {
        m_location->setText(location);
        // Shown from what the administrator's own login reads; the mark and
        // the identity are read through the link when it is opened.
        try {
            m_found = ds::archive::probe(*c, location) == ds::archive::Refusal::None;
        } catch (const Error&) {
            // A location that cannot be probed counts as not found: it is kept and shown in red,
            // and the user may change it.
            m_found = false;
        }
    } else {
        m_location->setText(proposal());
    }
    showArchiveState();
    // Needed even though the fields' handlers have already written the note: they ran while
    // m_found was still false, and a field whose text did not change fired nothing.
    showDeleteNote();
}

// Three states follow from the two flags. No location set: Create is offered and the field can be
// typed in. Set but not found: the button reads Change and the location is red. Set and found: the
// location is locked, Create is off and Update is on. Call it after any change to m_busy, m_found,
// m_locationSet or the route members.
void ArchivePage::showArchiveState()
{
    // Covers the archive controls while a job runs. The delete buttons sit in the other frame, so
    // showDeleteButtons() tests m_busy itself.
    m_archiveFrame->setEnabled(!m_busy);
    // A missing route is made by Create when the server login typed there
    // may (a superuser); after a login that may not, Create stays off.
    const bool noRoute = !m_missingRoute.isEmpty() && !(m_locationSet && m_found);
    m_routeNote->setText(noRoute ? adminText(m_routeRefused ? RouteMissing : RouteBySuperuser, {m_missingRoute}) : QString());
    m_routeNote->setVisible(noRoute);
    m_create->setText(adminText(m_locationSet && !m_found ? Change : Create));
    m_create->setEnabled(!(m_locationSet && m_found) && !(noRoute && m_routeRefused));
    m_update->setEnabled(m_locationSet && m_found);
    m_location->setEnabled(!(m_locationSet && m_found));
    QPalette p = m_location->palette();
    p.setColor(QPalette::Text, m_locationSet && !m_found ? QColor(Qt::red) : palette().color(QPalette::Text));
    m_location->setPalette(p);
    showDeleteButtons();
}

// A category's button is on while its rule can run: the archive found, a
// typed date not before the last deletion and before the category's limit
// (wages a year further back).
void ArchivePage::showDeleteButtons()
{
    // The same bounds are explained in words by categoryNote(); change both together.
    const QStringList available = admin::archive::deletionCategories();
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        Category& c = m_categories[i];
        const QString key = QLatin1String(c.key);
        const std::optional<QDateTime> typed = DatePattern::current().parse(c.date->text());
        const QDate d = typed ? typed->date() : QDate();
        // The size test is for calls made before load() has filled the list, such as those from
        // the constructor.
        const QDate last = i < m_lastDeleted.size() ? m_lastDeleted[i] : QDate();
        const QDate limit = limitOf(key, m_deleteLimit);
        // The last deletion's day is itself allowed and the limit is not: with a last deletion on
        // 2020-12-31 and a limit of 2022-01-02, days from 2020-12-31 to 2022-01-01 pass. A
        // category never deleted from has no lower bound.
        c.button->setEnabled(!m_busy && m_found && available.contains(key) && d.isValid() && limit.isValid()
                             && (!last.isValid() || d >= last) && d < limit);
    }
}

// One line per category: how many of its records up to its date qualify,
// or why none do; before them what stops every deletion.
void ArchivePage::showDeleteNote()
{
    // Before load() has sized m_counted there is nothing to index, so the note stays empty.
    if (!m_db.connection() || m_counted.size() != m_categories.size()) {
        m_deleteNote->clear();
        return;
    }
    QStringList lines;
    // This return also gives categoryNote() its valid limit. Without enough accounting years no
    // category can run, so the one reason replaces all the lines.
    if (!m_deleteLimit.isValid()) {
        m_deleteNote->setText(adminText(NeedsYears));
        return;
    }
    // Only a line on top: counting reads the live database alone, so the categories' counts are
    // still shown without an archive.
    if (!m_found)
        lines << adminText(NeedsArchive);
    for (std::size_t i = 0; i < m_categories.size(); ++i) {
        const QString line = categoryNote(i);
        if (!line.isEmpty())
            lines << line;
    }
    m_deleteNote->setText(lines.join(QLatin1Char('\n')));
}

// Returns the note line for the category at index i, or an empty text when it cannot be counted.
// Expects a valid m_deleteLimit, an open connection and lists sized by load(), as showDeleteNote()
// makes sure. The date is checked first, so candidates() is asked only about days within the
// bounds.
QString ArchivePage::categoryNote(std::size_t i)
{
    const Category& c = m_categories[i];
    const QString key = QLatin1String(c.key);
    QString name = adminText(c.label).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (key == QLatin1String("CA"))
        return adminText(CategoryKept, {name, adminText(AssetsKept)});
    const QDate limit = limitOf(key, m_deleteLimit);
    const QString typed = c.date->text().trimmed();
    const std::optional<QDateTime> parsed = DatePattern::current().parse(typed);
    // Nothing typed: up to the last day allowed.
    const QDate day = typed.isEmpty() ? limit.addDays(-1) : parsed ? parsed->date() : QDate();
    if (!day.isValid() || day >= limit)
        return adminText(TypeDateBefore, {name, shown(limit)});
    if (m_lastDeleted[i].isValid() && day < m_lastDeleted[i])
        return adminText(BeforeLastDeletion, {name, shown(m_lastDeleted[i])});
    // One day and its text are kept for each category, so an edit in one field does not count the
    // other categories again. The reference points into m_counted, and the assignment at the end
    // fills the same entry.
    Counted& counted = m_counted[i];
    if (counted.day == day && !counted.note.isEmpty())
        return counted.note;
    auto conn = m_db.connection();
    const auto session = conn->session();
    if (!session || !session->schema)
        return QString();
    archive::Candidates found;
    try {
        found = archive::candidates(*conn, *session->schema, key, day);
    } catch (const Error&) {
        // Nothing is cached on this path, so the next refresh tries the count again.
        qel::reportIgnoredError();   // the line is left out; counted again with the next day typed
        return QString();
    }
    QString note;
    const QString upTo = shown(day), dated = QString::number(found.dated);
    // The order matters: any qualifying record ends the search for a reason. For Store, an
    // unclosed period is named before the lack of dated documents, and the last branch takes the
    // categories that need a final state.
    if (found.qualifying > 0)
        note = adminText(Qualifying, {name, QString::number(found.qualifying), dated, upTo});
    else if (key == QLatin1String("Store") && found.unclosed)
        note = found.closedUpTo.isValid() ? adminText(StoreOpenFrom, {name, shown(found.closedUpTo)})
                                          : adminText(StoreNeverClosed, {name});
    else if (found.dated == 0)
        note = adminText(NoneDated, {name, upTo});
    else if (key == QLatin1String("Wages"))
        note = adminText(NonePaidOut, {name, dated, upTo});
    else if (key == QLatin1String("Bank"))
        note = adminText(NoneVouchers, {name, dated, upTo});
    else if (key.endsWith(QLatin1String("Log")))
        note = adminText(NoneLogEntries, {name, dated, upTo});
    else
        note = adminText(NoneFinal, {name, dated, upTo});
    // Only a finished text is stored. The early returns above leave the entry as it was.
    counted = {day, note};
    return note;
}

// Points the database at an archive that already exists; nothing is created. The option is written
// only after the location has passed the check and the user has said Yes, so a refusal at any step
// leaves the stored path alone.
bool ArchivePage::changeLocation()
{
    auto c = m_db.connection();
    const QString location = m_location->text().trimmed();
    // The trimmed text is put back because openLink() later reads the location from this field,
    // which should match the stored option.
    m_location->setText(location);
    if (!c || location.isEmpty())
        return false;
    ds::archive::Refusal why = ds::archive::Refusal::None;
    try {
        // The login scope has to surround the check and ends with the try block, before the
        // question is asked.
        const serverlogin::Scope login(m_db.server(), adminText(LoginForArchive, {location}));
        why = ds::archive::check(*c, location);
    } catch (const Error& e) {
        tell(LocationNotValid, msgstyle::Exclamation, e.description());
        return false;
    }
    if (why != ds::archive::Refusal::None) {
        tell(LocationNotValid, msgstyle::Exclamation);
        return false;
    }
    if (ask(adminText(ChangeQuestion), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(location));
    // The check has just accepted this location, so no new probe is made before Update is turned
    // on and the field locked.
    m_found = true;
    showArchiveState();
    return true;
}

// The link to the archive at the location shown; on a server the owner's
// work asks for a server login while it opens when the administrator's own
// may not. nullptr after telling why: failedText with the failure's text,
// noLocationText where the location is no archive's place, else that it is
// not this database's archive.
std::unique_ptr<ds::archive::Link> ArchivePage::openLink(int failedText, int noLocationText)
{
    // The reason starts as None and is also left so when there is no connection; the message then
    // falls to NotThisArchive.
    ds::archive::Refusal why = ds::archive::Refusal::None;
    QString failure;
    if (auto c = m_db.connection()) {
        try {
            const serverlogin::Scope login(m_db.server(), adminText(LoginForArchive, {m_location->text().trimmed()}));
            if (std::unique_ptr<ds::archive::Link> link = ds::archive::Link::open(*c, m_location->text().trimmed(),
                                                                                  &why))
                return link;
        } catch (const Error& e) {
            failure = e.description();
        }
    }
    // An error's own text goes before a refusal. An error with an empty description is reported
    // like a refusal.
    if (!failure.isEmpty())
        tell(failedText, msgstyle::Exclamation, failure);
    else
        tell(why == ds::archive::Refusal::NoLocation ? noLocationText : NotThisArchive, msgstyle::Exclamation);
    return nullptr;
}

// Makes a new archive at the location typed and stores its path. Returns true only when both
// succeeded; when the user declines or something fails, the message has already been shown where
// one is due and the result is false.
bool ArchivePage::createArchive()
{
    auto c = m_db.connection();
    const QString location = m_location->text().trimmed();
    if (!c || location.isEmpty() || m_busy)
        return false;
    const bool server = m_db.onServer();
    // Only a file can be tested for here; on a server the location is no path on this machine.
    // Tested before the question, so the user is not asked about a creation that cannot go ahead.
    if (!server && QFileInfo::exists(location)) {
        tell(FileExists, msgstyle::Exclamation, location);
        return false;
    }
    if (ask(adminText(CreateQuestion), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return false;
    // On a server the archive database and its login are made by a server
    // login typed now, kept for this work only.
    std::optional<serverlogin::Login> login;
    if (server) {
        // Typed before m_busy is set, so giving up at the login leaves the page as it was.
        login = serverlogin::ask(location, adminText(LoginToCreateArchive, {location}));
        if (!login)
            return false;
    }
    QString failure;
    bool routeRefused = false;
    m_busy = true;
    showArchiveState();
    auto processor = std::make_shared<QelIProcessor>();
    // The job writes to locals by reference and they are read right after, so this code depends on
    // runJob() returning only when the job is over.
    processor->runJob(adminText(Creating), [&] {
        try {
            if (server)
                failure = admin::archive::createOnServer(*c, {login->name, login->password}, location, &routeRefused);
            else
                ds::archive::create(*c, location);
            // The path is stored only after a creation without failure. createOnServer() reports
            // through its text as well as by exception, hence the test.
            if (failure.isEmpty())
                c->WriteOption(0, QStringLiteral("Database"), QStringLiteral("ArchivePath"), Variant(location));
        } catch (const Error& e) {
            failure = e.description();
        }
    });
    // Done after the job, which reads the password through the captured login.
    if (login)
        login->password.fill(QLatin1Char(' '));
    m_busy = false;
    if (!failure.isEmpty()) {
        // Set before the state is shown again: a refused route turns Create off and changes the
        // note. The next load() clears it.
        m_routeRefused = routeRefused;
        showArchiveState();
        tell(CreateFailed, msgstyle::Exclamation, failure);
        return false;
    }
    // Reads the stored path back and probes it, which turns Update on and locks the location.
    // m_busy must already be false, or the page would be drawn as busy.
    load();
    tell(Created, msgstyle::Information);
    return true;
}

// Brings the archive up to today's date through the link. Returns true only for a finished run;
// every other outcome is reported and gives false.
bool ArchivePage::updateArchive()
{
    auto c = m_db.connection();
    if (!c || m_busy)
        return false;
    // Asked first: opening the link may ask for a server login.
    if (ask(adminText(UpdateQuestion), msgstyle::YesNo | msgstyle::Question) != answer::Yes)
        return false;
    std::unique_ptr<ds::archive::Link> link = openLink(UpdateFailed, LocationNotValid);
    if (!link)
        return false;
    admin::archive::SyncOutcome outcome;
    m_busy = true;
    showArchiveState();
    auto processor = std::make_shared<QelIProcessor>();
    processor->runJob(adminText(Updating), [&] {
        // The first step also passes on the total. The text changes at half way and at the last
        // step: with 10 steps, 1 to 4 show CheckingStructure, 5 to 9 InsertingRecords and 10
        // Closing. What Notify returns is handed back to synchronise().
        outcome = admin::archive::synchronise(*link, *link->session().schema, QDate::currentDate(),
                                              [&](int step, int steps, const QString&) {
                                                  if (step == 1)
                                                      processor->Notify(123, 2, QString(), Variant(steps));
                                                  const int text = step < steps / 2 ? CheckingStructure
                                                                   : step < steps  ? InsertingRecords
                                                                                   : Closing;
                                                  return processor->Notify(123, 3, adminText(text), Variant(step));
                                              });
    });
    // The link is given up before the controls come back, so no second job can start beside it.
    link.reset();
    m_busy = false;
    showArchiveState();
    switch (outcome.result) {
    case admin::archive::SyncOutcome::Done: {
        // Only the shown date changes with an update, so it is set directly instead of loading the
        // page and counting every category again.
        m_lastSync->setText(shown(QDate::currentDate()));
        QStringList kept;
        // Of the structure changes only the kept columns are told to the user, each as
        // table.column.
        for (const auto& s : outcome.structure)
            if (s.kind == admin::archive::StructureChange::ColumnKept)
                kept << s.table + QLatin1Char('.') + s.column;
        tell(Updated, msgstyle::Information, kept.isEmpty() ? QString() : adminText(ColumnsKept, {kept.join(QStringLiteral(", "))}));
        return true;
    }
    case admin::archive::SyncOutcome::OutOfDate:
        tell(StructureOutOfDate, msgstyle::Exclamation);
        return false;
    case admin::archive::SyncOutcome::Cancelled:
        tell(UpdateFailed, msgstyle::Exclamation, adminText(archivetext::Cancelled));
        return false;
    case admin::archive::SyncOutcome::Failed:
        tell(UpdateFailed, msgstyle::Exclamation, adminText(FailedAtTable, {outcome.table, outcome.error}));
        return false;
    }
    return false;
}

// Deletes one category's records up to the date in its field. The limits are not checked again
// here: the enabled button stands for all of them, which holds as long as showDeleteButtons() runs
// after every change.
bool ArchivePage::deleteOldRecords(const QString& key)
{
    auto c = m_db.connection();
    const Category* cat = nullptr;
    for (const Category& x : m_categories)
        if (key == QLatin1String(x.key))
            cat = &x;
    if (!c || !cat || m_busy || !cat->button->isEnabled())
        return false;
    // Reading the parsed value without a test is allowed only because the button is enabled, and
    // that needs a date that parses. Taken before the question, so the cut-off is the date the
    // user confirmed.
    const QDate cutOff = DatePattern::current().parse(cat->date->text())->date();
    const bool logs = key.endsWith(QLatin1String("Log"));
    if (ask(adminText(logs ? 291 : 290), msgstyle::YesNo | msgstyle::Question | msgstyle::Default2) != answer::Yes)
        return false;
    // Opened after the question, because opening may ask for a server login. Both failure texts
    // suit a deletion, not an update.
    std::unique_ptr<ds::archive::Link> link = openLink(logs ? 300 : 299, NotThisArchive);
    if (!link)
        return false;
    admin::archive::DeletionOutcome outcome;
    m_busy = true;
    showArchiveState();
    auto processor = std::make_shared<QelIProcessor>();
    processor->runJob(adminText(logs ? 293 : 292), [&] {
        outcome = admin::archive::deleteCategory(*link, *link->session().schema, key, cutOff,
                                                 [&] { return processor->Notify(123, 4, QString(), Variant()); });
    });
    link.reset();
    m_busy = false;
    showArchiveState();
    const int failed = logs ? 300 : 299;
    switch (outcome.result) {
    case admin::archive::DeletionOutcome::Done:
        // Loaded before the message, so the new last deletion date and fresh counts are on the
        // page while it is read. A run that found no records also ends here, with its own text.
        load();
        if (outcome.records == 0)
            tell(296, msgstyle::Information);
        else
            ask(adminText(logs ? 298 : 297, {QString::number(outcome.records)}), msgstyle::OKOnly | msgstyle::Information);
        return true;
    case admin::archive::DeletionOutcome::Refused:
        tell(failed, msgstyle::Exclamation,
             adminText(ArchiveLacksRows, {QString::number(outcome.live - outcome.archived), QString::number(outcome.live), outcome.table}));
        return false;
    case admin::archive::DeletionOutcome::Failed:
        tell(failed, msgstyle::Exclamation, outcome.error);
        return false;
    case admin::archive::DeletionOutcome::Unclosed:
        // A store never closed has no date to name, so it gets a text of its own.
        if (outcome.closedUpTo.isValid())
            tell(failed, msgstyle::Exclamation, adminText(StockNotClosed, {shown(outcome.closedUpTo)}));
        else
            tell(failed, msgstyle::Exclamation, adminText(StockNeverClosed));
        return false;
    case admin::archive::DeletionOutcome::Cancelled:
        tell(DeletionCancelled, msgstyle::Information);
        return false;
    // Neither outcome carries details, so only the general failure text is shown.
    case admin::archive::DeletionOutcome::Kept:
    case admin::archive::DeletionOutcome::Unknown:
        tell(failed, msgstyle::Exclamation);
        return false;
    }
    return false;
}

}  // namespace qel::admin
