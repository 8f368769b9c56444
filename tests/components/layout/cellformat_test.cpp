// What a cell's Format asks of an editor: edit masks in braces.
#include "components/layout/cellformat.h"

#include "support/qstring_print.h"

#include <gtest/gtest.h>

namespace {

using namespace qel::layout;

TEST(CellFormat, EditMasksBecomeTheEditorsInputMask)
{
    const std::pair<const char*, const char*> cases[] = {
        {"{###-##}", "999-99"},            // digits with a literal
        {"{9.99}", "0.00"},                // optional digits
        {"{>?? ####}", ">AA 9999"},         // upper-case letters
        {"{AAa&C}", "NNnXx"},               // letters or digits, any character
        {"{\\#0:X}", "\\#\\0:\\X"},         // layout-literal and editor-special characters stand for themselves
        {"{}", ""},                        // an empty mask is none
        {"###", ""},                       // no braces: no mask
    };
    for (const auto& [format, mask] : cases)
        EXPECT_EQ(editorInputMask(QString::fromLatin1(format)), QString::fromLatin1(mask)) << format;
}

TEST(CellFormat, OnlyATextInBracesIsAMask)
{
    const std::pair<const char*, bool> cases[] = {
        {"{00-00}", true}, {"{}", true}, {"{", false}, {"}", false}, {"0.00", false}, {"x{0}", false}, {"", false},
    };
    for (const auto& [format, mask] : cases)
        EXPECT_EQ(isMaskFormat(QString::fromLatin1(format)), mask) << format;
    EXPECT_EQ(maskOf(QStringLiteral("{00-00}")), QStringLiteral("00-00"));
    EXPECT_EQ(maskOf(QStringLiteral("00-00")), QString());
}

}  // namespace
