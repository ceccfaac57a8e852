#pragma once

// Metadata packets from form data: the values a user entered in an extended-metadata form become
// the XML packet stored in a record's "XMP data" field (root wyn:metadata, one element per field,
// nested as the field paths say, repeated groups as repeated elements, multi-line text in CDATA
// sections with HTML paragraphs, value templates evaluated, laid out by indentXml).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kiv::metadata {

// Form data: the controls of a shown form as "name=value" entries in control order (text inputs
// and text areas with their text, hidden inputs, the selected option, ticked check boxes and
// radio buttons). A value may hold CR LF line breaks; an entry is never split at them.
using FormData = std::vector<std::string>;

// The entry "name=value" of one control.
std::string formEntry(std::string_view name, std::string_view value);

// What buildMetadataPacket gives.
struct MetadataPacket
{
    // The packet text; empty when the form data has no "wyn:xsd" entry.
    std::string text;
    // "<wyn:xsd>" + the wyn:xsd entry's value + "</wyn:xsd>" + CR LF (callers ignore it).
    std::string xsdElement;
};

// Builds the packet of a form's data. includeEmpty keeps fields whose value is empty (callers
// always set it). Entries are read in order; entries that are empty or start with "_", and the
// names SID, MID, ModelID, SuccessDoc, rootElement and wyn:xsd, are skipped. Throws kiv::Error
// when a field name is not a path below the root element (a single component without an
// attribute part, such as "Title"), when a name is not a valid element or attribute name, when a
// path selects no element, or when a value template fails.
MetadataPacket buildMetadataPacket(const FormData& lines, bool includeEmpty = true);

// An entry split into the element name (the text before the first "=", cut at its last full
// stop, so that repeat ids "Path.R1" feed "Path") and the value (trimmed; markup and multi-line
// text wrapped in CDATA or escaped; bare ampersands escaped).
struct FormValue
{
    std::string name;
    std::string value;
};
FormValue splitFormValue(std::string_view line);

// A field name split into its path components and attribute.
struct FieldPathParts
{
    std::vector<std::string> components; // the root first, the element receiving the value last
    std::string attribute;               // the name after "@", without a trailing "*"
    bool hasAttribute = false;
    std::string elementPath; // the name without its attribute part
};
// Splits at "/" (a name without "/" at "." with ".." standing for a full stop inside a
// component); "@" starts the attribute, which ends the name; a trailing "*" is dropped from the
// attribute and the last component.
FieldPathParts splitFieldPath(std::string_view name);

// The state by which a build recognises a field that starts a new occurrence of a repeated group.
class RepeatedNameTracker
{
  public:
    // True when name occurred on an earlier line (the text before "=" of lines[0..lineIndex)
    // compared exactly), unless another name is already being repeated. A yes for a name other
    // than previousName remembers commonPrefix as the group; a name outside the group ends it.
    bool isRepeatedName(std::string_view name, size_t lineIndex, const FormData& lines, std::string_view previousName,
                        std::string_view commonPrefix);

  private:
    std::string m_lastRepeatedName;
    std::string m_groupPrefix;
    // The names of lines[0..m_scanned), grown as the build moves down the lines.
    std::unordered_set<std::string> m_seen;
    size_t m_scanned = 0;
    const FormData* m_lines = nullptr;
};

// Multi-line text as HTML paragraphs: a trimmed value with CR LF becomes, for an element "P",
// "</P><P>" between paragraphs and "<br />" for line breaks; for any other element a CDATA
// section with "<p>" + CR LF between paragraphs and "<br>" + CR LF for line breaks. Values already
// holding "<![CDATA" are left as they are; one-line values are only trimmed.
std::string textToHtmlParagraphs(std::string_view value, std::string_view elementName);

// Turns every escaped CDATA section ("&lt;![CDATA[" to "]]&gt;") of a serialised packet back into
// a CDATA section.
std::string restoreCdataSections(std::string_view text);

// Removes every element that repeats its previous sibling's name while holding no text and no
// element with a non-blank attribute. Returns the text unchanged when it does not parse (the
// parse error is reported through the XML error reporter).
std::string removeEmptyRepeats(std::string_view text);

} // namespace kiv::metadata
