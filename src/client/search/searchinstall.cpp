#include "client/search/searchinstall.h"

namespace qel::search {

void installSearch()
{
}

}  // namespace qel::search
