// The program's text table and language as a test finds them once the
// built-in texts are loaded, put back when the test ends, so a test that
// switches the language or replaces the table leaves the next test of the
// same process as it was. Taken before the texts are loaded, the table put
// back would be empty and every later test would read blank texts.
#pragma once

#include "shared/uistrings.h"

namespace qel::testsupport {

class KeptTexts {
public:
    KeptTexts()
    {
        UIStrings::InitUIStrings();
        m_table = UIStrings::table();
        m_language = UIStrings::UILanguage();
    }
    ~KeptTexts()
    {
        UIStrings::setTable(m_table);
        UIStrings::setUILanguage(m_language);
    }
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;

private:
    TextTable m_table;
    int m_language = 0;
};

}  // namespace qel::testsupport
