#pragma once

// What the folder and document searches share: a built search (the query the catalogue runs,
// with every value bound, and the statement as a person reads it) and the run options.

#include "catalogue/search_query.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::search {

// The text that the searches show when no criterion was filled in.
inline constexpr const char* kNoSearchCondition = "No search condition specified";
// The text that the searches show when nothing was found.
inline constexpr const char* kNoResults = "No results returned";

// How a search runs.
struct SearchOptions
{
    // At most this many rows (after filtering); 0: all of them.
    int64_t limit = 0;
    // Rows in key order (DriveMap, Parent folders, Folder[, File name]); otherwise in the order
    // the word index finds them, which lets a limit end the search early.
    bool orderByKey = true;
};

// A value as the rendered statement writes it between double quotes: double quotes doubled.
std::string quotedValue(std::string_view value);
// TEXTSEARCH("words" in column) as the rendered statement writes it; column as given (with its
// quotes when it needs them).
std::string textSearchText(std::string_view words, std::string_view column);

} // namespace kiv::search
