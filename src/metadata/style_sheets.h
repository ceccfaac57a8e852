#pragma once

// Display style sheets of extended metadata: the small element builders of generated style
// sheets, the XSLT 1.0 style sheet a definition yields (a heading with the type name and a table
// with one row per field), and applying a style sheet to a packet to get HTML.

#include "metadata/definition.h"
#include "metadata/xml_document.h"

#include <string>
#include <string_view>

namespace kiv::metadata {

// The builders each create an element in doc, not yet attached to any parent; an argument that is
// empty adds nothing. The document must have a root element declaring the prefix "xsl" for the
// XSLT namespace before createXslText or createValueOf is called.

// An element of that name in no namespace.
XmlNode createElement(XmlDocument& doc, std::string_view name);
// "table" with, in this order, "cellspacing", "cellpadding", "border", "bgcolor" (not for "White"
// or "None") and "width".
XmlNode createTable(XmlDocument& doc, std::string_view cellspacing, std::string_view bgcolor = {},
                    std::string_view width = {}, std::string_view border = {}, std::string_view cellpadding = {});
// "tr" with "valign".
XmlNode createRow(XmlDocument& doc, std::string_view valign);
// "td" with "colspan" when span is greater than 1, and "bgcolor" unless empty, "None" or "White".
XmlNode createCell(XmlDocument& doc, int span, std::string_view bgcolor = {});
// "xsl:text" holding text.
XmlNode createXslText(XmlDocument& doc, std::string_view text);
// "xsl:value-of" whose select is valueOfSelect(select, dateFormat, caseMode).
XmlNode createValueOf(XmlDocument& doc, std::string_view select, std::string_view dateFormat, int caseMode);
// The select expression: with a date format "ms:format-date(select,'format')"; then case mode 0
// upper-cases and 1 lower-cases through translate(); mode 2 leaves it.
std::string valueOfSelect(std::string_view select, std::string_view dateFormat, int caseMode);

// The style sheet of a definition (the serialised document, XML declaration included): title and
// heading with the type name, and a table row per field in tree order; "Date" fields formatted
// "dd-MMM-yyyy", "Memo" fields under their label.
std::string generateStyleSheet(const DefinitionTree& tree, std::string_view typeName);

// The HTML that styleSheet makes of packet; empty when either does not parse (the error is
// reported through the XML error reporter). Throws kiv::Error when the transformation fails.
std::string applyStyleSheet(std::string_view packet, std::string_view styleSheet);

} // namespace kiv::metadata
