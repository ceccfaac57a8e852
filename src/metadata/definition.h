#pragma once

// Extended-metadata definitions: the tree of labelled fields a folder type or document type
// carries, its stored XML text (root "xmpdata", one element per field with "type" and "label"),
// the rule that turns labels into element names, field paths, and the tree moves of the
// definition editor.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::metadata {

// The field kinds in the order the editor offers them.
inline constexpr std::array<std::string_view, 6> kFieldKinds = {"Header", "Date",     "EditBox",
                                                                "Memo",   "CheckBox", "Picklist"};

// One field of a definition: the editor's columns "Item" (label), "Type" (kind) and "Data" (the
// value-list XML text of a picklist, empty otherwise), and its child fields.
struct DefinitionItem
{
    std::string label;
    std::string kind;
    std::string data;
    std::vector<DefinitionItem> children;

    bool operator==(const DefinitionItem&) const = default;
};

// The top-level fields of a definition in order.
using DefinitionTree = std::vector<DefinitionItem>;

// Where an item is: the index among the top-level items, then the index among the children of
// each item on the way down. An empty path means "no item" (nothing focused).
using ItemPath = std::vector<size_t>;

// The element name of a label: parenthesised parts removed; "," "-" ";" "=" become blanks;
// "/" becomes " Or "; "*" "." "@" become blanks; every word capitalised (words are separated by
// blanks, commas and semicolons); blanks removed; "OrOr" becomes "Or".
// So that every label gives a well-formed definition and packet, the result is then made a valid
// XML name: characters an XML name cannot hold (and the colon, which would make a prefix) are
// dropped, a name that would start with a digit or another character that cannot start a name
// gets a leading "_", and an empty name becomes "_".
// "Date of birth (dd/mm)" gives "DateOfBirth", "E-mail address" "EMailAddress", "Name/Title"
// "NameOrTitle", "2nd name" "_2ndName".
std::string labelToElementName(std::string_view label);

// Reads a stored definition into a tree as the definition editor loads it: every child element
// of the root becomes an item with its "label" and "type" attributes; a header's child elements
// become its children; any other field keeps the serialisation of its first child (the value
// list) as its data. An empty text gives an empty tree; a text that does not parse is reported
// through the XML error reporter and gives an empty tree.
DefinitionTree loadDefinition(std::string_view text);

// Writes a tree as the definition editor's Save does: "<xmpdata>", then per field its start tag
// <Name type="kind" label="label">, CR LF, its content, its end tag and CR LF, then "</xmpdata>".
// A field with children is written with the kind "Header" and its children as content; any
// other field with its data as content. Attribute values are escaped (&, <, >, ").
std::string writeDefinition(const DefinitionTree& tree);

// The values of a value-list text: after every "Item value=" and a double quote (ignoring case),
// the text up to the next double quote, with XML character references decoded.
std::vector<std::string> picklistValues(std::string_view data);
// The value-list text the editor writes: "<Enumeration>" CR LF, per value
// <Item value="value"/> CR LF (value escaped), "</Enumeration>" CR LF.
std::string valueListText(const std::vector<std::string>& values);

// True when kind names a header (ignoring case).
bool isHeaderKind(std::string_view kind);

// Calls fn for every item in tree order (parents before their children) with its level (0 at the
// top) and its path.
void forEachItem(const DefinitionTree& tree,
                 const std::function<void(const DefinitionItem& item, int level, const ItemPath& path)>& fn);
// The largest level of any item; -1 for an empty tree.
int maxLevel(const DefinitionTree& tree);
// The item at path, or nullptr when the path does not lead to one.
const DefinitionItem* itemAt(const DefinitionTree& tree, const ItemPath& path);
DefinitionItem* itemAt(DefinitionTree& tree, const ItemPath& path);

// "wyn:metadata", then "/" and the element name of each item from the top down to the item at
// path. Empty when the path does not lead to an item.
std::string fieldPath(const DefinitionTree& tree, const ItemPath& path);

// The tree moves of the definition editor. Each acts on the item at path and returns its new path,
// or nothing (and leaves the tree unchanged) when the move does not apply.
// Move up: exchanges the item with its previous sibling.
std::optional<ItemPath> moveItemUp(DefinitionTree& tree, const ItemPath& path);
// Move down: exchanges the item with its next sibling.
std::optional<ItemPath> moveItemDown(DefinitionTree& tree, const ItemPath& path);
// Promote: the item leaves its parent and is inserted directly after it.
std::optional<ItemPath> promoteItem(DefinitionTree& tree, const ItemPath& path);
// Demote: the item becomes the last child of its previous sibling.
std::optional<ItemPath> demoteItem(DefinitionTree& tree, const ItemPath& path);

// Add element: a new "EditBox" field labelled label as the last child of the focused item's
// parent, or at the end of the top level when nothing is focused or the focused item is at the
// top level. Returns the new item's path.
ItemPath addSiblingItem(DefinitionTree& tree, const ItemPath& focused, std::string_view label);
// Add child: a new "EditBox" field as the last child of the focused item. Throws
// kiv::Error("No item selected") when nothing is focused.
ItemPath addChildItem(DefinitionTree& tree, const ItemPath& focused, std::string_view label);
// Deletes the item with its children; false when the path leads nowhere.
bool deleteItem(DefinitionTree& tree, const ItemPath& path);

} // namespace kiv::metadata
