/*
 * Sends a reviewed document back for another look when its plan is a file change; the plan is
 * tested first, so a plan that is no change costs no lookup in the store.
 */
#include "population/review_rescan.h"

#include "util/strings.h"

namespace kiv::population {

bool fileChanged(RecordPlan plan)
{
    return plan == RecordPlan::Refresh || plan == RecordPlan::UpdateSize;
}

bool markChangedForRescan(catalogue::Store& store, const catalogue::DocumentKey& key, RecordPlan plan)
{
    if (!fileChanged(plan)) {
        return false;
    }
    std::optional<catalogue::DocumentRecord> rec = store.findDocument(key);
    if (!rec || !str::sameTextStr(rec->status, kStatusChecked)) {
        return false;
    }
    rec->status = kStatusRescan;
    store.updateDocument(*rec);
    return true;
}

} // namespace kiv::population
