#pragma once

// The extended-metadata part of a search: the values of a shown metadata form joined into one
// word criterion, and the folder search's filter that checks each form field against the
// record's packet by its field path.

#include "metadata/packets.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::search {

// The values of the form's "name=value" lines (the text after the first "=" of every line that
// holds one) joined by "," (a comma only between a non-empty joined text and the next value).
std::string joinFormValues(const metadata::FormData& lines);

// The filter a shown folder-type form puts on every result row. Each form line with a non-empty
// value is a test: its name (trimmed) is an XPath expression whose first node is selected in
// the row's packet, and every word of its value (split at the standard delimiters) must occur in
// that node's text, letter case ignored. A row passes when its packet is not empty and passes
// every test.
class XmpFilter
{
  public:
    // Reads the tests of the form lines. Throws kiv::Error naming the field when a name is not a
    // valid XPath expression.
    explicit XmpFilter(const metadata::FormData& lines);

    struct Outcome
    {
        bool listed = false;
        // Why the row could not be checked: the parse error of its packet, or the error of an
        // expression that the packet cannot answer (e.g. an undeclared prefix). Empty otherwise.
        std::string problem;
    };

    // Checks one row's "XMP data". Empty (after trimming blanks and control characters): not
    // listed. A packet that does not parse: not listed, with the parse error as problem.
    Outcome check(std::string_view xmpData) const;

  private:
    struct Test
    {
        std::string path;
        std::vector<std::string> words;
    };
    std::vector<Test> m_tests;
};

} // namespace kiv::search
