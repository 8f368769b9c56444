// What the designer checks before it lets a definition go: each formula
// parsed by the engine's own parser as it is typed (the fault and its place),
// and at Save every formula of the report and the definition's read-back.
#pragma once

#include "components/report/catalog.h"
#include "components/report/definition.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

namespace qel::design {

namespace rep = qel::report;

struct FormulaCheck {
    bool ok = true;
    int position = 0;   // the character of the fault, from 1 (0: not known)
    QString message;    // the engine's words for the fault
};

// The engine's verdict on a formula text.
FormulaCheck checkFormula(const QString& text);

// The engine's verdict on a record selection of a report of the type: its
// words and fields as the selection parser reads them, the fields looked up
// in the catalogue, parameters known by the report's list.
FormulaCheck checkSelection(const QString& text, const rep::TypeCatalog& catalog, const QString& type,
                            const std::vector<rep::ReportParameter>& parameters);

// A formula of the report that does not parse: a group key (band -1,
// element the group's index) or an element's formula.
struct FormulaProblem {
    int band = -1;
    int element = -1;
    QString formula;
    FormulaCheck check;
};
std::vector<FormulaProblem> formulaProblems(const rep::ReportDefinition& definition);

// The stored form of the definition, or empty (with why) when it would not
// read back as the same definition.
QByteArray storedForm(const rep::ReportDefinition& definition, QString* why = nullptr);

}  // namespace qel::design
