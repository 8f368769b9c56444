// What the report tests of this program build and read: report elements,
// the text of a PDF file (support/pdf_text.h), and a designer that does
// what the test tells it to the working file.
#pragma once

#include "client/output/reportdesigner.h"
#include "components/report/definition.h"
#include "support/pdf_text.h"

#include <QtCore/QStringList>

#include <functional>

namespace outputtest {

using qeltest::pdfText;

// An element of a band, 5 mm high.
qel::report::ReportElement element(qel::report::ElementKind kind, const QString& text, double x, double width);

// The lines of a text without blanks around them, empty ones left out.
QStringList linesOf(const QString& text);

// What the fake designer does to the working file.
struct FakeDesigner : qel::output::ReportDesigner {
    std::function<int(const QString&)> action;
    QStringList* seen = nullptr;
    int edit(const QString& file) override
    {
        if (seen)
            *seen << file;
        return action ? action(file) : 0;
    }
};

}  // namespace outputtest
