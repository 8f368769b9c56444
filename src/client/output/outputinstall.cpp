#include "client/output/outputinstall.h"

#include "client/output/listchooser.h"
#include "client/windows/commands/defaultdata_choosers.h"

namespace qel::output {

void installOutput()
{
    wincmd::defaultDataUi().choose = chooseEntry;
}

}  // namespace qel::output
