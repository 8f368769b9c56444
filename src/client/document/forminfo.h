// FormInfo: the descriptor of one form shortcut (or of a form opened without
// one): the form it opens, its captions, the window kind, the system filter,
// order, template, report and copies stored with the shortcut, the user's
// own choices for them, the window position, the layout preferences, the
// field features and the field descriptions.
//
// The session keeps one descriptor per shortcut (built by CreateEx from the
// joined shortcut query); every window works on a Clone: a descriptor whose
// stored values (every property from FormID to LayoutPrefs, and the layout
// variant's name) are those of its base, so a choice stored through a window
// (a new UFilterID) is seen by every later clone, while the run-time choices
// (RTFilter, RTOrder, RTCopies, RTFeatures, the filter history) stay the
// window's own.
//
// Files: forminfo.cpp (values, clone, captions, filters, orders and the
// filter history), formfeatures.cpp (features, layout preferences, field
// descriptions, archived rows), formbuild.cpp (Create, CreateEx, ReCreate).
// Building a descriptor only reads the database.
#pragma once

#include "client/data/dataglobals.h"
#include "components/dataserver/cache/record_cache.h"
#include "shared/qelbug.h"
#include "shared/sectiontree.h"

#include <QtCore/QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace qel {

class FormInfo;
using FormInfoPtr = std::shared_ptr<FormInfo>;

class FormInfo : public Object {
public:
    // Places of the filter history: place 0 holds the filter before the
    // first step and is never overwritten; the steps go round places 1 to
    // 99, the newest over the oldest, so at most 99 steps can be undone.
    static constexpr int HistorySize = 100;

    FormInfo();
    ~FormInfo() override;
    static FormInfoPtr create();

    // --- run-time choices of this descriptor (never forwarded) ------------------------------------------
    QString RTFilter;
    int32_t RTCopies = 0;
    QString RTOrder;
    int32_t RTFilterID = 0;
    int32_t RTOrderID = 0;
    int32_t RTReportID = 0;
    QString RTRepDesc;
    int32_t RTTemplateID = 0;
    SectionTreePtr RTFeatures;
    bool RTFeat_Changed = false;
    SectionTreePtr RTFDescriptions;   // "Parent:Expr" or "Expr" -> description
    // The report in force: the run-time choice, else the user's default, else
    // the shortcut's; 0 for none.
    int32_t reportInForce() const;

    // --- stored values (a clone's are its base's) -----------------------------------------------------------
    struct Stored {
        int32_t FormID = 0;
        int32_t FormType = 0;
        QString QelID;
        bool NoUpdate = false;
        bool NoDelete = false;
        QString QELIndex;
        bool NotQELSC = false;
        int32_t HelpID = 0;
        SectionTreePtr Features;
        int32_t SCID = 0;
        int32_t fType = 0;
        int32_t SFilterID = 0;
        QString SFilter;
        int32_t SCopies = 0;
        int32_t SOrderID = 0;
        QString sOrder;
        int32_t STemplateID = 0;
        int32_t SReportID = 0;
        int32_t QELUDefID = 0;
        int32_t UFilterID = 0;
        QString UFilter;
        int32_t UCopies = 0;
        int32_t UOrderID = 0;
        QString UOrder;
        int32_t UTemplateID = 0;
        int32_t UReportID = 0;
        QString URepDesc;
        int16_t Left = 0;
        int16_t Top = 0;
        int16_t Width = 0;
        int16_t Height = 0;
        SectionTreePtr LayoutPrefs;
        QString LayoutName;   // the named layout variant in use ("" the user's default)
    };
    // The stored values: the base's for a clone.
    Stored& stored();
    const Stored& stored() const;

    // Shorthands of the stored values most callers read.
    int32_t FormID() const { return stored().FormID; }
    int32_t SCID() const { return stored().SCID; }
    int32_t fType() const { return stored().fType; }
    const QString& QelID() const { return stored().QelID; }
    bool NoUpdate() const { return stored().NoUpdate; }
    // Made empty on first use.
    SectionTreePtr Features();
    SectionTreePtr LayoutPrefs();

    // --- base ------------------------------------------------------------------------------------------------------
    FormInfoPtr base() const { return m_base; }
    bool hasBase() const { return m_base != nullptr; }
    void SetBase(const FormInfoPtr& base) { m_base = base; }
    // A run-time descriptor over this one: the user's choices as its run-time
    // choices, copies of the features and field descriptions.
    FormInfoPtr Clone();

    // --- captions --------------------------------------------------------------------------------------------------
    // The own caption, else the base's; the caption of the current language
    // while per-language captions are used; upper case for a shortcut that
    // is not a system one.
    QString Caption() const;
    void setCaption(const QString& caption) { m_caption = caption; }
    // The caption with the window kind's suffix (" (list)", ...).
    QString CaptionEx() const;
    // The caption when there is none yet, else the current language's caption.
    void setCaptionEx(const QString& caption);
    // The per-language captions as lines "_<language>=<caption>".
    QString LCNames() const;
    // Reads per-language captions from such lines (a line without "=" or
    // starting with it is skipped).
    void setLanguageCaptions(const QString& text);
    // Whether FormInfo.Caption uses the per-language captions
    // (bExportStringArray of the main window); true by default.
    static bool& useLanguageCaptions();

    // --- filters, orders, copies ------------------------------------------------------------------------------
    // The system filter with the chosen one (the run-time filter; for a
    // descriptor that is no clone the user's when there is none).
    QString Filter() const;
    QString Order() const;
    QString Copies() const;

    // --- the filter history ------------------------------------------------------------------------------------
    int16_t FilterCount() const { return m_count; }
    int16_t historyTop() const { return m_top; }
    // Stores the current RTFilter with the cell and its context as the newest entry.
    void Push(const ObjectPtr& cell, const QString& context);
    // The newest entry's cell (Nothing while another entry holds the same
    // cell) and context; drops it and restores RTFilter from the entry below.
    // Does nothing on an empty history.
    void Pop(ObjectPtr& cell, QString& context);
    void ClearFilterStack();
    // The key occurs at least twice among the entries in use.
    bool ExistInFilterStack(const QString& key) const;
    // The key of a history entry: context "_" the cell's key text.
    static QString historyKey(const QString& context, const ObjectPtr& cell);

    // --- features (formfeatures.cpp) ----------------------------------------------------------------------------
    // Loads the feature levels of a shortcut or form row into Features.
    void LoadFeatures(const ds::CachePtr& row, const ds::CachePtr& userDefaults, const QString& context);
    // The visibility letter of a field ("V", "H", "S", "E", "R", "RS", "" ...).
    QString CheckRTFeature(const QString& feature, const QString& expr);
    QString CheckRTFeatMemoStyle(const QString& feature, const QString& expr);
    int32_t CheckRTFeatInpFiltID(const QString& feature, const QString& expr);
    // Stores RTFeatures at a level: 0 the user's defaults, 1 the shortcut,
    // 2 the form (not a read-only one); other levels write nothing.
    bool SaveRTFeatures(QELDataGlobals& session, int level);
    // Stores LayoutPrefs in the user's defaults row or the named layout's option row.
    bool SaveLayoutPrefs(QELDataGlobals& session);
    // Stores (or, when empty, deletes) the cell's field description.
    bool SaveFDescription(QELDataGlobals& session, const ObjectPtr& cell, const QString& parent);
    QString CheckFDescription(const QString& expr, const QString& parent) const;
    // Whether archived rows are shown for the kind of data.
    bool CheckShowArchiveRegisters(const QString& docType, const QString& linkInfo);
    bool archiveRegistersShown() const { return m_archiveRegistersShown; }
    // Set by every new descriptor and by the options dialog when it stores
    // an archive option: the options are read again at the next check.
    static bool& archiveSettingsStale();

    // --- building (formbuild.cpp) -----------------------------------------------------------------------------------
    // From a row of QELShortcut (or QELForms), the user's defaults and a layout variant.
    void Create(const ds::CachePtr& row, const ds::CachePtr& userDefaults, const QString& context);
    // From a row of the session's joined shortcut query.
    void CreateEx(const ds::CachePtr& row);
    // The features again from such a row, keeping the Used marks.
    void ReCreate(const ds::CachePtr& row);
    // A descriptor from the current row of the shortcut query (the session's hook).
    static FormInfoPtr fromShortcutRow(const ds::CachePtr& row);

    QString typeName() const override { return QStringLiteral("FormInfo"); }

    // Where a row keeps the values the builders read (formbuild.cpp).
    struct ShortcutColumns;
    struct UserColumns;

protected:
    const MemberTable* memberTable() const override;

private:
    struct HistoryEntry {
        QString filter;
        ObjectPtr cell;
        QString context;
    };

    void AddSections(const QString& text, bool isSystem);
    void AddLayoutPrefs(const QString& text);
    bool LoadFDescriptions(const ds::ServerPtr& server, int32_t formId);
    void positionFrom(const ds::CachePtr& row, const char* left, const char* top, const char* width,
                      const char* height);
    bool readLayoutOption(const ds::CachePtr& row, const QString& category, const QString& context);
    void readShortcut(Proc& p, const ds::CachePtr& row, const ShortcutColumns& c);
    void readUser(Proc& p, const ds::CachePtr& u, const UserColumns& c, bool keepPosition, bool withLayout);
    // The features stored for the form itself (not for a shortcut): the
    // all-users row, then, with ownRow, the user's row keyed by the form.
    void readFormFeatures(const ds::CachePtr& row, int32_t formId, bool ownRow);
    void setFormFlags(int32_t flags);
    void captionFromFormRow(const ds::CachePtr& row);
    QString languageCaption(int language) const;

    QELBug m_bug;
    FormInfoPtr m_base;
    Stored m_stored;
    QString m_caption;
    std::vector<std::pair<QString, QString>> m_languageCaptions;   // "_3" -> caption, in the order added
    std::array<HistoryEntry, HistorySize> m_history;
    int16_t m_top = 0;
    int16_t m_count = 0;
    bool m_archiveRegistersShown = true;
};

}  // namespace qel
