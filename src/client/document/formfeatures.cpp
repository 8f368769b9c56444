// The form descriptor's features (per field: visibility and entry mode,
// memo style, input filter), layout preferences, field descriptions and the
// archive display options.
//
// Features come in levels, each a features text (shared/sectiontree.h): the
// form definition's (loaded as system values), the shortcut's, the user's
// defaults row and the option rows of a context; a later level replaces a
// key of an earlier one. Every statement here goes through the data
// server's gate with its values as quoted literals of the one literal
// helper (text::SQLQuote), which the translator turns into bound values;
// names are the program's own.
#include "client/document/forminfo.h"

#include "components/dataserver/core/user_columns.h"
#include "client/data/sessions.h"
#include "client/document/docconst.h"
#include "client/document/docsupport.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/textutil.h"

namespace qel {

using docsupport::sameName;

namespace {

// The letters a feature part or field can carry.
const QString kHidden = QStringLiteral("H");
// CheckRTFeature compares these letters without regard to case. For a whole part, any value other
// than H counts as visible; a field's own value is handed back as it stands unless it is D, which
// is still to be resolved.
const QString kVisible = QStringLiteral("V");
const QString kDefault = QStringLiteral("D");

// The rows of QELMOption that meet the condition, on the server (Nothing
// when they cannot be read). Mode 4 reads and writes.
ds::CachePtr optionRows(const ds::ServerPtr& server, const QString& condition, const QString& order = QString())
{
    // Callers must keep nullptr apart from an empty cache: nullptr means the rows could not be
    // read, while a record count of 0 means nothing is stored yet and the saving methods may add a
    // row.
    if (!server)
        return nullptr;
    return ds::cacheOf(
        Variant(server->OpenRecords(QStringLiteral("QELMOption"), order, condition, QString(), 4)));
}

ds::ServerPtr serverOfRow(const ds::CachePtr& row)
{
    return row ? row->Server() : nullptr;
}

// Gives 0 without a server or connection. The condition built in LoadFeatures then asks for
// IDQELUser=0 or NULL, so rows that belong to no user can still match.
int32_t userOf(const ds::ServerPtr& server)
{
    const auto c = server ? server->Connection() : nullptr;
    return c ? c->UserID() : 0;
}

}  // namespace

void FormInfo::AddSections(const QString& text, bool isSystem)
{
    Features()->AddText(text, isSystem);
}

void FormInfo::AddLayoutPrefs(const QString& text)
{
    LayoutPrefs()->AddText(text, false);
}

// Lays the levels over one another, lowest first, because the order of the calls decides which
// value of a key wins. A shortcut row carries the form's text along as QELForms.Comments, followed
// by its own text and the user's; a row of another type is taken as the form itself, with the
// context's option rows on top. A null row loads nothing.
void FormInfo::LoadFeatures(const ds::CachePtr& row, const ds::CachePtr& userDefaults, const QString& context)
{
    Proc p(m_bug, QStringLiteral("FormInfo.LoadFeatures"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!row)
            return;
        if (sameName(row->TypeName(), "QELShortcut")) {
            p.step([&] { AddSections(row->Field(QStringLiteral("QELForms.Comments")).toText(), true); });
            p.step([&] { AddSections(row->Field(QStringLiteral("Comments")).toText(), false); });
            // The fields are read straight after Find, so this relies on Find leaving userDefaults
            // on the matching row, which is also where the caller's cache stays afterwards. For a
            // shortcut with ID 34 the condition is IDQELSHORTCUT=34. Without a match the user
            // simply adds no level.
            p.step([&] {
                if (userDefaults && userDefaults->RecordCount() > 0
                    && userDefaults->Find(QStringLiteral("IDQELSHORTCUT=")
                                              + QString::number(row->Field(QStringLiteral("ID")).toLongOr(0)),
                                          0)) {
                    AddSections(userDefaults->Field(QStringLiteral("Comments")).toText(), false);
                    AddLayoutPrefs(userDefaults->Field(QStringLiteral("Layout")).toText());
                }
            });
            // The context is not used for a shortcut, so LayoutName and FormID are left as they
            // were.
            return;
        }
        p.step([&] { AddSections(row->Field(QStringLiteral("Comments")).toText(), true); });
        if (context.isEmpty())
            return;
        // A LayoutName that is not empty makes SaveLayoutPrefs write to an option row instead of
        // the user's defaults row. It is therefore set before the look-up and stays set when no
        // option row is found.
        stored().LayoutName = context;
        // The ID has to be stored before the next step, which builds its category from FormID().
        p.step([&] { stored().FormID = row->Field(QStringLiteral("ID")).toLongOr(0); });
        p.step([&] {
            const ds::ServerPtr server = serverOfRow(row);
            // For form 12, context Sales and user 7 the condition reads Category='Visibility.12'
            // AND Name='Sales' AND (IDQELUser=7 OR IDQELUser IS NULL). The sort by IDQELUser
            // matters because the rows are applied in turn: where the server sorts NULL first, the
            // user's own row overrides the shared one.
            const ds::CachePtr rows = optionRows(
                server,
                QStringLiteral("Category=") + text::SQLQuote(QStringLiteral("Visibility.") + QString::number(FormID()))
                    + QStringLiteral(" AND Name=") + text::SQLQuote(context) + QStringLiteral(" AND (IDQELUser=")
                    + QString::number(userOf(server)) + QStringLiteral(" OR IDQELUser IS NULL)"),
                QStringLiteral("IDQELUser"));
            if (!rows || rows->RecordCount() == 0)
                return;
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
                const QString text = rows->Field(QStringLiteral("OptValue")).toText().trimmed();
                if (!text.isEmpty())
                    AddSections(text, false);
            }
        });
    });
}

// Answers how a field (expr) of a part (feature) is shown. A hidden part overrules its fields;
// otherwise the field's own value counts, then the part's, then the default. The result is
// declared outside the run, so the empty text is returned when there is no feature name or no
// tree.
QString FormInfo::CheckRTFeature(const QString& feature, const QString& expr)
{
    Proc p(m_bug, QStringLiteral("FormInfo.CheckRTFeature"));
    p.setErrorAction(action::Quiet);
    QString result;
    p.run([&] {
        if (feature.isEmpty() || !RTFeatures)
            return;
        enum class Part { Undecided, Hidden, Visible };
        const SectionNodePtr section = RTFeatures->Item(feature);
        const Variant own = section->EffectiveValue();
        Part part = Part::Visible;
        // A part without a value is not the same as a visible one: its fields without a value go
        // on to the default rule below, where they may still end up hidden.
        if (own.isEmpty() || own.isNull()) {
            part = Part::Undecided;
        } else if (own.toText().compare(kHidden, Qt::CaseInsensitive) == 0) {
            part = Part::Hidden;
            result = kHidden;
        }
        // Marked before the test for an empty key, so a question about the part alone also counts
        // as use.
        section->setUsed(true);
        const QString key = expr.trimmed();
        // Without a field name the answer is H for a hidden part and the empty text for any other,
        // not V or D.
        if (key.isEmpty())
            return;
        const SectionNodePtr node = section->Children()->Item(key);
        if (part != Part::Hidden) {
            const Variant v = node->EffectiveValue();
            // With no value on the field, a visible part gives V at once and an undecided one
            // gives D. A field that itself holds D also falls through to the next step, even
            // inside a visible part.
            result = (v.isEmpty() || v.isNull()) ? (part == Part::Visible ? kVisible : kDefault) : v.toText();
        }
        if (result.compare(kDefault, Qt::CaseInsensitive) == 0) {
            // Undecided user fields of a document form start hidden.
            if (ds::usercolumns::isUserColumn(feature))
                result = docsupport::isDocumentType(QelID()) ? kHidden : kVisible;
            else
                result = kVisible;
        }
        // The field is marked also when its part is hidden and its own value was never looked at.
        node->setUsed(true);
        node->setKind(QStringLiteral("visibility"));
    });
    return result;
}

namespace {

// The node of a field's further feature (" (memo)", " (filter)"), marked
// as asked for; nullptr when there is none to ask.
SectionNodePtr fieldFeature(const SectionTreePtr& features, const QString& feature, const QString& expr,
                            const char* suffix, const char* kind)
{
    if (feature.isEmpty() || !features)
        return nullptr;
    const SectionNodePtr section = features->Item(feature);
    section->setUsed(true);
    const QString key = expr.trimmed();
    if (key.isEmpty())
        return nullptr;
    // The further features lie beside the visibility value in the same section, told apart by the
    // suffix: for the field Amount the memo style is under "Amount (memo)" and the filter under
    // "Amount (filter)". A changed suffix would no longer find values already saved.
    const SectionNodePtr node = section->Children()->Item(key + QLatin1String(suffix));
    node->setUsed(true);
    node->setKind(QLatin1String(kind));
    return node;
}

}  // namespace

QString FormInfo::CheckRTFeatMemoStyle(const QString& feature, const QString& expr)
{
    Proc p(m_bug, QStringLiteral("FormInfo.CheckRTFeatMemoStyle"));
    p.setErrorAction(action::Quiet);
    return p.run(QString(), [&]() -> QString {
        const SectionNodePtr node = fieldFeature(RTFeatures, feature, expr, " (memo)", "memo");
        return node ? node->EffectiveValue().toText() : QString();
    });
}

int32_t FormInfo::CheckRTFeatInpFiltID(const QString& feature, const QString& expr)
{
    Proc p(m_bug, QStringLiteral("FormInfo.CheckRTFeatInpFiltID"));
    p.setErrorAction(action::Quiet);
    // 0 stands for no filter: it is returned for an empty name, a missing tree and a value that is
    // not a number.
    return p.run(0, [&]() -> int32_t {
        const SectionNodePtr node = fieldFeature(RTFeatures, feature, expr, " (filter)", "filter");
        return node ? node->EffectiveValue().toLongOr(0) : 0;
    });
}

// Writes the features text into the Comments column of one level's row, the column LoadFeatures
// reads back. False means the row was not written; a level outside 0 to 2 has nothing to save and
// counts as success.
bool FormInfo::SaveRTFeatures(QELDataGlobals& session, int level)
{
    Proc p(m_bug, QStringLiteral("FormInfo.SaveRTFeatures"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // The level's table and row: 2 the form, 1 the shortcut, 0 the user's defaults.
        int code = 0;
        int32_t id = 0;
        switch (level) {
        case 2:
            // A descriptor under NoUpdate refuses to change the form definition, while the
            // shortcut and user levels can still be saved.
            if (NoUpdate())
                return false;
            code = systable::Forms;
            id = FormID();
            break;
        case 1:
            code = systable::Shortcuts;
            id = SCID();
            break;
        case 0:
            code = systable::UserDefaults;
            id = stored().QELUDefID;
            break;
        default: return true;
        }
        const SDObjectPtr table = session.GetTable(code, id);
        // The ID is compared with the one asked for, so that the text never lands in another row
        // than the intended one. An ID of 0 means that this level has no row yet.
        if (!table || id == 0 || table->Field(QStringLiteral("ID")).toLongOr(0) != id)
            return false;
        // The form level keeps every feature in force; the others only what
        // was chosen above the form.
        const int mode = level == 2 ? SectionTree::EffectiveValues : SectionTree::OwnValues;
        // Without a features tree the column is emptied rather than left alone.
        table->setField(QStringLiteral("Comments"), Variant(RTFeatures ? RTFeatures->Text(mode) : QString()));
        table->Update();
        return true;
    });
}

// Stores the layout preferences in one of two places: the Layout column of the user's defaults row
// when no context is named, otherwise an option row of the context, which is added on the first
// save.
bool FormInfo::SaveLayoutPrefs(QELDataGlobals& session)
{
    Proc p(m_bug, QStringLiteral("FormInfo.SaveLayoutPrefs"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        const QString text = LayoutPrefs()->Text();
        const Stored& s = stored();
        if (s.LayoutName.isEmpty()) {
            const SDObjectPtr table = session.GetTable(systable::UserDefaults, s.QELUDefID);
            if (!table || s.QELUDefID == 0 || table->Field(QStringLiteral("ID")).toLongOr(0) != s.QELUDefID)
                return false;
            table->setField(QStringLiteral("Layout"), Variant(text));
            table->Update();
            return true;
        }
        // Form 12 gives Layout.12, and opened through shortcut 34 it gives Layout.12.34, so the
        // same context keeps a separate layout for each shortcut.
        QString category = QStringLiteral("Layout.") + QString::number(s.FormID);
        if (s.SCID != 0)
            category += QLatin1Char('.') + QString::number(s.SCID);
        const int32_t user = session.UserID();
        // Unlike the features, a layout is looked up for this user alone; rows with a NULL user
        // are not touched.
        const ds::CachePtr rows = optionRows(session.Server(), QStringLiteral("Category=") + text::SQLQuote(category)
                                                                    + QStringLiteral(" AND Name=")
                                                                    + text::SQLQuote(s.LayoutName)
                                                                    + QStringLiteral(" AND IDQELUser=")
                                                                    + QString::number(user));
        if (!rows)
            return false;
        if (rows->RecordCount() == 0) {
            // The three columns set here must match the condition above, otherwise the next save
            // would not find the row and would add another.
            rows->AddNew();
            rows->setField(QStringLiteral("Category"), Variant(category));
            rows->setField(QStringLiteral("Name"), Variant(s.LayoutName));
            rows->setField(QStringLiteral("IDQELUser"), Variant(int(user)));
        } else {
            rows->MoveFirst();
        }
        rows->setField(QStringLiteral("OptValue"), Variant(text));
        rows->Update();
        return true;
    });
}

bool FormInfo::LoadFDescriptions(const ds::ServerPtr& server, int32_t formId)
{
    Proc p(m_bug, QStringLiteral("FormInfo.LoadFDescriptions"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        // The tree is created before the rows are read, so it exists even when the read fails.
        // Rows are merged into a tree that is already there; keys missing from the database are
        // not removed.
        if (!RTFDescriptions)
            RTFDescriptions = SectionTree::create();
        const ds::CachePtr rows = optionRows(
            server, QStringLiteral("Category=") + text::SQLQuote(QStringLiteral("FDescriptions.") + QString::number(formId)));
        if (!rows)
            return false;
        if (rows->RecordCount() > 0)
            for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext())
                RTFDescriptions->Item(rows->Field(QStringLiteral("Name")).toText())
                    ->setValue(rows->Field(QStringLiteral("OptValue")));
        return true;
    });
}

namespace {

// The same key serves the tree and the Name column. A cell Price under the parent Lines becomes
// Lines:Price, which keeps equal expressions of different parents apart.
QString descriptionKey(const QString& expr, const QString& parent)
{
    return parent.isEmpty() ? expr : parent + QLatin1Char(':') + expr;
}

}  // namespace

QString FormInfo::CheckFDescription(const QString& expr, const QString& parent) const
{
    try {
        const QString key = descriptionKey(expr, parent);
        // Uses find, which answers nullptr for an unknown key, so a field without a description
        // gives the empty text.
        if (RTFDescriptions)
            if (SectionNodePtr n = RTFDescriptions->find(key))
                return n->Value().toText();
    } catch (...) {
        qel::reportIgnoredError();
    }
    return QString();
}

// Saves or, when the text is blank, deletes the description of one cell. The database is changed
// first and the trees after it, so an exception from the server leaves the trees as they were.
bool FormInfo::SaveFDescription(QELDataGlobals& session, const ObjectPtr& cell, const QString& parent)
{
    Proc p(m_bug, QStringLiteral("FormInfo.SaveFDescription"));
    p.setErrorAction(action::Quiet);
    return p.run(false, [&] {
        if (FormID() == 0 || !cell)
            return false;
        const QString key = descriptionKey(docsupport::cellExpression(cell), parent);
        // A cell without a Description member is treated like one with a blank text, so its stored
        // description is deleted.
        const QString text =
            cell->hasMember(QStringLiteral("Description")) ? cell->get(QStringLiteral("Description")).toText().trimmed()
                                                            : QString();
        const QString category = QStringLiteral("FDescriptions.") + QString::number(FormID());
        const ds::CachePtr rows = optionRows(session.Server(), QStringLiteral("Category=") + text::SQLQuote(category)
                                                                    + QStringLiteral(" AND Name=")
                                                                    + text::SQLQuote(key));
        if (!rows)
            return false;
        // The base descriptor keeps a tree of its own, so a change has to reach both. The vector
        // holds copies of the pointers, and slot 0 belongs to this descriptor.
        std::vector<SectionTreePtr> trees;
        trees.reserve(2);
        trees.push_back(RTFDescriptions);
        if (m_base)
            trees.push_back(m_base->RTFDescriptions);
        if (text.isEmpty()) {
            if (rows->RecordCount() > 0) {
                rows->MoveFirst();
                rows->Delete();
            }
            for (const SectionTreePtr& t : trees)
                if (t)
                    t->Remove(key);
            return true;
        }
        if (rows->RecordCount() == 0) {
            rows->AddNew();
            rows->setField(QStringLiteral("Category"), Variant(category));
            rows->setField(QStringLiteral("Name"), Variant(key));
        } else {
            rows->MoveFirst();
        }
        rows->setField(QStringLiteral("OptValue"), Variant(text));
        rows->Update();
        if (!RTFDescriptions)
            RTFDescriptions = SectionTree::create();
        // The copy in slot 0 was taken before the tree may have been created, so it is set again;
        // otherwise the new text would miss this descriptor's tree.
        trees[0] = RTFDescriptions;
        for (const SectionTreePtr& t : trees)
            if (t)
                t->Item(key)->setValue(Variant(text));
        return true;
    });
}

namespace {

// The archive display options of the logged-on user, read again whenever a
// new descriptor or the options dialog marks them stale.
struct ArchiveOptions {
    bool documents = false;   // GDOCUMENT/ShowArchiveRegisters
    bool reports = false;     // Reports/ShowArchiveRegisters
    bool persons = false;     // Wages/ShowArchivePersons
};

// One set of options for the whole process, shared by the descriptors and created on first use.
ArchiveOptions& archiveOptions()
{
    static ArchiveOptions options;
    return options;
}

void readArchiveOptions()
{
    ArchiveOptions& o = archiveOptions();
    // Everything is reset to false first, so without a session or connection no old setting
    // survives.
    o = ArchiveOptions();
    const DataGlobalsPtr session = Sessions::first();
    const auto connection = session ? session->QELConnect() : nullptr;
    if (!connection)
        return;
    // Errors are caught for each option by itself: one that cannot be read counts as false and the
    // others are still read.
    auto read = [&](const char* category, const char* name) {
        try {
            return connection->ReadOption(session->UserID(), QLatin1String(category), QLatin1String(name), Variant(false))
                .isTrue();
        } catch (...) {
            qel::reportIgnoredError();
            return false;
        }
    };
    o.documents = read("GDOCUMENT", "ShowArchiveRegisters");
    o.reports = read("Reports", "ShowArchiveRegisters");
    o.persons = read("Wages", "ShowArchivePersons");
}

}  // namespace

bool FormInfo::CheckShowArchiveRegisters(const QString& docType, const QString& linkInfo)
{
    if (archiveSettingsStale()) {
        // The mark is cleared before reading, so a read that finds no connection leaves the
        // options false until they are marked stale again.
        archiveSettingsStale() = false;
        readArchiveOptions();
    }
    const ArchiveOptions& o = archiveOptions();
    bool shown;
    // The order of the tests decides. Register types are false whatever the options say. A type
    // starting with WP follows the persons option only with the link WRPERSON; with another link
    // it falls to the reports option like the remaining types.
    if (docsupport::isDocumentType(docType))
        shown = o.documents;
    else if (docsupport::isRegisterType(docType))
        shown = false;
    else if (docType.startsWith(QLatin1String("WP"), Qt::CaseInsensitive)
             && linkInfo.compare(QLatin1String("WRPERSON"), Qt::CaseInsensitive) == 0)
        shown = o.persons;
    else
        shown = o.reports;
    m_archiveRegistersShown = shown;
    return shown;
}

}  // namespace qel
