#pragma once

// Value templates: form values whose braced parts are XPath expressions or small functions over
// the packet being built ("{//Title}", "{upper(//Name)}", "={//a}*2", "{//a}+ +{//b}").
// A template is evaluated against the packet and its text replaced by the result.

#include "metadata/xml_document.h"
#include "util/datetime.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::metadata {

// The messages of a failed evaluation.
inline constexpr std::string_view kSubstringStartError = "2nd parameter in substring function should be an integer";
inline constexpr std::string_view kSubstringLengthError = "3rd parameter in substring function should be an integer";
inline constexpr std::string_view kTemplateCountError = "No of multiple XPath expression do not match";

// The string value of an XPath expression over data, computed by a one-template XSLT style sheet
// (output method text) that declares the prefixes xsl, ms and wyn. The style sheet is built as a
// DOM, so the expression is an attribute value and never style-sheet text; it runs with file and
// network access forbidden. Throws kiv::Error when the expression is not valid XPath.
std::string evaluateXPathText(const XmlDocument& data, std::string_view xpath);

// True when the trimmed value holds "{" and "}" and either "+" or "-", or begins with "{" and
// ends with "}".
bool isValueTemplate(std::string_view value);

// Splits a quoted list ("a","b") into its entries; trims, drops empty entries. A text without
// the pair double quote and comma is split at every comma.
std::vector<std::string> parseQuotedList(std::string_view text);

// Evaluates a template against data (whose selection namespaces declare "wyn"): the result is a
// quoted list with one entry per combination of the braced parts' values, or in arithmetic mode
// (a template starting with "=", or one using strToDate) the number the arithmetic text gives,
// "#Error" when it does not give a finite number. #today, #now and #year stand for now.
// Throws kiv::Error with kSubstringStartError, kSubstringLengthError or kTemplateCountError, or
// when an expression is not valid XPath or strToDate meets a text that is not a date.
std::string evaluateValueTemplate(const XmlDocument& data, std::string_view templ);
std::string evaluateValueTemplate(const XmlDocument& data, std::string_view templ, const DateTime& now);

// Evaluates an arithmetic text with the expression evaluator; a double-quoted number counts as
// that number. "#Error" for a syntax error or a result that is not finite; otherwise the number
// in general format with up to 15 significant digits ("6", "0.5", "1E20").
std::string evaluateArithmetic(std::string_view text);

} // namespace kiv::metadata
