/*
 * Checks DefinitionEditor, which holds a definition tree together with a focused path and a
 * modified flag. Most commands act on the focused field, and moves and additions shift the focus
 * to where the field ends up; setLabel and setKind take a path instead. Only a real change sets
 * the flag, and save returns a package only once something has changed. The tests start either
 * from the stored colour definition or from empty text, and read the tree, focus and flag back
 * after each step.
 */
#include "metadata/definition_editor.h"
#include "metadata/metadata_test_support.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;
using kiv::metadata::test::readFixture;

namespace {

// Address (Header: Street), Colour (Picklist: Red, Blue).
DefinitionEditor colourEditor()
{
    return DefinitionEditor(readFixture("colour_definition.xml"));
}

// Gives each command a fixed place in the string, with "-" where it is off. Small "d" is demote,
// because capital "D" is already taken by move down.
std::string flags(const EditorCommands& c)
{
    std::string s;
    s += c.addChild ? 'C' : '-';
    s += c.remove ? 'X' : '-';
    s += c.moveUp ? 'U' : '-';
    s += c.moveDown ? 'D' : '-';
    s += c.promote ? 'P' : '-';
    s += c.demote ? 'd' : '-';
    return s;
}

} // namespace

TEST(DefinitionEditor, CommandsFollowTheFocusedField)
{
    DefinitionEditor editor = colourEditor();
    // The new field goes to the end of the top level and takes the focus, giving Address, Colour,
    // Town.
    editor.addSibling("Town");
    ASSERT_EQ(editor.focused(), (ItemPath{2}));
    struct Case
    {
        ItemPath path;
        const char* flags;
    } cases[] = {
        {{}, "------"},     // nothing focused
        {{0}, "CX-D--"},    // header, first at the top
        {{0, 0}, "-X--P-"}, // only child
        {{1}, "-XUD-d"},    // picklist in the middle
        {{2}, "-XU--d"},    // last at the top
        {{9}, "------"},    // a path that leads nowhere focuses nothing
    };
    // Child fields are offered for the header Address, but not for the picklist or the EditBox
    // fields. The field at {0} has no sibling before it, so neither move up nor demote is on;
    // Street at {0, 0} is an only child and can just be removed or promoted.
    for (const Case& c : cases) {
        editor.setFocused(c.path);
        EXPECT_EQ(flags(editor.commands()), c.flags) << c.path.size();
    }
}

TEST(DefinitionEditor, EveryChangeSetsModifiedAndMovesKeepTheFocus)
{
    DefinitionEditor editor = colourEditor();
    EXPECT_FALSE(editor.isModified());
    editor.setFocused({0, 0});
    EXPECT_FALSE(editor.isModified()) << "a selection is no change";

    // Street is the first and only child of Address, so it has nothing to move above and no
    // previous sibling to go under.
    EXPECT_FALSE(editor.moveUp());
    EXPECT_FALSE(editor.demote());
    EXPECT_FALSE(editor.isModified()) << "a move that does not apply is no change";

    // Street leaves Address and lands right behind it, giving Address, Street, Colour.
    ASSERT_TRUE(editor.promote());
    EXPECT_TRUE(editor.isModified());
    EXPECT_EQ(editor.focused(), (ItemPath{1}));
    EXPECT_EQ(editor.tree()[1].label, "Street");
    EXPECT_TRUE(editor.tree()[0].children.empty());

    ASSERT_TRUE(editor.moveDown());
    EXPECT_EQ(editor.focused(), (ItemPath{2}));
    // Two moves up take Street from {2} past Colour and then past Address to {0}.
    ASSERT_TRUE(editor.moveUp());
    ASSERT_TRUE(editor.moveUp());
    EXPECT_EQ(editor.focused(), (ItemPath{0}));
    EXPECT_EQ(editor.tree()[0].label, "Street");
    ASSERT_TRUE(editor.moveDown());
    // The move down put Street back behind Address at {1}, so demoting makes it the child of
    // Address again.
    ASSERT_TRUE(editor.demote());
    EXPECT_EQ(editor.focused(), (ItemPath{0, 0}));
    EXPECT_EQ(editor.tree()[0].label, "Address");

    editor.setFocused({0});
    editor.addChild("City");
    // City comes after Street, and the focus goes to the new child rather than staying on the
    // parent.
    EXPECT_EQ(editor.focused(), (ItemPath{0, 1}));
    EXPECT_EQ(editor.tree()[0].children[1].kind, "EditBox");
    ASSERT_TRUE(editor.removeFocused());
    // Removing clears the focus instead of passing it to a neighbour, so a second removal has
    // nothing to act on.
    EXPECT_TRUE(editor.focused().empty());
    EXPECT_FALSE(editor.removeFocused());
}

TEST(DefinitionEditor, AddChildWithoutFocusFails)
{
    // Empty text gives an editor with an empty tree and no focus.
    DefinitionEditor editor("");
    try {
        editor.addChild("X");
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_STREQ(e.what(), "No item selected");
    }
    EXPECT_FALSE(editor.isModified());
}

TEST(DefinitionEditor, UnchangedDefinitionSavesNothing)
{
    DefinitionEditor editor = colourEditor();
    editor.setFocused({1});
    // Loading puts the stored list on one line while valueListText writes it with breaks, so the
    // values have to be compared and not the text; otherwise this would count as a change.
    EXPECT_FALSE(editor.setValues({"Red", "Blue"})) << "the same values are no change";
    EXPECT_FALSE(editor.setLabel({1}, "Colour"));
    EXPECT_FALSE(editor.setKind({1}, "Picklist"));
    // An empty result tells the caller that there is nothing to store.
    EXPECT_FALSE(editor.save("Car"));

    ASSERT_TRUE(editor.setLabel({1}, "Paint"));
    auto package = editor.save("Car");
    ASSERT_TRUE(package);
    // The new label changes the element name too, and with it the control's path in the form.
    EXPECT_NE(package->definition.find("<Paint type=\"Picklist\" label=\"Paint\">"), std::string::npos);
    EXPECT_NE(package->htmlForm.find("wyn:metadata/Paint"), std::string::npos);
    EXPECT_NE(package->xslDoc.find("Car"), std::string::npos);
}

TEST(DefinitionEditor, FieldWithChildrenIsSavedAsHeader)
{
    DefinitionEditor editor("");
    editor.addSibling("Person");
    editor.addSibling("Name");
    // Each addSibling moves the focus, so it is "Name" that goes under "Person".
    ASSERT_TRUE(editor.demote());
    auto package = editor.save("T");
    ASSERT_TRUE(package);
    // Only the written text says Header; the kind in the tree stays as it was.
    EXPECT_EQ(editor.tree()[0].kind, "EditBox");
    EXPECT_EQ(package->definition, "<xmpdata><Person type=\"Header\" label=\"Person\">\r\n"
                                   "<Name type=\"EditBox\" label=\"Name\">\r\n</Name>\r\n"
                                   "</Person>\r\n</xmpdata>");
}

TEST(DefinitionEditor, PicklistValuesAndKindChanges)
{
    DefinitionEditor editor = colourEditor();
    editor.setFocused({0, 0});
    EXPECT_FALSE(editor.showsValues());
    EXPECT_FALSE(editor.setValues({"X"})) << "values go only into a picklist";
    EXPECT_TRUE(editor.tree()[0].children[0].data.empty());

    editor.setFocused({1});
    ASSERT_TRUE(editor.showsValues());
    EXPECT_EQ(editor.values(), (std::vector<std::string>{"Red", "Blue"}));
    ASSERT_TRUE(editor.setValues({"Red", "Blue", "New item"}));
    EXPECT_EQ(editor.tree()[1].data, valueListText({"Red", "Blue", "New item"}));

    // Another kind hides the values but keeps them, and they are written as the field's content.
    ASSERT_TRUE(editor.setKind({1}, "EditBox"));
    EXPECT_FALSE(editor.showsValues());
    // values() answers for picklists only, although the list is still in the field's data.
    EXPECT_TRUE(editor.values().empty());
    auto package = editor.save("T");
    ASSERT_TRUE(package);
    EXPECT_NE(package->definition.find("<Colour type=\"EditBox\" label=\"Colour\">\r\n<Enumeration>\r\n"
                                       "<Item value=\"Red\"/>\r\n<Item value=\"Blue\"/>\r\n"
                                       "<Item value=\"New item\"/>\r\n</Enumeration>\r\n</Colour>"),
              std::string::npos)
        << package->definition;

    // Back to a picklist (any case): the kept values show again.
    ASSERT_TRUE(editor.setKind({1}, "PICKLIST"));
    EXPECT_EQ(editor.values().size(), 3u);
}

TEST(DefinitionEditor, PreviewFollowsTheTree)
{
    DefinitionEditor editor = colourEditor();
    // The preview is built from the current tree, so an added field shows up without a save.
    EXPECT_EQ(editor.previewForm("Car").find("wyn:metadata/Town"), std::string::npos);
    editor.addSibling("Town");
    EXPECT_NE(editor.previewForm("Car").find("wyn:metadata/Town"), std::string::npos);
}
