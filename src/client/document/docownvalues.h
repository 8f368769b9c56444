// The values set on a document object itself. The document object answers
// most of them from its container while the own value does not decide
// (see the getters of QELDocObject); the rest are its own alone.
#pragma once

#include "client/data/sdobject.h"
#include "client/document/dochooks.h"
#include "client/document/docinterfaces.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <cstdint>
#include <memory>

namespace qel {

class FormInfo;

struct DocOwnValues {
    ObjectPtr layoutOB;
    std::weak_ptr<QELDocObject> scriptOB;
    std::weak_ptr<DocWindow> obForm;
    std::shared_ptr<FormInfo> fInfo;
    std::shared_ptr<FunctionManager> funcMgr;
    int16_t serverID = 0;
    bool isReport = false;
    bool showAll = false;
    int32_t uRights = 0;
    int32_t oAudits = 0;
    bool previewError = false;
    QPointer<QWidget> controlEx;   // the hosting control of a participant added at run time
    SDObjectPtr dataOB;
    bool isCompanyData = false;           // the data object is the company register
    bool isPersonalAccountData = false;   // ... the personal-account register
};

}  // namespace qel
