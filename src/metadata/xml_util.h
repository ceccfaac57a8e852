#pragma once

// The system's own XML conventions over the DOM of xml_document.h: the one way every XML text is
// parsed (loadXmlText with prepareXmlText, namespace registration, a uniform parse-error report),
// attribute lookup, escaping, and the fixed layout in which packets are stored (indentXml).
// Positions are 1-based byte positions, as in the string library.

#include "metadata/xml_document.h"
#include "util/datetime.h"

#include <string>
#include <string_view>

namespace kiv::metadata {

// The caption and the question of a parse-error report.
inline constexpr std::string_view kXmlErrorTitle = "Error in XML document";
inline constexpr std::string_view kSaveXmlQuestion = "Save xml document to disk?";

// Answers the questions of a parse-error report. The GUI shows message boxes and a save dialog;
// kiv prints the message and answers No.
class XmlErrorReporter
{
  public:
    virtual ~XmlErrorReporter() = default;
    // Shows the error message (an error box with an OK button).
    virtual void showError(const std::string& message) = 0;
    // Asks question (Yes/No). On Yes returns the file chosen to receive the prepared text;
    // an empty result (No, or no file chosen) saves nothing.
    virtual std::string askSaveFile(const std::string& question) = 0;
};

// Shows nothing and answers No: the reporter in effect until one is set.
class SilentXmlErrorReporter : public XmlErrorReporter
{
  public:
    void showError(const std::string&) override {}
    std::string askSaveFile(const std::string&) override { return {}; }
};

// The process-wide reporter used by loadXmlText when none is passed.
XmlErrorReporter& xmlErrorReporter();
// Replaces the process-wide reporter; nullptr restores the silent one. The caller keeps
// ownership and must keep it alive while it is set.
void setXmlErrorReporter(XmlErrorReporter* reporter);

// Sets a reporter for the lifetime of this object and restores the previous one after.
class ScopedXmlErrorReporter
{
  public:
    explicit ScopedXmlErrorReporter(XmlErrorReporter* reporter);
    ~ScopedXmlErrorReporter();
    ScopedXmlErrorReporter(const ScopedXmlErrorReporter&) = delete;
    ScopedXmlErrorReporter& operator=(const ScopedXmlErrorReporter&) = delete;

  private:
    XmlErrorReporter* m_previous;
};

// The message of a parse error: "Error in XML document", CR LF, the reason, CR LF,
// "at line: " and the line, CR LF, "Source: " and the failing source line.
std::string formatXmlParseError(const XmlParseError& error);

// Parses text into doc: prepares it with prepareXmlText, parses it with the white-space flag,
// and registers the namespace declarations of the root element and its children (with deepScan,
// of the whole tree) as doc's selection namespaces, sorted ignoring case, each once. Returns
// false for an empty text (nothing reported) or a text that does not parse: then the error is
// shown through reporter (the process-wide one when null) and, when it names a file, the
// prepared text is written there. Throws kiv::Error only when that file cannot be written.
bool loadXmlText(XmlDocument& doc, std::string_view text, bool preserveWhiteSpace, bool deepScan,
                 XmlErrorReporter* reporter = nullptr);

// The normalisation applied before every parse: tabs removed, line breaks after tags and blanks
// before tags dropped, and a CR LF and a blank after every end tag and empty-element tag.
std::string prepareXmlText(std::string_view text);

// The trimmed value of the first attribute whose name equals name ignoring ASCII case; def when
// the node is null, has no such attribute or the value is empty.
std::string getAttrValue(const XmlNode& node, std::string_view name, std::string_view def);

// True when the "&" at 1-based position p starts a well-formed reference that ends within the
// next seven characters: &#digits;, &#xhex; or one of the five predefined entities
// (&amp; &lt; &gt; &quot; &apos;). Any other "&" is a bare ampersand.
bool isEntityAt(std::string_view text, size_t p);
// Escapes every bare ampersand as "&amp;"; references stay as they are.
std::string escapeAmpersands(std::string_view text);
// Escapes bare ampersands, "<" and ">" ("&lt;"/"&gt;", or "&#60;"/"&#62;" when numeric) and
// double quotes ("&#034;").
std::string escapeXmlText(std::string_view text, bool numeric);

// Escapes an attribute value for double quotes: "&amp;", "&lt;", "&gt;", "&quot;", and line
// breaks and tabs as character references.
std::string escapeXmlAttribute(std::string_view text);
// Decodes the predefined entities and numeric character references; anything else stays.
std::string decodeXmlEntities(std::string_view text);
// Escapes text for HTML text and attribute values: "&amp;", "&lt;", "&gt;" and "&#034;" (the
// form of a double quote that form filling writes).
std::string escapeHtml(std::string_view text);

// The fixed layout of stored packets and printed definitions: one tag per line, two blanks of
// indent per level, short text joined to its start tag. CDATA sections are copied verbatim.
std::string indentXml(std::string_view text);
// Two blanks per level, cut to its length modulo 132; empty for levels of 0 or less.
std::string indentString(int level);
// One pass of joining short text lines to the line before them (see indentXml).
std::string joinShortLines(std::string_view text);

// The prefix that text binds to the namespace uri (the text between the last "xmlns:" before
// the quoted uri and the next "="), or empty.
std::string namespacePrefixOf(std::string_view uri, std::string_view text);

// Reads an XMP date-time ("2005-03-01T10:20:30+01:00", or a date alone); the date part through
// str::strToDateTimeVar, the time from its fixed positions; a time-zone suffix is ignored.
// Throws kiv::Error when the date part is not a date.
DateTime xmpDateToDateTime(std::string_view text);

} // namespace kiv::metadata
