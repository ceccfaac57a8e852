#pragma once

// The editing state of the definition editor: the tree being built, the focused field and the
// modified flag. Every change goes through here so that the rules of the editor (which commands
// apply to the focused field, when the values panel shows, what a kind change keeps, when a save
// stores anything) hold the same whatever the front end.

#include "metadata/definition.h"
#include "metadata/definition_package.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::metadata {

// Which tree commands apply to a focused field.
struct EditorCommands
{
    bool addChild = false; // the field is a header
    bool remove = false;   // a field is focused
    bool moveUp = false;   // it has a previous sibling
    bool moveDown = false; // it has a next sibling
    bool promote = false;  // it is below the top level
    bool demote = false;   // it has a previous sibling
};

class DefinitionEditor
{
  public:
    // Starts on the stored definition text (loaded as loadDefinition does: a text that does not
    // parse is reported and gives an empty tree), not modified, nothing focused.
    explicit DefinitionEditor(std::string_view definition);

    const DefinitionTree& tree() const { return m_tree; }
    // True once any change was made; never cleared.
    bool isModified() const { return m_modified; }

    // The focused field; an empty path when none. A path that leads nowhere focuses nothing.
    const ItemPath& focused() const { return m_focused; }
    void setFocused(const ItemPath& path);
    // The commands that apply to the focused field.
    EditorCommands commands() const;

    // Add element: a new "EditBox" field after the focused field's siblings (see addSiblingItem);
    // it becomes the focused field.
    void addSibling(std::string_view label);
    // Add child: a new "EditBox" field as the last child of the focused field, which becomes the
    // focused field. Throws kiv::Error("No item selected") when nothing is focused.
    void addChild(std::string_view label);
    // Deletes the focused field with its children; nothing is focused afterwards. False when nothing
    // is focused.
    bool removeFocused();
    // The tree moves on the focused field; the field stays focused at its new place. False (and no
    // change) when the move does not apply.
    bool moveUp();
    bool moveDown();
    bool promote();
    bool demote();

    // Changes the label of the field at path; false when the path leads nowhere or nothing changes.
    bool setLabel(const ItemPath& path, std::string_view label);
    // Changes the kind of the field at path. Its data is kept, so a picklist turned into another
    // kind keeps its value list. False when the path leads nowhere or nothing changes.
    bool setKind(const ItemPath& path, std::string_view kind);

    // True when the focused field is a picklist (ignoring case): the values panel shows.
    bool showsValues() const;
    // The values of the focused field's value list (empty when it is not a picklist).
    std::vector<std::string> values() const;
    // Writes values into the focused field's data as the editor's value list text, only when that
    // field is a picklist. False when nothing is written or the data does not change.
    bool setValues(const std::vector<std::string>& values);

    // The HTML entry form of the current tree, for the preview.
    std::string previewForm(std::string_view typeName) const;
    // Save: the definition, form and style sheet of the current tree, or nothing when the
    // definition was not modified (the caller then stores nothing).
    std::optional<DefinitionPackage> save(std::string_view typeName) const;

  private:
    bool applyMove(std::optional<ItemPath> moved);
    // Sets one text column of the field at path; false when it leads nowhere or nothing changes.
    bool setColumn(const ItemPath& path, std::string DefinitionItem::*column, std::string_view text);

    DefinitionTree m_tree;
    ItemPath m_focused;
    bool m_modified = false;
};

} // namespace kiv::metadata
