// The numbers the document header works with, each named once: its
// deferred messages, the kinds of cells it treats apart, the record cache's
// numbered switches it sets, pseudo-fields and text ids.
#pragma once

#include "client/document/cellvalue.h"
#include "shared/screenplace.h"
#include "shared/buttontexts.h"

namespace qel::header {

// Deferred messages the header posts to itself (0..255); PostMsg adds
// HostBase and the number comes back to the sheet as PostEvent.
namespace msg {
constexpr int Refresh = 5;         // repaint after a grid error or a discard
constexpr int OpenLinkForm = 10;   // typed text matched no look-up row: open the link form
constexpr int LinkFormKey = 16;    // Enter sent typed text to the link form: move on
constexpr int SelectFirst = 17;    // select the first enterable cell
constexpr int CurrencyCheck = 18;  // check the exchange rates again
constexpr int HostBase = 256;
}  // namespace msg

// Cell kinds the header adds to the shared ones (celltype::).
namespace kind {
constexpr int OwnList = 16;   // a record of the head table: choosing it moves the document
}

// A cell's look-up key: row * LookupKeyRow + column.
constexpr int LookupKeyRow = 100;

// Pseudo-field holding a cell's validity: prefix, row, "@", column.
constexpr const char* ValidPrefix = "@valid@";

// Texts of the client's text table.
namespace textid {
using buttontext::Yes;
using buttontext::No;
constexpr int RequiredFields = 600;
constexpr int LinkFormNotDetermined = 618;
constexpr int CreditToDocument = 724;
constexpr int MenuCut = 828;
constexpr int MenuCopy = 829;
constexpr int MenuPaste = 830;
constexpr int MenuDelete = 831;
constexpr int MenuFind = 834;
constexpr int MenuFilter = 835;
constexpr int MenuHideShow = 840;
constexpr int MenuDescribe = 841;
constexpr int DescriptionFor = 842;
constexpr int LongText = 843;
constexpr int NewCreditByOld = 550;
constexpr int CannotOpenFolder = 590;
constexpr int Calendar = 104;
constexpr int Find = 424;
constexpr int Today = 105;
}  // namespace textid

// The language field names and paths are stored in (the database's own identifiers).
constexpr int IdentifierLanguage = 2;

// A memo longer than this is shown as the long-text placeholder.
constexpr int MaxShownMemo = 999;

// Twips of one pixel at the layouts' 96 dpi.
using ::qel::TwipsPerPixel;

}  // namespace qel::header
