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
#include "components/dataserver/connection.h"
#include "components/dataserver/server.h"
#include "shared/textutil.h"
#include "shared/uistrings.h"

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

void FormInfo::positionFrom(const ds::CachePtr& row, const QString& left, const QString& top, const QString& width,
                            const QString& height)
{
    Stored& s = stored();
    s.Left = row->Field(left).toInteger();
    s.Top = row->Field(top).toInteger();
    s.Width = row->Field(width).toInteger();
    s.Height = row->Field(height).toInteger();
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
    const ds::CachePtr options = docsupport::asCache(Variant(server->OpenRecords(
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

// The user's defaults row found by the criteria: the user's filter, order,
// template, report and copies, the position and features; a user filter
// equal to the shortcut's filter is dropped (in the descriptor only).
void FormInfo::readUserDefaults(const ds::CachePtr& userDefaults, const QString& criteria, bool layoutFound,
                                bool layoutSizeSet)
{
    Proc p(m_bug, QStringLiteral("FormInfo.readUserDefaults"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!userDefaults || userDefaults->RecordCount() == 0 || !userDefaults->Find(criteria, 0))
            return;
        Stored& s = stored();
        const ds::CachePtr& u = userDefaults;
        p.step([&] { s.QELUDefID = longOf(u, "ID"); });
        p.step([&] { s.UFilterID = longOf(u, "IDGRFilter"); });
        p.step([&] { s.UOrderID = longOf(u, "IDSequence"); });
        p.step([&] { s.UTemplateID = longOf(u, "IDIndata"); });
        p.step([&] { s.UReportID = longOf(u, "IDGRReport"); });
        p.step([&] { s.UCopies = longOf(u, "GRReport.Copies"); });
        if (s.UFilterID != 0) {
            if (s.SFilterID != 0 && s.UFilterID == s.SFilterID)
                s.UFilterID = 0;   // the same as the shortcut's: no choice of the user's
            else
                p.step([&] { s.UFilter = textOf(u, "GRFilter.Terms"); });
        }
        if (s.UOrderID != 0)
            p.step([&] { s.UOrder = textOf(u, "Sequence.Terms"); });
        if (s.UReportID != 0)
            p.step([&] { s.URepDesc = textOf(u, "Comments"); });
        p.step([&] {
            if (longOf(u, "Width") != 0 && !layoutSizeSet)
                positionFrom(u, QStringLiteral("xLeft"), QStringLiteral("xTop"), QStringLiteral("Width"),
                             QStringLiteral("Height"));
        });
        p.step([&] { AddSections(textOf(u, "Comments"), false); });
        if (!layoutFound)
            p.step([&] { AddLayoutPrefs(textOf(u, "Layout")); });
    });
}

void FormInfo::captionFromFormRow(const ds::CachePtr& row)
{
    QString caption;
    const int language = UIStrings::UILanguage();
    if (language != lang::Estonian) {
        const QString own = QStringLiteral("Name_") + UIStrings::languageCode(language);
        if (!UIStrings::languageCode(language).isEmpty() && row->fieldIndex(own) >= 0)
            caption = row->Field(own).toText();
        if (caption.isEmpty() && language != lang::English && row->fieldIndex(QStringLiteral("Name_ENG")) >= 0)
            caption = row->Field(QStringLiteral("Name_ENG")).toText();
    }
    if (caption.isEmpty())
        caption = row->Field(QStringLiteral("Name")).toText();
    m_caption = caption;
}

void FormInfo::Create(const ds::CachePtr& row, const ds::CachePtr& userDefaults, const QString& context)
{
    Proc p(m_bug, QStringLiteral("FormInfo.Create"));
    p.setErrorAction(action::GoOn);
    p.run([&] {
        if (!row)
            return;
        Stored& s = stored();
        bool positionSet = false;
        bool layoutFound = false;
        bool layoutSizeSet = false;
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

        if (sameName(row->TypeName(), "QELShortcut")) {
            p.step([&] { s.SCID = longOf(row, "ID"); });
            p.step([&] { m_caption = textOf(row, "Name"); });
            p.step([&] { s.fType = longOf(row, "Type"); });
            p.step([&] { s.NotQELSC = !isSystemIndex(textOf(row, "QELIndex")); });
            s.fType = normalisedKind(s.fType);
            p.step([&] {
                if (longOf(row, "Width") != 0) {
                    positionFrom(row, QStringLiteral("xLeft"), QStringLiteral("xTop"), QStringLiteral("Width"),
                                 QStringLiteral("Height"));
                    positionSet = true;
                }
            });
            p.step([&] { s.FormID = longOf(row, "QELForms.ID"); });
            p.step([&] { s.QelID = textOf(row, "QELForms.QelID"); });
            p.step([&] { s.QELIndex = textOf(row, "QELForms.QELIndex"); });
            p.step([&] { s.HelpID = longOf(row, "QELForms.HelpID"); });
            p.step([&] { s.FormType = longOf(row, "QELForms.Type"); });
            p.step([&] {
                if (longOf(row, "QELForms.Width") != 0 && !positionSet) {
                    positionFrom(row, QStringLiteral("QELForms.xLeft"), QStringLiteral("QELForms.xTop"),
                                 QStringLiteral("QELForms.Width"), QStringLiteral("QELForms.Height"));
                    positionSet = true;
                }
            });
            p.step([&] {
                const int32_t flags = longOf(row, "QELForms.sys_flags");
                s.NoUpdate = (flags & doc::formflag::NoUpdate) != 0;
                s.NoDelete = (flags & doc::formflag::NoDelete) != 0;
            });
            p.step([&] { AddSections(textOf(row, "QELForms.Comments"), true); });
            p.step([&] { AddSections(textOf(row, "Comments"), false); });
            p.step([&] { s.SFilterID = longOf(row, "IDGRFilter"); });
            p.step([&] { s.SOrderID = longOf(row, "IDSequence"); });
            p.step([&] { s.STemplateID = longOf(row, "IDIndata"); });
            p.step([&] { s.SReportID = longOf(row, "IDGRReport"); });
            p.step([&] { s.SCopies = longOf(row, "GRReport.Copies"); });
            if (s.SFilterID != 0)
                p.step([&] { s.SFilter = textOf(row, "GRFilter.Terms"); });
            if (s.SOrderID != 0)
                p.step([&] { s.sOrder = textOf(row, "Sequence.Terms"); });
            layoutStep(QStringLiteral("Layout.") + QString::number(s.FormID) + QLatin1Char('.')
                       + QString::number(s.SCID));
            readUserDefaults(userDefaults, QStringLiteral("IDQELSHORTCUT=") + QString::number(s.SCID), layoutFound,
                             layoutSizeSet);
            p.step([&] { setLanguageCaptions(textOf(row, "LCNames")); });
        } else {
            p.step([&] { captionFromFormRow(row); });
            p.step([&] { s.FormID = longOf(row, "ID"); });
            p.step([&] { s.QelID = textOf(row, "QelID"); });
            p.step([&] { s.QELIndex = textOf(row, "QELIndex"); });
            p.step([&] { s.HelpID = longOf(row, "HelpID"); });
            p.step([&] {
                if (longOf(row, "Width") != 0)
                    positionFrom(row, QStringLiteral("xLeft"), QStringLiteral("xTop"), QStringLiteral("Width"),
                                 QStringLiteral("Height"));
            });
            layoutStep(QStringLiteral("Layout.") + QString::number(s.FormID));
            p.step([&] {
                const int32_t flags = longOf(row, "sys_flags");
                s.NoUpdate = (flags & doc::formflag::NoUpdate) != 0;
                s.NoDelete = (flags & doc::formflag::NoDelete) != 0;
            });
            p.step([&] { AddSections(textOf(row, "Comments"), true); });
            readUserDefaults(userDefaults, QStringLiteral("IDQELFORMS=") + QString::number(s.FormID), layoutFound,
                             layoutSizeSet);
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
        Stored& s = stored();
        bool positionSet = false;
        p.step([&] { s.SCID = longOf(row, "ID"); });
        p.step([&] { m_caption = textOf(row, "Name"); });
        p.step([&] { s.fType = longOf(row, "Type"); });
        p.step([&] { s.NotQELSC = !isSystemIndex(textOf(row, "QELIndex")); });
        s.fType = normalisedKind(s.fType);
        p.step([&] {
            if (longOf(row, "Width") != 0) {
                positionFrom(row, QStringLiteral("xLeft"), QStringLiteral("xTop"), QStringLiteral("Width"),
                             QStringLiteral("Height"));
                positionSet = true;
            }
        });
        p.step([&] { s.FormID = longOf(row, "FID"); });
        p.step([&] { s.QelID = textOf(row, "QelID"); });
        p.step([&] { s.QELIndex = textOf(row, "FQELIndex"); });
        p.step([&] { s.HelpID = longOf(row, "HelpID"); });
        p.step([&] { s.FormType = longOf(row, "fType"); });
        p.step([&] {
            if (longOf(row, "fWidth") != 0 && !positionSet)
                positionFrom(row, QStringLiteral("fxLeft"), QStringLiteral("fxTop"), QStringLiteral("fWidth"),
                             QStringLiteral("fHeight"));
        });
        p.step([&] {
            const int32_t flags = longOf(row, "fsys_flags");
            s.NoUpdate = (flags & doc::formflag::NoUpdate) != 0;
            s.NoDelete = (flags & doc::formflag::NoDelete) != 0;
        });
        p.step([&] { AddSections(textOf(row, "fcomments"), true); });
        p.step([&] { AddSections(textOf(row, "Comments"), false); });
        p.step([&] { s.SFilterID = longOf(row, "IDGRFilter"); });
        p.step([&] { s.SOrderID = longOf(row, "IDSequence"); });
        p.step([&] { s.STemplateID = longOf(row, "IDIndata"); });
        p.step([&] { s.SReportID = longOf(row, "IDGRReport"); });
        p.step([&] { s.SCopies = longOf(row, "Copies"); });
        if (s.SFilterID != 0)
            p.step([&] { s.SFilter = textOf(row, "Filter"); });
        if (s.SOrderID != 0)
            p.step([&] { s.sOrder = textOf(row, "Ordr"); });
        if (p.step(0, [&] { return longOf(row, "UID"); }) != 0) {
            p.step([&] { s.QELUDefID = longOf(row, "UID"); });
            p.step([&] { s.UFilterID = longOf(row, "uIDGRFilter"); });
            p.step([&] { s.UOrderID = longOf(row, "uidsequence"); });
            p.step([&] { s.UTemplateID = longOf(row, "uIDIndata"); });
            p.step([&] { s.UReportID = longOf(row, "uIDGRReport"); });
            p.step([&] { s.UCopies = longOf(row, "UCopies"); });
            if (s.UFilterID != 0) {
                if (s.UFilterID == s.SFilterID)
                    s.UFilterID = 0;
                else
                    p.step([&] { s.UFilter = textOf(row, "UFilter"); });
            }
            if (s.UOrderID != 0)
                p.step([&] { s.UOrder = textOf(row, "uordr"); });
            if (s.UReportID != 0)
                p.step([&] { s.URepDesc = textOf(row, "ucomments"); });
            p.step([&] {
                if (longOf(row, "uWidth") != 0)
                    positionFrom(row, QStringLiteral("uxLeft"), QStringLiteral("uxTop"), QStringLiteral("uWidth"),
                                 QStringLiteral("uHeight"));
            });
            p.step([&] { AddSections(textOf(row, "ucomments"), false); });
            p.step([&] { AddLayoutPrefs(textOf(row, "uLayout")); });
        }
        p.step([&] { setLanguageCaptions(textOf(row, "LCNames")); });
        p.step([&] { LoadFDescriptions(row->Server(), s.FormID); });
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
