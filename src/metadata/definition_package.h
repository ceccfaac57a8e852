#pragma once

// What the definition editor's Save produces from a definition tree: the definition text, the
// HTML entry form and the display style sheet of a type, stored together in its FolderCfg or
// DocCfg record.

#include "metadata/definition.h"

#include <string>
#include <string_view>

namespace kiv::metadata {

struct DefinitionPackage
{
    std::string definition; // "XMP Definition"
    std::string htmlForm;   // "HTMLForm"
    std::string xslDoc;     // "XSL Doc"
};

// Writes the definition of tree and generates its form and style sheet for typeName, as the
// editor's Save does.
DefinitionPackage saveDefinition(const DefinitionTree& tree, std::string_view typeName);

// The package of a definition text: the text read into a tree (loadDefinition; a text that does
// not parse is reported through the XML error reporter and gives an empty tree) and saved for
// typeName as the editor's Save does.
DefinitionPackage packageDefinition(std::string_view definitionText, std::string_view typeName);

} // namespace kiv::metadata
