// The document sheet as the data windows see it.
//
// A document window hosts one sheet (the multi-sheet window one per tab): a
// document list, the header and the rows browser of one document. The
// windows reach the sheet through this class only, so they are built and
// tested apart from the sheet (tests give fakes through setDocSheetFactory).
// The sheet is also an IQELDoc participant; most of its work is asked through
// IQELDoc::Execute with named sub-commands ("Initialize", "Show",
// "setBookmark", "getActiveObject", ...).
#pragma once

#include "client/document/docinterfaces.h"
#include "platform/variant.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>

namespace qel {

// The names of the sheet's parts, as ActiveControlName answers them and the
// part arguments take them (empty: the active part).
namespace sheetpart {
inline constexpr const char* List = "DocList";
inline constexpr const char* Head = "DocHead";
inline constexpr const char* Rows = "DocBrow";
}  // namespace sheetpart

class DocSheetApi : public QWidget, public IQELDoc {
    Q_OBJECT
public:
    explicit DocSheetApi(QWidget* parent = nullptr);
    ~DocSheetApi() override;

    // The sheet as a document participant (GetISDObject).
    IQELDoc* GetISDObject() { return this; }

    // A deferred message: handed back later as PostEvent(msgId).
    virtual void PostMsg(int msgId) = 0;
    // "DocList", "DocHead" or "DocBrow": the part that had the focus last.
    virtual QString ActiveControlName() const = 0;
    // The name of the rows browser's active row sheet when wanted is true or
    // the rows part is active; "" else.
    virtual QString ActiveSheetName(bool wanted) const = 0;
    // The cell-info array, the current cell-info object and the current cell
    // text of a part (empty: the active part).
    virtual Variant CellArray(const QString& part = QString()) const = 0;
    virtual Variant CurrentCellInfo(const QString& part = QString()) const = 0;
    virtual QString Text(const QString& part = QString()) const = 0;
    // The data object of the active row sheet (of the first with first);
    // null when there is none.
    virtual SDObjectPtr GetRowOB(bool first = false) const = 0;
    // While true, the next new header and rows are a copy of the current document.
    virtual void setIsItAddNewByOld(bool on) = 0;
    // The name of the sheet's delete script function.
    virtual QString OnDelete() const = 0;
    // The current header and rows values as default-data scripts.
    virtual QString HeaderDefaultDataScript() = 0;
    virtual QString BrowserDefaultDataScript() = 0;
    // Writes the current layout preferences into the form descriptor.
    virtual void UpdateLayoutPrefs() = 0;
    // Focus to the previous or next part (list, header, rows).
    virtual void TogglePrevuserControl() = 0;
    virtual void ToggleNextUserControl() = 0;
    // The report parameters held in the rows; reads the parameters of the
    // stored report kept under that name for the table (the rows' table
    // type name) into them. False when nothing could be read.
    virtual Variant ParametersCollection() const = 0;
    virtual bool ImportParameters(const QString& reportName, const QString& tableName) = 0;
    // The multi-sheet window's layout properties: calls the sheet does not answer go there.
    virtual void setDocILP(ILayoutProps* props) = 0;
    // The height of the rows browser; 0 when it is hidden.
    virtual int BHeight() const = 0;
    // Relabels the header and rows browser in the language.
    virtual void SetLanguage(const QString& language) = 0;

Q_SIGNALS:
    // A message posted with PostMsg, after the current event.
    void PostEvent(int msgId);
};

// Makes a new sheet; the sheet library installs the real one, tests fakes.
using DocSheetFactory = std::function<DocSheetApi*(QWidget* parent)>;
void setDocSheetFactory(DocSheetFactory factory);
// A new sheet from the installed factory; nullptr when none is installed.
DocSheetApi* newDocSheet(QWidget* parent);

}  // namespace qel
