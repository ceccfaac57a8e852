#pragma once

// The metadata packet built from a shown form (folder pages and the document editor alike).

#include <string>

namespace kiv::gui {

class HtmlView;

// The packet built from the values of viewer's first form. A form without a "wyn:xsd" entry
// (hand-written forms may lack it) builds nothing: fallback, the packet the record has, is
// returned then. Throws kiv::Error when the form values cannot be read.
std::string packetFromForm(HtmlView& viewer, const std::string& fallback);

} // namespace kiv::gui
