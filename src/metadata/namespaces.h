#pragma once

// Namespace URIs of the extended metadata: the program's own namespace (prefix "wyn") used by
// packets, forms and style sheets, and the namespaces that style sheets declare.

#include <string_view>

namespace kiv::metadata {

// The program's own namespace, bound to the prefix "wyn" in packets and style sheets.
inline constexpr std::string_view kWynNamespaceUri = "http://ns.wynkiv.org/metadata/1.0/";
inline constexpr std::string_view kWynPrefix = "wyn";
// Root element of every packet built from a generated form.
inline constexpr std::string_view kPacketRootName = "wyn:metadata";

inline constexpr std::string_view kXsltNamespaceUri = "http://www.w3.org/1999/XSL/Transform";
inline constexpr std::string_view kXsdNamespaceUri = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kHfpNamespaceUri = "http://www.w3.org/2001/XMLSchema-hasFacetAndProperty";
// The extension namespace of ms:format-date.
inline constexpr std::string_view kMsXsltNamespaceUri = "urn:schemas-microsoft-com:xslt";

} // namespace kiv::metadata
