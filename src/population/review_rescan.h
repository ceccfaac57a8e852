#pragma once

// Review follows change: a document that was reviewed ("Checked") is marked "Rescan" when a run
// finds its file changed, so that the status list shows it for a new review.

#include "catalogue/store.h"
#include "population/add_file.h"

namespace kiv::population {

// The Status a reviewed document has, and the one it gets when its file changed.
inline constexpr const char* kStatusChecked = "Checked";
inline constexpr const char* kStatusRescan = "Rescan";

// True when a record written with plan means the file changed since the record was current: its
// date moved on (Refresh) or its size differs (UpdateSize). A new record or a current one is no
// change.
bool fileChanged(RecordPlan plan);

// When plan is a file change (fileChanged) and the document's Status is "Checked" (letter case
// ignored), sets its Status to "Rescan"; Checked by and Date checked stay, saying who reviewed it
// and when. Returns true when the status was changed; false for any other status, any other plan
// or a key without a record. Writes inside the caller's transaction when one is active. Throws
// kiv::Error for catalogue errors.
bool markChangedForRescan(catalogue::Store& store, const catalogue::DocumentKey& key, RecordPlan plan);

} // namespace kiv::population
