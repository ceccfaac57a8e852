/*
 * Checks the definition tree of metadata fields from stored text to saved package: turning labels
 * into element names, loading and writing the XML, editing the tree by path, and packaging the
 * result. Trees are built in memory with field() or loaded from a fixture, changed or written, and
 * compared as text, labels or paths. An ItemPath holds one zero-based index per level, so {0, 1}
 * is the second child of the first top-level item. Tests that feed in text which may not parse
 * install a RecordingReporter first, to count the reports.
 */
#include "metadata/definition.h"
#include "metadata/definition_package.h"
#include "metadata/metadata_test_support.h"
#include "metadata/xml_util.h"
#include "util/error.h"

#include <gtest/gtest.h>

using namespace kiv::metadata;
using kiv::metadata::test::readFixture;
using kiv::metadata::test::RecordingReporter;

namespace {

// Leaves the data empty; a test that needs a value list sets it on the finished tree.
DefinitionItem field(std::string label, std::string kind = "EditBox", std::vector<DefinitionItem> children = {})
{
    return DefinitionItem{std::move(label), std::move(kind), "", std::move(children)};
}

// Looks at one level only, so children have to be checked with a call of their own.
std::vector<std::string> labels(const std::vector<DefinitionItem>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) {
        out.push_back(i.label);
    }
    return out;
}

} // namespace

TEST(LabelToElementName, Cases)
{
    // Spaces and marks such as "-", ".", "@" and "=" start a new capitalised word, while "'", "&"
    // and ":" just drop out, which is why "R&D" begins "Rd" and "dc:title" becomes "Dctitle". A
    // run of slashes becomes one "Or". Text from "(" to the last ")" is cut, so "a()b)" leaves
    // only "A", but an unclosed "(" removes just itself. A leading digit gets "_" in front, and a
    // label with nothing left becomes "_".
    struct Case
    {
        const char* label;
        const char* name;
    } cases[] = {
        {"Date of birth (dd/mm)", "DateOfBirth"},
        {"E-mail address", "EMailAddress"},
        {"Name/Title", "NameOrTitle"},
        {"a//b", "AOrB"},
        {"one.two@three*four", "OneTwoThreeFour"},
        {"x=y;z,w", "XYZW"},
        {"a()b)", "A"},
        {"a (b", "Ab"},
        {"Mr. Smith's (old) e-mail", "MrSmithsEMail"},
        // Labels that would not give an XML name still give a valid one.
        {"2nd name", "_2ndName"},
        {"R&D <x> \"q\"", "Rdxq"},
        {"(only)", "_"},
        {"", "_"},
        {"dc:title", "Dctitle"},
        {"Gr\xC3\x96\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelToElementName(c.label), c.name) << c.label;
        EXPECT_TRUE(isValidXmlName(labelToElementName(c.label))) << c.label;
    }
}

TEST(Definition, StoredExampleLoadsAndWritesBackWithTheValueListOnOneLine)
{
    const std::string text = readFixture("colour_definition.xml");
    DefinitionTree tree = loadDefinition(text);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].label, "Address");
    EXPECT_EQ(tree[0].kind, "Header");
    EXPECT_EQ(tree[0].data, "");
    ASSERT_EQ(tree[0].children.size(), 1u);
    EXPECT_EQ(tree[0].children[0].label, "Street");
    EXPECT_EQ(tree[1].kind, "Picklist");
    // The fixture has the list on several lines; loading drops the breaks between the tags, so the
    // loaded data differs from what valueListText gives for the same values.
    EXPECT_EQ(tree[1].data, "<Enumeration><Item value=\"Red\"/><Item value=\"Blue\"/></Enumeration>");
    // The writer puts the data out as it stands. With no line break at the end of the list,
    // "</Colour>" follows "</Enumeration>" on the same line.
    EXPECT_EQ(writeDefinition(tree), "<xmpdata><Address type=\"Header\" label=\"Address\">\r\n"
                                     "<Street type=\"EditBox\" label=\"Street\">\r\n</Street>\r\n"
                                     "</Address>\r\n"
                                     "<Colour type=\"Picklist\" label=\"Colour\">\r\n"
                                     "<Enumeration><Item value=\"Red\"/><Item value=\"Blue\"/></Enumeration>"
                                     "</Colour>\r\n"
                                     "</xmpdata>");
}

TEST(Definition, EditorValueListsAreWrittenLineByLine)
{
    DefinitionTree tree{field("Address", "Header", {field("Street")}), field("Colour", "Picklist")};
    // valueListText puts each tag on its own line, and that is the only difference from the tree
    // of the test above.
    tree[1].data = valueListText({"Red", "Blue"});
    // The stored example: the editor writes it exactly so.
    EXPECT_EQ(writeDefinition(tree), readFixture("colour_definition.xml"));
}

TEST(Definition, WriterRules)
{
    EXPECT_EQ(writeDefinition({}), "<xmpdata></xmpdata>");
    // A field with children is a header whatever its kind says; a former picklist keeps its list.
    DefinitionTree tree{field("Group", "EditBox", {field("Inner")}), field("Was list", "Memo")};
    // The Memo field gets list data although it is no picklist, and the writer still puts it out
    // as the content of the element.
    tree[1].data = valueListText({"x"});
    EXPECT_EQ(writeDefinition(tree), "<xmpdata><Group type=\"Header\" label=\"Group\">\r\n"
                                     "<Inner type=\"EditBox\" label=\"Inner\">\r\n</Inner>\r\n"
                                     "</Group>\r\n"
                                     "<WasList type=\"Memo\" label=\"Was list\">\r\n"
                                     "<Enumeration>\r\n<Item value=\"x\"/>\r\n</Enumeration>\r\n"
                                     "</WasList>\r\n"
                                     "</xmpdata>");
}

TEST(Definition, AwkwardLabelsAndValuesStayWellFormed)
{
    DefinitionTree tree{field("R&D <budget> \"2024\""), field("3rd (extra) value", "Picklist")};
    tree[1].data = valueListText({"A&B", "<none>", "say \"x\""});
    const std::string text = writeDefinition(tree);
    RecordingReporter r;
    // Parse errors go to r while scope lives, so r has to outlive it.
    ScopedXmlErrorReporter scope(&r);
    DefinitionTree back = loadDefinition(text);
    EXPECT_TRUE(r.errors.empty()) << text;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].label, "R&D <budget> \"2024\"");
    EXPECT_EQ(picklistValues(back[1].data), (std::vector<std::string>{"A&B", "<none>", "say \"x\""}));
    // Compares the second writing with the third: loading and writing again must not change the
    // text any further.
    EXPECT_EQ(writeDefinition(back), writeDefinition(loadDefinition(writeDefinition(back))));
}

TEST(Definition, UnparsableOrEmptyTextGivesAnEmptyTree)
{
    RecordingReporter r;
    ScopedXmlErrorReporter scope(&r);
    EXPECT_TRUE(loadDefinition("").empty());
    // Empty text counts as no definition rather than a broken one, so nothing is reported. The
    // unclosed <A> below is a real parse error and gives one report.
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(loadDefinition("<xmpdata><A type=\"EditBox\" label=\"A\"></xmpdata>").empty());
    EXPECT_EQ(r.errors.size(), 1u);
}

TEST(Definition, PicklistValues)
{
    // Tag and attribute names match in any case, and entities are decoded, so the values come back
    // as plain text.
    EXPECT_EQ(picklistValues("<Enumeration><Item value=\"R&amp;D\"/><ITEM VALUE=\"a&quot;b\"/></Enumeration>"),
              (std::vector<std::string>{"R&D", "a\"b"}));
    EXPECT_TRUE(picklistValues("").empty());
    // Text that breaks off inside a value gives no values at all, not a partial one.
    EXPECT_EQ(picklistValues("<Item value=\"open"), std::vector<std::string>{});
    std::vector<std::string> values{"New item", "x & y", "<z>"};
    EXPECT_EQ(picklistValues(valueListText(values)), values);
}

TEST(Definition, FieldPathsAndLevels)
{
    DefinitionTree tree{field("Address", "Header", {field("Street"), field("E-mail")}), field("Notes", "Memo")};
    // Index 0 picks "Address" and index 1 its second child "E-mail", whose element name is
    // "EMail". The path is made of element names, not labels.
    EXPECT_EQ(fieldPath(tree, {0, 1}), "wyn:metadata/Address/EMail");
    EXPECT_EQ(fieldPath(tree, {1}), "wyn:metadata/Notes");
    EXPECT_EQ(fieldPath(tree, {5}), "");
    EXPECT_EQ(maxLevel(tree), 1);
    // Levels count from 0, so -1 is left to mean that there are no items.
    EXPECT_EQ(maxLevel({}), -1);
    std::vector<std::string> order;
    forEachItem(tree, [&](const DefinitionItem& item, int level, const ItemPath&) {
        order.push_back(item.label + ":" + std::to_string(level));
    });
    // A parent is visited before its children, and these before the parent's next sibling.
    EXPECT_EQ(order, (std::vector<std::string>{"Address:0", "Street:1", "E-mail:1", "Notes:0"}));
}

TEST(TreeMoves, UpDownPromoteDemote)
{
    // The start is A(B, C), D. The steps below build on each other, so changing one shifts the
    // paths of those after it.
    DefinitionTree tree{field("A", "Header", {field("B"), field("C")}), field("D")};

    // A move returns the item's new path, so the caller can keep following it; an empty result
    // means nothing moved.
    EXPECT_EQ(moveItemUp(tree, {0, 1}), (ItemPath{0, 0}));
    EXPECT_EQ(labels(tree[0].children), (std::vector<std::string>{"C", "B"}));
    // Moves stay among siblings: the first child cannot move up out of its parent, nor the last
    // one down.
    EXPECT_FALSE(moveItemUp(tree, {0, 0}));
    EXPECT_FALSE(moveItemDown(tree, {0, 1}));

    EXPECT_EQ(moveItemDown(tree, {0}), (ItemPath{1}));
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"D", "A"}));
    // Puts A back before D, as the promote step expects.
    ASSERT_TRUE(moveItemUp(tree, {1}));

    // Promote places the item directly after its former parent.
    EXPECT_EQ(promoteItem(tree, {0, 1}), (ItemPath{1}));
    // B was at {0, 1} under A and now stands at {1}, which pushes D from {1} to {2}.
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(labels(tree[0].children), (std::vector<std::string>{"C"}));
    // D is already at the top level and has no parent to leave.
    EXPECT_FALSE(promoteItem(tree, {2}));

    // Demote makes the item the last child of its previous sibling; the first child cannot.
    EXPECT_EQ(demoteItem(tree, {2}), (ItemPath{1, 0}));
    EXPECT_EQ(labels(tree[1].children), (std::vector<std::string>{"D"}));
    EXPECT_FALSE(demoteItem(tree, {0, 0}));
    EXPECT_FALSE(demoteItem(tree, {1, 0}));
    // B takes its child D along. A already holds C at index 0, so B arrives at {0, 1}.
    EXPECT_EQ(demoteItem(tree, {1}), (ItemPath{0, 1}));
    EXPECT_EQ(labels(tree[0].children), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(labels(tree[0].children[1].children), (std::vector<std::string>{"D"}));

    // Nothing focused, or a path that leads nowhere: nothing happens.
    DefinitionTree before = tree;
    // Covers an empty path, a top-level index past the end, and a valid parent with a child index
    // past its end.
    for (const ItemPath& p : {ItemPath{}, ItemPath{7}, ItemPath{0, 9}}) {
        EXPECT_FALSE(moveItemUp(tree, p));
        EXPECT_FALSE(moveItemDown(tree, p));
        EXPECT_FALSE(promoteItem(tree, p));
        EXPECT_FALSE(demoteItem(tree, p));
    }
    EXPECT_EQ(tree, before);
}

TEST(TreeMoves, AddAndDelete)
{
    DefinitionTree tree{field("A", "Header", {field("B")})};
    // With an empty path the new item goes to the end of the top level.
    EXPECT_EQ(addSiblingItem(tree, {}, "X"), (ItemPath{1}));
    // A sibling is appended after the last one, not right behind the given item: next to A at {0}
    // it lands at {2}, behind X.
    EXPECT_EQ(addSiblingItem(tree, {0}, "Y"), (ItemPath{2}));
    EXPECT_EQ(addSiblingItem(tree, {0, 0}, "Z"), (ItemPath{0, 1}));
    EXPECT_EQ(tree[0].children[1].kind, "EditBox");
    EXPECT_EQ(addChildItem(tree, {1}, "W"), (ItemPath{1, 0}));
    // Adding a child needs a parent, so an empty path throws here, whereas addSiblingItem accepts
    // it and deleteItem returns false.
    try {
        addChildItem(tree, {}, "V");
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_STREQ(e.what(), "No item selected");
    }
    EXPECT_TRUE(deleteItem(tree, {0}));
    // A took its children B and Z with it, and X moved up to index 0.
    EXPECT_EQ(labels(tree), (std::vector<std::string>{"X", "Y"}));
    EXPECT_FALSE(deleteItem(tree, {}));
}

// The package of a stored definition text is what the editor's Save makes of its tree; a text that
// does not parse gives the package of an empty tree.
TEST(DefinitionPackageOfText, MatchesTheEditorsSave)
{
    const std::string text = readFixture("colour_definition.xml");
    const DefinitionPackage fromText = packageDefinition(text, "Paint");
    const DefinitionPackage fromTree = saveDefinition(loadDefinition(text), "Paint");
    EXPECT_EQ(fromText.definition, fromTree.definition);
    EXPECT_EQ(fromText.htmlForm, fromTree.htmlForm);
    EXPECT_EQ(fromText.xslDoc, fromTree.xslDoc);
    EXPECT_NE(fromText.htmlForm.find("Colour"), std::string::npos);
    // Guards against both packages being equal only because the definition loaded as an empty
    // tree.
    EXPECT_NE(fromText.htmlForm, saveDefinition({}, "Paint").htmlForm);

    RecordingReporter reporter;
    // Installed only now, so the reporter collects errors from the broken text alone.
    ScopedXmlErrorReporter scope(&reporter);
    const DefinitionPackage broken = packageDefinition("<xmpdata><open>", "Paint");
    EXPECT_EQ(broken.definition, saveDefinition({}, "Paint").definition);
    EXPECT_FALSE(reporter.errors.empty());
}
