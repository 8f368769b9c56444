// Building a form descriptor from the database: Create from a shortcut or
// form row with the user's defaults and a layout variant, CreateEx from a
// row of the session's joined shortcut query, ReCreate of the features.
//
// Every step reads one or a few columns; a step that fails (a missing
// column, a missing linked row) is skipped and its values stay as they
// were. Building only reads: a user's default filter equal to the
// shortcut's is dropped in the descriptor, never written back.
#include "client/document/forminfo.h"

#include "client/document/docconst.h"
#include "client/document/docsupport.h"
#include "components/dataserver/server/connection.h"
#include "components/dataserver/server/server.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"
#include "shared/namecaptions.h"

namespace qel {

using docsupport::sameName;

namespace {

Variant col(const ds::CachePtr& row, const char* name)
{
    return row->Field(QLatin1String(name));
}

int32_t longOf(const ds::CachePtr& row, const char* name)
{
    return col(row, name).toLongOr(0);
}

QString textOf(const ds::CachePtr& row, const char* name)
{
    return col(row, name).toText();
}

bool isSystemIndex(const QString& index)
{
    return index.left(3).compare(QLatin1String("QEL"), Qt::CaseInsensitive) == 0;
}

int32_t normalisedKind(int32_t kind)
{
    return doc::formkind::isKnown(kind) ? kind : doc::formkind::List;
}

}  // namespace

// Where the values of a shortcut, its form and its linked rows stand in a
// row: a QELShortcut row (the form and linked rows through its link
// fields), or a row of the session's joined shortcut query.
struct FormInfo::ShortcutColumns {
    const char *id, *name, *type, *index, *left, *top, *width, *height;
    const char *formId, *qelId, *formIndex, *helpId, *formType, *formLeft, *formTop, *formWidth, *formHeight,
        *formFlags, *formComments;
    const char *comments, *filterId, *orderId, *templateId, *reportId, *copies, *filter, *order, *lcNames;
};

// Where the values of the user's defaults stand: a QELUDefault row, or the
// "u" columns of a joined row.
struct FormInfo::UserColumns {
    const char *id, *filterId, *orderId, *templateId, *reportId, *copies, *filter, *order, *comments, *left, *top,
        *width, *height, *layout;
};

namespace {

constexpr FormInfo::ShortcutColumns kShortcutRow = {
    "ID", "Name", "Type", "QELIndex", "xLeft", "xTop", "Width", "Height",
    "QELForms.ID", "QELForms.QelID", "QELForms.QELIndex", "QELForms.HelpID", "QELForms.Type", "QELForms.xLeft",
    "QELForms.xTop", "QELForms.Width", "QELForms.Height", "QELForms.sys_flags", "QELForms.Comments",
    "Comments", "IDGRFilter", "IDSequence", "IDIndata", "IDGRReport", "GRReport.Copies", "GRFilter.Terms",
    "Sequence.Terms", "LCNames"};
constexpr FormInfo::ShortcutColumns kJoinedRow = {
    "ID", "Name", "Type", "QELIndex", "xLeft", "xTop", "Width", "Height",
    "FID", "QelID", "FQELIndex", "HelpID", "fType", "fxLeft", "fxTop", "fWidth", "fHeight", "fsys_flags", "fcomments",
    "Comments", "IDGRFilter", "IDSequence", "IDIndata", "IDGRReport", "Copies", "Filter", "Ordr", "LCNames"};

constexpr FormInfo::UserColumns kUserRow = {"ID", "IDGRFilter", "IDSequence", "IDIndata", "IDGRReport",
                                            "GRReport.Copies", "GRFilter.Terms", "Sequence.Terms", "Comments",
                                            "xLeft", "xTop", "Width", "Height", "Layout"};
constexpr FormInfo::UserColumns kJoinedUser = {"UID", "uIDGRFilter", "uidsequence", "uIDIndata", "uIDGRReport",
                                               "UCopies", "UFilter", "uordr", "ucomments", "uxLeft", "uxTop",
                                               "uWidth", "uHeight", "uLayout"};

}  // namespace

void FormInfo::positionFrom(const ds::CachePtr& row, const char* left, const char* top, const char* width,
                            const char* height)
{
    Stored& s = stored();
    s.Left = col(row, left).toInteger();
    s.Top = col(row, top).toInteger();
    s.Width = col(row, width).toInteger();
    s.Height = col(row, height).toInteger();
}

// The named layout variant's option row of the user (or of all users):
// its text goes into the layout preferences; true when one was found.
bool FormInfo::readLayoutOption(const ds::CachePtr& row, const QString& category, const QString& context)
{
    const ds::ServerPtr server = row->Server();
    const auto connection = server ? server->Connection() : nullptr;
    if (!server || !connection)
        return false;
    // All users' row first (its user is empty), the user's own after it.
    const ds::CachePtr options = ds::cacheOf(Variant(server->OpenRecords(
        QStringLiteral("QELMOption"), QStringLiteral("IDQELUser"),
        QStringLiteral("Category=") + text::SQLQuote(category) + QStringLiteral(" AND Name=") + text::SQLQuote(context)
            + QStringLiteral(" AND (IDQELUser=") + QString::number(connection->UserID())
            + QStringLiteral(" OR IDQELUser IS NULL)"),
        QString(), 1)));
    if (!options || options->RecordCount() == 0)
        return false;
    options->MoveFirst();
    if (options->RecordCount() > 1 && options->Field(QStringLiteral("IDQELUser")).toLongOr(0) == 0)
        options->MoveNext();
    const QString text = options->Field(QStringLiteral("OptValue")).toText().trimmed();
    if (text.isEmpty())
        return false;
    stored().LayoutName = context;
    AddLayoutPrefs(text);
    return true;
}

void FormInfo::readFormFeatures(const ds::CachePtr& row, int32_t formId, bool ownRow)
{
    const ds::ServerPtr server = row->Server();
    const auto connection = server ? server->Connection() : nullptr;
    if (!server || !connection || formId == 0)
        return;
    QString users = QStringLiteral("IDQELUser IS NULL");
    if (ownRow)
        users = QStringLiteral("(IDQELUser IS NULL OR IDQELUser=") + QString::number(connection->UserID())
                + QLatin1Char(')');
    const ds::CachePtr rows = ds::cacheOf(Variant(server->OpenRecords(
        QStringLiteral("QELUDefault"), QStringLiteral("IDQELUser"),
        QStringLiteral("IDQELForms=") + QString::number(formId) + QStringLiteral(" AND ") + users, QString(), 1)));
    if (!rows || rows->RecordCount() == 0)
        return;
    // The all-users row first (its user is empty), the user's own over it.
    std::vector<QString> texts;
    for (rows->MoveFirst(); !rows->isEOF(); rows->MoveNext()) {
        const QString text = rows->Field(QStringLiteral("Comments")).toText();
        if (rows->Field(QStringLiteral("IDQELUser")).toLongOr(0) == 0)
            texts.insert(texts.begin(), text);
        else
            texts.push_back(text);
    }
    for (const QString& text : texts)
        AddSections(text, false);
}

// The shortcut and its form: identity, caption, window kind, position
// (the shortcut's, else the form's), flags, features of both levels, the
// system filter, order, template, report and copies.
void FormInfo::readShortcut(Proc& p, const ds::CachePtr& row, const ShortcutColumns& c)
{
    Stored& s = stored();
    bool positionSet = false;
    p.step([&] { s.SCID = longOf(row, c.id); });
    p.step([&] { m_caption = textOf(row, c.name); });
    p.step([&] { s.fType = longOf(row, c.type); });
    p.step([&] { s.NotQELSC = !isSystemIndex(textOf(row, c.index)); });
    s.fType = normalisedKind(s.fType);
    p.step([&] {
        if (longOf(row, c.width) != 0) {
            positionFrom(row, c.left, c.top, c.width, c.height);
            positionSet = true;
        }
    });
    p.step([&] { s.FormID = longOf(row, c.formId); });
    p.step([&] { s.QelID = textOf(row, c.qelId); });
    p.step([&] { s.QELIndex = textOf(row, c.formIndex); });
    p.step([&] { s.HelpID = longOf(row, c.helpId); });
    p.step([&] { s.FormType = longOf(row, c.formType); });
    p.step([&] {
        if (longOf(row, c.formWidth) != 0 && !positionSet)
            positionFrom(row, c.formLeft, c.formTop, c.formWidth, c.formHeight);
    });
    p.step([&] { setFormFlags(longOf(row, c.formFlags)); });
    p.step([&] { AddSections(textOf(row, c.formComments), true); });
    p.step([&] { AddSections(textOf(row, c.comments), false); });
    p.step([&] { s.SFilterID = longOf(row, c.filterId); });
    p.step([&] { s.SOrderID = longOf(row, c.orderId); });
    p.step([&] { s.STemplateID = longOf(row, c.templateId); });
    p.step([&] { s.SReportID = longOf(row, c.reportId); });
    p.step([&] { s.SCopies = longOf(row, c.copies); });
    if (s.SFilterID != 0)
        p.step([&] { s.SFilter = textOf(row, c.filter); });
    if (s.SOrderID != 0)
        p.step([&] { s.sOrder = textOf(row, c.order); });
}

// The user's defaults: filter, order, template, report and copies (a user
// filter equal to the shortcut's is dropped, in the descriptor only), the
// position unless a layout variant gave one, features and, unless a
// layout variant gave them, the layout preferences.
void FormInfo::readUser(Proc& p, const ds::CachePtr& u, const UserColumns& c, bool keepPosition, bool withLayout)
{
    Stored& s = stored();
    p.step([&] { s.QELUDefID = longOf(u, c.id); });
    p.step([&] { s.UFilterID = longOf(u, c.filterId); });
    p.step([&] { s.UOrderID = longOf(u, c.orderId); });
    p.step([&] { s.UTemplateID = longOf(u, c.templateId); });
    p.step([&] { s.UReportID = longOf(u, c.reportId); });
    p.step([&] { s.UCopies = longOf(u, c.copies); });
    if (s.UFilterID != 0) {
        if (s.UFilterID == s.SFilterID)
            s.UFilterID = 0;   // the same as the shortcut's: no choice of the user's
        else
            p.step([&] { s.UFilter = textOf(u, c.filter); });
    }
    if (s.UOrderID != 0)
        p.step([&] { s.UOrder = textOf(u, c.order); });
    if (s.UReportID != 0)
        p.step([&] { s.URepDesc = textOf(u, c.comments); });
    p.step([&] {
        if (longOf(u, c.width) != 0 && !keepPosition)
            positionFrom(u, c.left, c.top, c.width, c.height);
    });
    p.step([&] { AddSections(textOf(u, c.comments), false); });
    if (withLayout)
        p.step([&] { AddLayoutPrefs(textOf(u, c.layout)); });
}

void FormInfo::setFormFlags(int32_t flags)
{
    stored().NoUpdate = (flags & doc::formflag::NoUpdate) != 0;
    stored().NoDelete = (flags & doc::formflag::NoDelete) != 0;
}

// The caption in the current language; the names of the other languages are
// kept as the language captions, so the caption follows a switch.
void FormInfo::captionFromFormRow(const ds::CachePtr& row)
{
    const auto column = [&row](const QString& name) {
        return row->fieldIndex(name) >= 0 ? row->Field(name).toText() : QString();
    };
    m_caption = captions::formCaption(UIStrings::UILanguage(), column);
    m_languageCaptions.clear();
    for (const int language : {lang::English, lang::Estonian, lang::Latvian, lang::Finnish})
        m_languageCaptions.emplace_back(QLatin1Char('_') + QString::number(language), captions::formCaption(language, column));
}

void FormInfo::Create(const ds::CachePtr& row, const ds::CachePtr& userDefaults, const QString& context)
{
    Proc p(m_bug, QStringLiteral("FormInfo.Create"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!row)
            return;
        Stored& s = stored();
        bool layoutFound = false;
        bool layoutSizeSet = false;
        // The named layout variant and the window size it keeps.
        auto layoutStep = [&](const QString& category) {
            s.LayoutName.clear();
            if (context.isEmpty())
                return;
            p.step([&] { layoutFound = readLayoutOption(row, category, context); });
            if (!layoutFound)
                return;
            p.step([&] {
                const SectionNodePtr size = LayoutPrefs()->find(QStringLiteral("FormSize"));
                const SectionNodePtr width = size ? size->Children()->find(QStringLiteral("Width")) : nullptr;
                if (!width || width->Value().toLongOr(0) == 0)
                    return;
                const SectionTreePtr keys = size->Children();
                auto value = [&](const char* key) { return int16_t(keys->Item(QLatin1String(key))->Value().toLongOr(0)); };
                s.Left = value("Left");
                s.Top = value("Top");
                s.Width = value("Width");
                s.Height = value("Height");
                layoutSizeSet = true;
            });
        };
        // The user's defaults row found by the criteria.
        auto userStep = [&](const QString& criteria) {
            if (userDefaults && userDefaults->RecordCount() > 0 && p.step(false, [&] { return userDefaults->Find(criteria, 0); }))
                readUser(p, userDefaults, kUserRow, layoutSizeSet, !layoutFound);
        };

        if (sameName(row->TypeName(), "QELShortcut")) {
            readShortcut(p, row, kShortcutRow);
            // The form's own defaults (set for the form, not the shortcut) count too.
            p.step([&] { readFormFeatures(row, s.FormID, true); });
            layoutStep(QStringLiteral("Layout.") + QString::number(s.FormID) + QLatin1Char('.')
                       + QString::number(s.SCID));
            userStep(QStringLiteral("IDQELSHORTCUT=") + QString::number(s.SCID));
            p.step([&] { setLanguageCaptions(textOf(row, kShortcutRow.lcNames)); });
        } else {
            p.step([&] { captionFromFormRow(row); });
            p.step([&] { s.FormID = longOf(row, "ID"); });
            p.step([&] { s.QelID = textOf(row, "QelID"); });
            p.step([&] { s.QELIndex = textOf(row, "QELIndex"); });
            p.step([&] { s.HelpID = longOf(row, "HelpID"); });
            p.step([&] {
                if (longOf(row, "Width") != 0)
                    positionFrom(row, "xLeft", "xTop", "Width", "Height");
            });
            layoutStep(QStringLiteral("Layout.") + QString::number(s.FormID));
            p.step([&] { setFormFlags(longOf(row, "sys_flags")); });
            p.step([&] { AddSections(textOf(row, "Comments"), true); });
            p.step([&] { readFormFeatures(row, s.FormID, false); });
            userStep(QStringLiteral("IDQELFORMS=") + QString::number(s.FormID));
        }
        p.step([&] { LoadFDescriptions(row->Server(), s.FormID); });
    });
}

void FormInfo::CreateEx(const ds::CachePtr& row)
{
    Proc p(m_bug, QStringLiteral("FormInfo.CreateEx"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!row)
            return;
        readShortcut(p, row, kJoinedRow);
        p.step([&] { readFormFeatures(row, stored().FormID, true); });
        // The user's row always gives its position; no layout variant is read.
        if (p.step(0, [&] { return longOf(row, kJoinedUser.id); }) != 0)
            readUser(p, row, kJoinedUser, false, true);
        p.step([&] { setLanguageCaptions(textOf(row, kJoinedRow.lcNames)); });
        p.step([&] { LoadFDescriptions(row->Server(), stored().FormID); });
    });
}

void FormInfo::ReCreate(const ds::CachePtr& row)
{
    Proc p(m_bug, QStringLiteral("FormInfo.ReCreate"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!row)
            return;
        Features()->Clear();
        p.step([&] { AddSections(textOf(row, "fcomments"), true); });
        p.step([&] { AddSections(textOf(row, "Comments"), false); });
        p.step([&] { readFormFeatures(row, stored().FormID, stored().SCID != 0); });
        if (p.step(0, [&] { return longOf(row, "UID"); }) != 0) {
            if (stored().UReportID != 0)
                p.step([&] { stored().URepDesc = textOf(row, "ucomments"); });
            p.step([&] { AddSections(textOf(row, "ucomments"), false); });
        }
        if (RTFeatures)
            RTFeatures->copyUsedMarksTo(*Features());
        RTFeatures = Features()->Copy();
    });
}

FormInfoPtr FormInfo::fromShortcutRow(const ds::CachePtr& row)
{
    FormInfoPtr f = create();
    f->CreateEx(row);
    return f;
}

}  // namespace qel
