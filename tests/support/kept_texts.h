// The program's text tables and languages (the client's and the
// administration program's) as they are when taken, put back when a test
// ends, so a test that loads the texts, switches the language or replaces a
// table leaves the next test of the same process as it was. A table taken
// before the texts were loaded is put back empty, as not loaded yet: the
// next test that loads them gets the built-in texts.
//
// Every test program that links the shared library keeps them so between
// any two tests (kept_texts.cpp, a listener of the test run): a program run
// whole, in any order, gives each test the texts and languages at start.
#pragma once

#include "shared/uistrings.h"

namespace qel::testsupport {

class KeptTexts {
public:
    KeptTexts()
    {
        m_table = UIStrings::table();
        m_language = UIStrings::UILanguage();
        m_adminTable = AdminUIStrings::table();
        m_adminLanguage = AdminUIStrings::UILanguage();
    }
    ~KeptTexts() { putBack(); }
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;

    void putBack() const
    {
        UIStrings::setTable(m_table);
        UIStrings::setUILanguage(m_language);
        AdminUIStrings::setTable(m_adminTable);
        AdminUIStrings::setUILanguage(m_adminLanguage);
    }

private:
    TextTable m_table;
    int m_language = 0;
    TextTable m_adminTable;
    int m_adminLanguage = 0;
};

}  // namespace qel::testsupport
