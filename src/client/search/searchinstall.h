// The search subsystem put in place at start: the quick find of the grid and
// the header, the advanced search, the order dialog of the document hooks.
#pragma once

namespace qel::search {

void installSearch();

}  // namespace qel::search
