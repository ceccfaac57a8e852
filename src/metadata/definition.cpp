/*
 * Turns stored definition XML into a tree of items and back, derives element names from labels,
 * and edits the tree by index paths. The functions keep no state between calls: the caller owns
 * the tree and passes it in with a path. An edit first checks the path with itemAt, then changes
 * the vector that containerOf finds for the parent. Moving, adding or deleting shifts indexes, so
 * a caller goes on with the returned path and treats other paths it holds as outdated.
 */
#include "metadata/definition.h"

#include "metadata/namespaces.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::metadata {

namespace {

bool isLineTerminator(char c)
{
    return c == '\n' || c == '\r';
}

// Deletes every match of the regular expression \(.+?\): an opening parenthesis, at least one
// character, and the nearest closing parenthesis after that (no line break in between).
std::string removeParenthesised(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // The character after the opening parenthesis is taken whatever it is, even a closing one.
        // So "a()b)c" loses "()b)" and gives "ac", while "()" alone stays. Without a match only
        // the "(" is copied and the scan goes on behind it.
        if (s[i] == '(' && i + 1 < s.size() && !isLineTerminator(s[i + 1])) {
            size_t k = i + 2;
            while (k < s.size() && s[k] != ')' && !isLineTerminator(s[k])) {
                ++k;
            }
            if (k < s.size() && s[k] == ')') {
                i = k + 1;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

// Decodes the UTF-8 sequence at i into cp and returns its length in bytes, or 0 for a bad lead
// byte, a sequence cut off by the end, or a wrong continuation byte. i must be less than s.size().
// Bytes C3 A9: C3 >> 5 is 6, so n is 2; cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
size_t utf8Length(std::string_view s, size_t i, char32_t& cp)
{
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
        return 0;
    }
    cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    return n;
}

// Keeps the characters an XML name (without prefix) can hold and makes the first one a valid
// start character.
std::string makeValidName(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 1);
    size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        size_t n = utf8Length(s, i, cp);
        if (n == 0) {
            // Skips one byte only, so decoding picks up again at the next valid lead byte.
            ++i;
            continue;
        }
        std::string_view ch = s.substr(i, n);
        i += n;
        if (cp == ':') {
            continue;
        }
        // The leading "a" puts the character in a non-initial position, so digits pass here;
        // whether it may start a name is tested on the finished result below.
        if (isValidXmlName(std::string("a") + std::string(ch))) {
            out += ch;
        }
    }
    if (out.empty()) {
        return "_";
    }
    char32_t cp = 0;
    // out is not empty and holds only complete sequences, so n cannot be 0 here.
    size_t n = utf8Length(out, 0, cp);
    if (!isValidXmlName(out.substr(0, n))) {
        out.insert(out.begin(), '_');
    }
    return out;
}

const std::vector<DefinitionItem>* containerOf(const DefinitionTree& tree, const ItemPath& parentPath)
{
    // An empty path stands for the top level here, whereas itemAt answers nullptr for it, so it
    // needs its own case.
    if (parentPath.empty()) {
        return &tree;
    }
    const DefinitionItem* p = itemAt(tree, parentPath);
    return p ? &p->children : nullptr;
}

std::vector<DefinitionItem>* containerOf(DefinitionTree& tree, const ItemPath& parentPath)
{
    // Casting const away is allowed because the tree came in as non-const.
    return const_cast<std::vector<DefinitionItem>*>(containerOf(static_cast<const DefinitionTree&>(tree), parentPath));
}

DefinitionItem readItem(const XmlNode& e)
{
    DefinitionItem item;
    item.label = getAttrValue(e, "label", "");
    item.kind = getAttrValue(e, "type", "");
    if (isHeaderKind(item.kind)) {
        for (const XmlNode& c : e.childElements()) {
            item.children.push_back(readItem(c));
        }
    } else if (e.hasChildNodes()) {
        item.data = e.firstChild().xml();
    }
    return item;
}

void writeItem(std::string& out, const DefinitionItem& item)
{
    std::string name = labelToElementName(item.label);
    // Children decide the kind, not the stored one: an "EditBox" that gained a child is written as
    // "Header" and its data is left out. readItem descends only into headers, so with the old kind
    // the children would be lost on the next load.
    const bool header = !item.children.empty();
    out += fmt::format("<{} type=\"{}\" label=\"{}\">", name, escapeXmlAttribute(header ? "Header" : item.kind),
                       escapeXmlAttribute(item.label));
    out += "\r\n";
    if (header) {
        for (const DefinitionItem& c : item.children) {
            writeItem(out, c);
        }
    } else {
        // The data is already XML text, so it goes out unescaped; escaping would turn a value list
        // into plain characters.
        out += item.data;
    }
    out += "</" + name + ">";
    out += "\r\n";
}

void visit(const std::vector<DefinitionItem>& items, int level, ItemPath& path,
           const std::function<void(const DefinitionItem&, int, const ItemPath&)>& fn)
{
    for (size_t i = 0; i < items.size(); ++i) {
        // One path vector serves the whole walk, with each push matched by a pop. fn must copy the
        // path if it wants to keep it after the call.
        path.push_back(i);
        fn(items[i], level, path);
        visit(items[i].children, level + 1, path, fn);
        path.pop_back();
    }
}

} // namespace

std::string labelToElementName(std::string_view label)
{
    // Parentheses go first, so that a slash inside them adds no "Or". Blanks must stay until the
    // words are capitalised, because they mark where words begin: "Name/title" becomes "Name Or
    // title", then "Name Or Title", then "NameOrTitle". Different labels can end up with the same
    // name, as "Name" and "Name (old)" do.
    std::string s = removeParenthesised(label);
    for (char& c : s) {
        if (c == ',' || c == '-' || c == ';' || c == '=') {
            c = ' ';
        }
    }
    s = str::replaceAll("/", " Or ", s);
    for (char& c : s) {
        if (c == '*' || c == '.' || c == '@') {
            c = ' ';
        }
    }
    s = str::capitalizeWords(s, str::CharSet(" ,;"));
    std::string noBlanks;
    noBlanks.reserve(s.size());
    for (char c : s) {
        if (c != ' ') {
            noBlanks += c;
        }
    }
    // Works only once the blanks are gone: "A//B" has by then become "AOrOrB" and ends as "AOrB".
    s = str::replaceAll("OrOr", "Or", noBlanks);
    return makeValidName(s);
}

bool isHeaderKind(std::string_view kind)
{
    return str::sameTextStr(kind, "Header");
}

DefinitionTree loadDefinition(std::string_view text)
{
    DefinitionTree tree;
    // Returns before the parser runs, so an empty text is not reported as an error.
    if (text.empty()) {
        return tree;
    }
    XmlDocument doc;
    if (!loadXmlText(doc, text, false, true)) {
        return tree;
    }
    // The root's name is not checked; only its child elements count.
    for (const XmlNode& c : doc.documentElement().childElements()) {
        tree.push_back(readItem(c));
    }
    return tree;
}

std::string writeDefinition(const DefinitionTree& tree)
{
    std::string out = "<xmpdata>";
    for (const DefinitionItem& item : tree) {
        writeItem(out, item);
    }
    out += "</xmpdata>";
    return out;
}

std::vector<std::string> picklistValues(std::string_view data)
{
    std::vector<std::string> values;
    const std::string_view marker = "Item value=\"";
    // p counts from 1, as posTextFrom returns 0 for "not found", while b and e count from 0. In
    // <Item value="A"/> the marker is found at p = 2, so b = 1 + 12 = 13 and e = 14; the next
    // search starts at 15, which is the closing quote.
    size_t p = 1;
    while ((p = str::posTextFrom(marker, data, static_cast<long>(p))) != 0) {
        size_t b = p - 1 + marker.size();
        size_t e = data.find('"', b);
        // A value without a closing quote ends the scan; the values found before it are kept.
        if (e == std::string_view::npos) {
            break;
        }
        values.push_back(decodeXmlEntities(data.substr(b, e - b)));
        p = e + 1;
    }
    return values;
}

std::string valueListText(const std::vector<std::string>& values)
{
    std::string out = "<Enumeration>\r\n";
    for (const std::string& v : values) {
        // Escaping turns a quote inside a value into a reference, so picklistValues, which stops
        // at the next quote, reads the whole value back.
        out += "<Item value=\"" + escapeXmlAttribute(v) + "\"/>\r\n";
    }
    out += "</Enumeration>\r\n";
    return out;
}

void forEachItem(const DefinitionTree& tree,
                 const std::function<void(const DefinitionItem& item, int level, const ItemPath& path)>& fn)
{
    ItemPath path;
    visit(tree, 0, path, fn);
}

int maxLevel(const DefinitionTree& tree)
{
    int m = -1;
    forEachItem(tree, [&](const DefinitionItem&, int level, const ItemPath&) { m = std::max(m, level); });
    return m;
}

const DefinitionItem* itemAt(const DefinitionTree& tree, const ItemPath& path)
{
    const std::vector<DefinitionItem>* items = &tree;
    const DefinitionItem* item = nullptr;
    // Each index is checked against the list it selects from. An empty path skips the loop and
    // gives nullptr, which is why callers may use path.back() after a successful check.
    for (size_t i : path) {
        if (i >= items->size()) {
            return nullptr;
        }
        item = &(*items)[i];
        items = &item->children;
    }
    return item;
}

DefinitionItem* itemAt(DefinitionTree& tree, const ItemPath& path)
{
    return const_cast<DefinitionItem*>(itemAt(static_cast<const DefinitionTree&>(tree), path));
}

std::string fieldPath(const DefinitionTree& tree, const ItemPath& path)
{
    // This check lets the loop below index without testing again; an empty path gives an empty
    // text, not the bare root name.
    if (!itemAt(tree, path)) {
        return {};
    }
    std::string out(kPacketRootName);
    const std::vector<DefinitionItem>* items = &tree;
    for (size_t i : path) {
        const DefinitionItem& item = (*items)[i];
        out += '/';
        out += labelToElementName(item.label);
        items = &item.children;
    }
    return out;
}

std::optional<ItemPath> moveItemUp(DefinitionTree& tree, const ItemPath& path)
{
    // itemAt has to be asked first, since back() on an empty path is undefined.
    if (!itemAt(tree, path) || path.back() == 0) {
        return std::nullopt;
    }
    ItemPath parent(path.begin(), path.end() - 1);
    auto& items = *containerOf(tree, parent);
    std::swap(items[path.back() - 1], items[path.back()]);
    ItemPath moved = path;
    --moved.back();
    return moved;
}

std::optional<ItemPath> moveItemDown(DefinitionTree& tree, const ItemPath& path)
{
    if (!itemAt(tree, path)) {
        return std::nullopt;
    }
    ItemPath parent(path.begin(), path.end() - 1);
    auto& items = *containerOf(tree, parent);
    // The last sibling has nothing to change places with: with 3 items, index 2 gives 3 >= 3.
    if (path.back() + 1 >= items.size()) {
        return std::nullopt;
    }
    std::swap(items[path.back()], items[path.back() + 1]);
    ItemPath moved = path;
    ++moved.back();
    return moved;
}

std::optional<ItemPath> promoteItem(DefinitionTree& tree, const ItemPath& path)
{
    if (!itemAt(tree, path) || path.size() < 2) {
        return std::nullopt;
    }
    ItemPath parentPath(path.begin(), path.end() - 1);
    ItemPath grandPath(path.begin(), path.end() - 2);
    auto& siblings = itemAt(tree, parentPath)->children;
    // The item is taken out before the insertion, because inserting into outer can move the parent
    // that owns siblings; that reference must not be used afterwards. For path {1, 2} the item
    // lands at {2}, right behind its former parent {1}.
    DefinitionItem item = std::move(siblings[path.back()]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(path.back()));
    auto& outer = *containerOf(tree, grandPath);
    size_t at = parentPath.back() + 1;
    outer.insert(outer.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    ItemPath moved = grandPath;
    moved.push_back(at);
    return moved;
}

std::optional<ItemPath> demoteItem(DefinitionTree& tree, const ItemPath& path)
{
    if (!itemAt(tree, path) || path.back() == 0) {
        return std::nullopt;
    }
    ItemPath parent(path.begin(), path.end() - 1);
    auto& items = *containerOf(tree, parent);
    size_t i = path.back();
    DefinitionItem item = std::move(items[i]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    // Erasing index i shifts only later items, so i - 1 still names the previous sibling. Path {2}
    // becomes {1, 3} if that sibling had three children. Its stored kind stays as it was;
    // writeItem writes "Header" for it.
    auto& newParent = items[i - 1];
    newParent.children.push_back(std::move(item));
    ItemPath moved = parent;
    moved.push_back(i - 1);
    moved.push_back(newParent.children.size() - 1);
    return moved;
}

ItemPath addSiblingItem(DefinitionTree& tree, const ItemPath& focused, std::string_view label)
{
    DefinitionItem item{std::string(label), "EditBox", "", {}};
    ItemPath parent;
    // A focused path that leads nowhere is treated like no focus, and the item goes to the top
    // level.
    if (itemAt(tree, focused) && focused.size() > 1) {
        parent.assign(focused.begin(), focused.end() - 1);
    }
    auto& items = *containerOf(tree, parent);
    items.push_back(std::move(item));
    parent.push_back(items.size() - 1);
    return parent;
}

ItemPath addChildItem(DefinitionTree& tree, const ItemPath& focused, std::string_view label)
{
    DefinitionItem* parent = itemAt(tree, focused);
    if (!parent) {
        throw Error("No item selected");
    }
    // Only the child list grows, so parent stays valid; the focused item's kind and data are left
    // alone.
    parent->children.push_back(DefinitionItem{std::string(label), "EditBox", "", {}});
    ItemPath out = focused;
    out.push_back(parent->children.size() - 1);
    return out;
}

bool deleteItem(DefinitionTree& tree, const ItemPath& path)
{
    if (!itemAt(tree, path)) {
        return false;
    }
    ItemPath parent(path.begin(), path.end() - 1);
    auto& items = *containerOf(tree, parent);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(path.back()));
    return true;
}

} // namespace kiv::metadata
