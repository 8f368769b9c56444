// QELFormCache: the windows a data window opened as linked forms (the form
// behind a link field, related documents, the change log, a partner's
// balance). The first request for a form and window kind creates the window
// through the main window and keeps it under its key; later requests show
// the same window again with the new record, filter and order. A cached
// window the user closes only hides (CanUnload answers False for it); when
// the owning window closes, Cleanup unloads them all.
//
// FormObject: the record with which the main window and the navigator
// describe a form to open (descriptor, window kind, record or data object,
// the form definition row loaded on demand).
#pragma once

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docinterfaces.h"
#include "client/document/forminfo.h"
#include "shared/qelbug.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

namespace qel {

// What a link tells the form cache (the link-information object of a cell,
// or the same values given directly).
struct LinkRequest {
    int32_t formId = 0;
    QString text;       // the link's text ("" none)
    QString filter;     // the link's filter
    QString order;      // the link's order
    ObjectPtr linkInfo; // the object itself, handed on to the main window
    // The four readings of a link-information object (LinkFormID, LinkText,
    // LinkFilter, LinkOrder).
    static LinkRequest fromObject(const ObjectPtr& linkInfo);
};

class QELFormCache : public Object {
public:
    // The command the main window sends to every cache when it opens a window.
    static constexpr const char* FreeResourcesCommand = "cmd_FreeResources";

    QELFormCache();
    ~QELFormCache() override;
    static FormCachePtr create();

    int16_t serverID = 0;               // the linked windows are created on this server
    std::weak_ptr<DocWindow> OwnerForm; // the owning window

    // Shows the form (id or index) as a window of the kind (0 counts as 1):
    // the cached window of that key again, else a new one. The command
    // suffix of the shown window; "" when nothing was shown.
    QString ShowLinkForm(const QString& formId, int32_t formType, int32_t dataId, const QString& dataIdList,
                         const QString& filter, const QString& order, const SDObjectPtr& dataOB,
                         const QString& cmdSuffix, const ObjectPtr& scriptParent, const QString& context,
                         bool locked, const ObjectPtr& params);
    // Shows the form a link names; with showDocForm the record's document form.
    QString ShowLinkByInfo(const LinkRequest& link, int32_t dataId, const QString& dataIdList,
                           const SDObjectPtr& dataOB, const QString& cmdSuffix, const ObjectPtr& scriptParent,
                           const QString& context, bool noCache, bool locked, const QString& inputFilter,
                           ObjectPtr& params, bool showDocForm);
    // False when the window is one of the cached ones (it hides instead).
    bool CanUnload(const IQELForm* caller) const;
    // Unloads every cached window.
    void Cleanup();
    int32_t Count() const { return int32_t(m_forms.size()); }
    // Unloads and forgets the window of a key; always False.
    bool UnloadLinkForm(const QString& key);
    // "cmd_FreeResources": unloads the cached windows that agree (they stay
    // cached and load again when shown). Always False, so every cache gets it.
    bool IQELCommands_Execute(const QString& command, const Args& params);
    int32_t IQELCommands_QueryID() const { return 0; }

    // The keys of the requests.
    static QString linkFormKey(const QString& formId, int32_t formType);
    static QString linkByInfoKey(const LinkRequest& link, bool asDocument);
    // The window under a key (nullptr when none or gone).
    IQELForm* form(const QString& key) const;
    // A re-entry flag is set (a request is running).
    bool busy() const { return m_inShowLinkForm || m_inShowLinkByInfo; }

    QString typeName() const override { return QStringLiteral("QELFormCache"); }

protected:
    const MemberTable* memberTable() const override;

private:
    struct Entry {
        QString key;
        std::weak_ptr<IQELForm> ref;
    };
    void add(const QString& key, IQELForm& form);
    QString show(IQELForm& form, ShowRequest& request, const char* logTag);

    QELBug m_bug;
    std::vector<Entry> m_forms;
    bool m_inShowLinkForm = false;
    bool m_inShowLinkByInfo = false;
};

class FormObject;
using FormObjectPtr = std::shared_ptr<FormObject>;

class FormObject : public Object {
public:
    FormObject();
    ~FormObject() override;
    static FormObjectPtr create();
    // The form object of a shortcut's descriptor on a server, as the navigator offers it.
    static FormObjectPtr ofShortcut(const FormInfoPtr& info, int16_t serverID);

    FormInfoPtr FInfo;
    int32_t How = 0;          // window kind to open
    QString Name;
    SDObjectPtr DataOB;
    int32_t ShID = 0;
    int32_t FID = 0;
    int16_t serverID = 0;
    bool Locked = false;
    ObjectPtr ScriptParent;
    bool isSystem = false;
    bool IsSystemSC = false;

    void AttachForm(const SDObjectPtr&) {}
    // Takes FID and serverID from a data object over a form definition row.
    void setFormOB(const SDObjectPtr& formRow);
    // The form definition row, loaded on first use.
    SDObjectPtr FormOB();
    QString Filter() const;
    void setFilter(const QString& text) { m_filter = text; }
    QString Order() const;
    void setOrder(const QString& text) { m_order = text; }
    void Cleanup();

    QString typeName() const override { return QStringLiteral("FormObject"); }

protected:
    const MemberTable* memberTable() const override;

private:
    QELBug m_bug;
    QString m_filter;
    QString m_order;
    SDObjectPtr m_formRecord;
};

}  // namespace qel
