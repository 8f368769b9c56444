// HeaderKeys: a key before the header's view handles it, one step per kind
// of key: the program's hot keys, Delete in a value-list cell, Tab and Enter
// (forwards, Shift back, past the last cell the host's TabNext), F4 as quick
// find, F4 and Alt+Down as the cell's button, Shift+F4 on file, folder,
// address and link cells, Ctrl+Shift+F2 (the linked record's document form),
// Ctrl+D (the next free code), Esc in an open editor. Any other key goes to
// the host's KeyDown.
#pragma once

#include <QtCore/QString>

#include <memory>

namespace qel {

class QELHeader;

namespace header {

class HeaderKeys {
public:
    // What the keys start of the header beyond its face: the moves, quick
    // find, the drop-down and the link forms (headersides.cpp answers).
    class Header {
    public:
        virtual ~Header() = default;
        // Selects the next (back: previous) enterable cell; false when none.
        virtual bool moveOn(int row, int col, bool back) = 0;
        // The document's records are a register's (F4 in a data cell finds in it).
        virtual bool registerRecords() const = 0;
        // Quick find: in the register's records, else in the current look-up cell's list.
        virtual void quickFind(bool inRegister) = 0;
        virtual void hideDropDown() = 0;
        // Opens a link cell's form (asDocument: the linked record's document form) on the typed text.
        virtual void openLinkByKey(int row, int col, bool asDocument, const QString& seek) = 0;
    };

    HeaderKeys(QELHeader& header, std::unique_ptr<Header> side);
    ~HeaderKeys();

    // True when the key was consumed.
    bool handle(int keyCode, int shiftState);

private:
    // Each step answers whether it took the key.
    bool hotKey(int keyCode, int shiftState);
    bool deleteKey(int row, int col, int keyCode, int shiftState);
    bool tabKey(int row, int col, int keyCode, int shiftState);
    bool quickFindKey(int row, int col, int keyCode, int shiftState);
    bool buttonKey(int row, int col, int keyCode, int shiftState);
    bool openFileKey(int row, int col, int keyCode, int shiftState);
    bool linkFormKey(int row, int col, int keyCode, int shiftState);
    // Delete in a value-list cell: the value is cleared when all of it is selected.
    bool deleteListValue(int row, int col);

    QELHeader& m_h;
    std::unique_ptr<Header> m_side;
};

}  // namespace header
}  // namespace qel
