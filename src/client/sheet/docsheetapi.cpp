/*
 * Holds the one replaceable factory that windows get document sheets from; while it is empty, a
 * request gives null.
 */
#include "client/sheet/docsheetapi.h"

namespace qel {

DocSheetApi::DocSheetApi(QWidget* parent) : QWidget(parent) {}
DocSheetApi::~DocSheetApi() = default;

namespace {
DocSheetFactory& factory() {
    static DocSheetFactory f;
    return f;
}
}  // namespace

void setDocSheetFactory(DocSheetFactory f) { factory() = std::move(f); }

DocSheetApi* newDocSheet(QWidget* parent) { return factory() ? factory()(parent) : nullptr; }

}  // namespace qel
