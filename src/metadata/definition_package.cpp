/*
 * Writes one tree as definition text, entry form and style sheet, so all three describe the same
 * fields; starting from text only adds a load before that same step.
 */
#include "metadata/definition_package.h"

#include "metadata/forms.h"
#include "metadata/style_sheets.h"

namespace kiv::metadata {

DefinitionPackage saveDefinition(const DefinitionTree& tree, std::string_view typeName)
{
    DefinitionPackage p;
    p.definition = writeDefinition(tree);
    p.htmlForm = generateMetadataForm(tree, typeName);
    p.xslDoc = generateStyleSheet(tree, typeName);
    return p;
}

DefinitionPackage packageDefinition(std::string_view definitionText, std::string_view typeName)
{
    return saveDefinition(loadDefinition(definitionText), typeName);
}

} // namespace kiv::metadata
