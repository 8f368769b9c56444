// The error numbers of the report engine. Every failure is a qel::Error with
// one of them and a description that names what was wrong (the element, the
// place in a formula, the field of a selection).
#pragma once

#include "platform/error.h"

#include <cstdint>

namespace qel::report::err {
constexpr int32_t BadDefinition = int32_t(0x80043A00);   // not a report definition, or a value out of place
constexpr int32_t NewerVersion = int32_t(0x80043A01);    // made by a newer program
constexpr int32_t BadFormula = int32_t(0x80043A02);      // a formula that does not parse or evaluate
constexpr int32_t BadSelection = int32_t(0x80043A03);    // a selection that names something it may not
constexpr int32_t NoSuchField = int32_t(0x80043A04);     // a path that names no field of the type
constexpr int32_t OutputFailed = int32_t(0x80043A05);    // a PDF or printer that cannot be written
constexpr int32_t TooLarge = int32_t(0x80043A06);        // more pages or a longer text than a report may have

// Throws an Error of the number with the description, source "QELReport".
[[noreturn]] void fail(int32_t number, const QString& description);
}  // namespace qel::report::err
