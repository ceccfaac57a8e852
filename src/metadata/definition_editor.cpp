/*
 * Applies editing commands to a definition tree addressed by index paths. An add or move passes
 * the tree and the focused path to a tree function and adopts the path it returns, so the focus
 * follows the field. Changes set one modified flag, and save yields a package only once it is set.
 * Picklist values are parsed from the focused item's data on demand, with no second copy to keep
 * in step.
 */
#include "metadata/definition_editor.h"

#include "metadata/forms.h"
#include "util/error.h"
#include "util/strings.h"

namespace kiv::metadata {

namespace {

bool isPicklistKind(std::string_view kind)
{
    return str::sameTextStr(kind, "Picklist");
}

// The list of siblings the item at path belongs to, or nullptr when the path leads nowhere.
const std::vector<DefinitionItem>* siblingsOf(const DefinitionTree& tree, const ItemPath& path)
{
    if (path.empty() || !itemAt(tree, path)) {
        return nullptr;
    }
    if (path.size() == 1) {
        return &tree;
    }
    // The parent is the path without its last step: for {2, 0, 1} it is {2, 0}. The pointer refers
    // into the tree, so it must not be used after the tree changes.
    return &itemAt(tree, ItemPath(path.begin(), path.end() - 1))->children;
}

} // namespace

DefinitionEditor::DefinitionEditor(std::string_view definition) : m_tree(loadDefinition(definition))
{
}

void DefinitionEditor::setFocused(const ItemPath& path)
{
    m_focused = itemAt(m_tree, path) ? path : ItemPath{};
}

EditorCommands DefinitionEditor::commands() const
{
    EditorCommands c;
    const DefinitionItem* item = itemAt(m_tree, m_focused);
    if (!item) {
        return c;
    }
    const auto* siblings = siblingsOf(m_tree, m_focused);
    // The last step is the index among the siblings, so {2, 0} is a first child: it cannot move up
    // or be demoted, but it can be promoted.
    const size_t index = m_focused.back();
    c.addChild = isHeaderKind(item->kind);
    c.remove = true;
    c.moveUp = index > 0;
    c.moveDown = index + 1 < siblings->size();
    c.promote = m_focused.size() > 1;
    c.demote = index > 0;
    return c;
}

void DefinitionEditor::addSibling(std::string_view label)
{
    m_focused = addSiblingItem(m_tree, m_focused, label);
    m_modified = true;
}

void DefinitionEditor::addChild(std::string_view label)
{
    m_focused = addChildItem(m_tree, m_focused, label);
    m_modified = true;
}

bool DefinitionEditor::removeFocused()
{
    if (!deleteItem(m_tree, m_focused)) {
        return false;
    }
    // The old path could now name another field: once {1} is deleted, the former {2} sits at {1}.
    m_focused.clear();
    m_modified = true;
    return true;
}

bool DefinitionEditor::applyMove(std::optional<ItemPath> moved)
{
    if (!moved) {
        return false;
    }
    m_focused = *moved;
    m_modified = true;
    return true;
}

bool DefinitionEditor::moveUp()
{
    return applyMove(moveItemUp(m_tree, m_focused));
}

bool DefinitionEditor::moveDown()
{
    return applyMove(moveItemDown(m_tree, m_focused));
}

bool DefinitionEditor::promote()
{
    return applyMove(promoteItem(m_tree, m_focused));
}

bool DefinitionEditor::demote()
{
    return applyMove(demoteItem(m_tree, m_focused));
}

bool DefinitionEditor::setColumn(const ItemPath& path, std::string DefinitionItem::*column, std::string_view text)
{
    DefinitionItem* item = itemAt(m_tree, path);
    // Equal text is no change, so retyping the same label does not make save produce a package.
    if (!item || item->*column == text) {
        return false;
    }
    item->*column = std::string(text);
    m_modified = true;
    return true;
}

bool DefinitionEditor::setLabel(const ItemPath& path, std::string_view label)
{
    return setColumn(path, &DefinitionItem::label, label);
}

bool DefinitionEditor::setKind(const ItemPath& path, std::string_view kind)
{
    return setColumn(path, &DefinitionItem::kind, kind);
}

bool DefinitionEditor::showsValues() const
{
    const DefinitionItem* item = itemAt(m_tree, m_focused);
    return item && isPicklistKind(item->kind);
}

std::vector<std::string> DefinitionEditor::values() const
{
    if (!showsValues()) {
        return {};
    }
    return picklistValues(itemAt(m_tree, m_focused)->data);
}

bool DefinitionEditor::setValues(const std::vector<std::string>& values)
{
    // The parsed lists are compared, not the stored text, so data that already reads as these
    // values is not rewritten.
    if (!showsValues() || values == this->values()) {
        return false;
    }
    itemAt(m_tree, m_focused)->data = valueListText(values);
    m_modified = true;
    return true;
}

std::string DefinitionEditor::previewForm(std::string_view typeName) const
{
    return generateMetadataForm(m_tree, typeName);
}

std::optional<DefinitionPackage> DefinitionEditor::save(std::string_view typeName) const
{
    if (!m_modified) {
        return std::nullopt;
    }
    return saveDefinition(m_tree, typeName);
}

} // namespace kiv::metadata
