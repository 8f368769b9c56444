// HeaderKeys: a key before the header's view handles it, one step per kind
// of key: the program's hot keys, Delete in a value-list cell, Tab and Enter
// (forwards, Shift back, past the last cell the host's TabNext), F4 as quick
// find, F4 and Alt+Down as the cell's button, Shift+F4 on file, folder,
// address and link cells, Ctrl+Shift+F2 (the linked record's document form),
// Ctrl+D (the next free code), Esc in an open editor. Any other key goes to
// the host's KeyDown.
#pragma once

namespace qel {

class QELHeader;

namespace header {

struct HeaderContext;

class HeaderKeys {
public:
    explicit HeaderKeys(HeaderContext& context);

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

    HeaderContext& m_c;
    QELHeader& m_h;
};

}  // namespace header
}  // namespace qel
