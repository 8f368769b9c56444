/*
 * Holds the program's single merge function in a static made on first use, empty until one is
 * installed.
 */
#include "components/dataserver/core/record_merge.h"

#include <utility>

namespace qel::ds {

namespace {

RecordMerge& installed()
{
    static RecordMerge merge;
    return merge;
}

}  // namespace

void setRecordMerge(RecordMerge merge)
{
    installed() = std::move(merge);
}

const RecordMerge& recordMerge()
{
    return installed();
}

}  // namespace qel::ds
