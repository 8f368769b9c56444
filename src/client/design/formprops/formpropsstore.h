// What the form properties dialog reads and writes in the database: saved
// filters and orders (GRFilter rows of the form's object type), the user's
// default filter, order and report (his QELUDefault row), and the feature
// defaults of the user, the shortcut, the form or a sheet context. Every
// read and write goes through the session's connection with the user's
// rights, values bound; the server decides what he may write, and a
// refusal comes back as an Error whose description the dialog shows.
#pragma once

#include "client/data/dataglobals.h"
#include "client/document/forminfo.h"

#include <QtCore/QString>

#include <vector>

namespace qel::design {

class FormPropsStore {
public:
    // What a saved entry is: a filter (0) or an order (2) of GRFilter.
    enum class Kind { Filter = 0, Order = 2 };
    struct Saved {
        QString name;
        int32_t id = 0;
    };

    // The rights on saved entries the dialog asks for.
    static constexpr int32_t ChangeRight = 4;
    static constexpr int32_t AddRight = 8;

    FormPropsStore(DataGlobalsPtr session, FormInfoPtr info, int mode, QString context);

    int mode() const { return m_mode; }
    const QString& context() const { return m_context; }
    const FormInfoPtr& info() const { return m_info; }
    const DataGlobalsPtr& session() const { return m_session; }

    // --- filters and orders ------------------------------------------------------------------------
    // "" when the terms can be used for the form's type, else the server's
    // reason (with the place of the fault). Nothing is read.
    QString checkTerms(const QString& terms, Kind kind) const;
    // The saved entries of the form's type, by name.
    std::vector<Saved> saved(Kind kind) const;
    // The terms of a saved entry; 0: those in force on the window.
    QString terms(int32_t id, Kind kind) const;
    // The ID of the saved entry of that name and kind for the form's type; 0 none.
    int32_t findSaved(const QString& name, Kind kind) const;
    // What the user may do with saved entries, as the server answers it
    // (right bits 4 change, 8 add).
    int32_t savedRights() const;
    // Stores the terms under the name: over `existing` when not 0, else a
    // new row. Answers the row's ID; throws the server's refusal.
    int32_t save(const QString& name, const QString& terms, Kind kind, int32_t existing) const;
    // The user's default filter or order (0: none); adds his defaults row
    // when he has none and keeps its ID in the descriptor. Throws the
    // server's refusal.
    void setDefault(int32_t id, Kind kind) const;
    // The reports of the form's type, by name.
    std::vector<Saved> reports() const;
    // The user's default report and its printer line ("" and 0: none).
    void setDefaultReport(int32_t id, const QString& description) const;

    // --- feature defaults -----------------------------------------------------------------------
    // Whether the buttons of the all-users defaults are offered: the server
    // gives the user the privilege of screen design. (Writes are checked by
    // the server whatever the buttons show.)
    bool mayWriteForAll() const;
    // The user's own features (mode 0: the shortcut's, mode 2: his row of the context).
    void setUserFeatures(const QString& text) const;
    // The features for all users; every user's own features of the same
    // place are emptied.
    void setAllUsersFeatures(const QString& text) const;
    // Removes the user's own features and reads the descriptor's again.
    void restoreUserFeatures() const;
    // Removes the all-users features and every user's own, and reads the
    // descriptor's again.
    void restoreAllUsersFeatures() const;
    // The saved filters a field path (system names, "IDGRCompany.Code")
    // leads to: the type of the last link. Empty without a link.
    std::vector<Saved> filtersForPath(const QString& path) const;

    // The terms a field of the kind stores (FILTERTYPE).
    static int filterType(Kind kind) { return int(kind); }

private:
    std::shared_ptr<ds::QELConnect> connection() const;
    int32_t userId() const;
    // The user's defaults row for the descriptor, added when missing.
    int32_t userDefaultsRow(bool keyedByForm) const;
    bool formLevel() const;
    QString contextCategory() const;
    void clearUsersComments(const QString& column, int32_t id) const;
    void reReadFeatures() const;

    DataGlobalsPtr m_session;
    FormInfoPtr m_info;
    int m_mode;
    QString m_context;
};

}  // namespace qel::design
