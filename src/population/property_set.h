#pragma once

// The summary-information property set of compound documents: the byte format of the
// "\005SummaryInformation" stream (a property set stream with the section whose format
// identifier is {F29F85E0-4FF9-1068-AB91-08002B27B3D9}).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::population {

// Variant types met in summary information.
enum : uint16_t {
    kVtI2 = 2,
    kVtI4 = 3,
    kVtLpstr = 30,
    kVtLpwstr = 31,
    kVtFiletime = 64,
    kVtCf = 71,
};

// One property of the summary-information section, in the order of the section.
struct RawProperty
{
    uint32_t id = 0;
    uint16_t type = 0;
    std::optional<std::string> text; // UTF-8, for single-byte (code page) and wide strings
    std::optional<int64_t> number;   // for 2- and 4-byte integers
};

// Reads the summary-information section of a property set stream. Returns nullopt when the
// stream holds no such section or is damaged. Single-byte strings are decoded with the
// section's code page; the code page property itself (id 1) is not returned.
std::optional<std::vector<RawProperty>> parseSummaryStream(std::string_view stream);

// The stream with the summary-information section's properties 2 to 6 (Title, Subject, Author,
// Keywords, Comments) set to the given texts as wide strings. Every other property, and every
// other section, is kept as it was. An empty or unreadable stream gives a new property set
// holding the code page (Unicode) and the five texts.
struct FiveTexts
{
    std::string title;
    std::string subject;
    std::string author;
    std::string keywords;
    std::string comments;
};
std::string updateSummaryStream(std::string_view stream, const FiveTexts& texts);

} // namespace kiv::population
