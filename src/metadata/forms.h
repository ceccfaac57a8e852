#pragma once

// HTML entry forms of extended metadata: generating a form from a definition, and filling a form
// with the values of a stored packet by editing its HTML text. Forms name every control after
// its field path (wyn:metadata/Address/Street), the name under which its value comes back.
// Positions are 1-based byte positions; 0 means "not found".

#include "metadata/definition.h"
#include "metadata/xml_document.h"

#include <string>
#include <string_view>

namespace kiv::metadata {

// The form of a definition: the form start, the hidden inputs "wyn:xsd" and "rootElement"
// ("wyn:metadata"), a table (with the type name as caption when not empty), one row per field in
// tree order, "</Table></Form>". Labels, option values and the type name are escaped for HTML.
std::string generateMetadataForm(const DefinitionTree& tree, std::string_view typeName);

// One row of a generated form for a field of kind (ignoring case) Header, EditBox, Date, Memo,
// CheckBox or Picklist; empty for any other kind. label is written as it is (escape it for HTML
// first); valueList is the picklist's value-list text.
std::string generateFormRow(std::string_view label, std::string_view path, int level, int columns,
                            std::string_view valueList, std::string_view kind);

// Fills form with the values of packet: every text and CDATA value goes to the control named
// after its element's path (or a repeat id of it), every attribute to path@name. Returns form
// unchanged when the packet is empty or does not parse (the parse error is reported through the
// XML error reporter).
std::string fillMetadataForm(std::string_view packet, std::string_view form);

// Fills the controls of node and its subtree into form (the recursive step of fillMetadataForm).
void fillNode(std::string& form, const XmlDocument& doc, const XmlNode& node, int row, int column);

// The names of node and its ancestors below the document, joined by "/"; a text node's path is
// its element's path.
std::string nodePath(const XmlNode& node);

// The row and column under which a repeated element is looked up among hand-written controls.
struct RepeatIndex
{
    int row = 0;
    int column = 0;
    bool operator==(const RepeatIndex&) const = default;
};
RepeatIndex repeatIndices(const XmlDocument& doc, const XmlNode& node);

// Sets value into the control for path: the control whose id is path, or for repeats path.Rr,
// path.Cc, path.CcRr (see the rules of form filling). Changes nothing when no control is found.
void setFieldValue(std::string& form, std::string_view path, std::string_view value, int row, int column);

// The position of the quoted id ("id") of a control in form, skipping script lines that address
// it through getElementByID; 0 when not found.
size_t findControlById(std::string_view id, std::string_view form);

// Sets value into the control whose tag contains position: text, hidden and file inputs get a
// Value attribute; radio buttons and check boxes whose value matches are checked; the matching
// option of a selection list is selected; a text area gets the value as its content.
void setControlValue(std::string& form, size_t position, std::string_view value);

// Turns the paragraph markup that packets put into CDATA sections back into text: "<p>" (with the
// line break after it) becomes a blank line, "<br>" (with its line break) a line break.
std::string htmlParagraphsToText(std::string_view value);

} // namespace kiv::metadata
