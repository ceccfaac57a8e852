// kiv meta: the extended-metadata operations on files, so that definitions, forms, packets and
// style sheets can be made and checked from scripts. Results go to stdout byte for byte (CR LF
// line ends as the operations produce them); failures go to stderr with a non-zero exit.

#include "cli/registry.h"
#include "cli/xml_input.h"
#include "metadata/definition.h"
#include "metadata/forms.h"
#include "metadata/packets.h"
#include "metadata/style_sheets.h"
#include "metadata/value_templates.h"
#include "metadata/xml_util.h"
#include "util/error.h"
#include "util/strings.h"

#include <iostream>
#include <nlohmann/json.hpp>

namespace kiv::cli {

namespace {

using namespace kiv::metadata;

// Runs fn with parse errors collected and fails when a text did not parse.
template <typename Fn> auto withXmlErrors(Fn fn)
{
    // The collector has to exist before fn runs, so that it sees the errors of that call. When
    // check() throws, the result is dropped and the caller never reaches its output step, so a
    // failed parse leaves no partial result on stdout.
    XmlErrorCollector errors;
    auto result = fn();
    errors.check();
    return result;
}

std::string readInput(const std::string& path)
{
    return readInputFile(path);
}

void writeOutput(const std::string& s)
{
    // Writing by length keeps zero bytes and line ends as they are in the string, and no line
    // break is added.
    std::cout.write(s.data(), static_cast<std::streamsize>(s.size()));
    std::cout.flush();
}

void writeValue(const std::string& s, const GlobalOptions& options)
{
    // The JSON form is one quoted string with its special characters escaped, so a value with a
    // line break still takes one line. nlohmann's dump() throws on text that is not valid UTF-8,
    // which main reports as a failure.
    if (options.json) {
        writeOutput(nlohmann::json(s).dump() + "\n");
    } else {
        writeOutput(s + "\n");
    }
}

// Form data from a file: a JSON array of "name=value" strings, or one "name=value" per line.
FormData readFormData(const std::string& text)
{
    // The first character that is not blank picks the format: '[' means JSON, and anything else,
    // including an empty text, is read as lines. A first line such as "[x]=1" is therefore parsed
    // as JSON and rejected if it is not valid.
    size_t first = text.find_first_not_of(" \t\r\n");
    FormData lines;
    if (first != std::string::npos && text[first] == '[') {
        nlohmann::json j;
        try {
            // The library's exception is turned into an Error that says which input was wrong.
            j = nlohmann::json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            throw Error(std::string("The form data is not a valid JSON array: ") + e.what());
        }
        if (!j.is_array()) {
            throw Error("The form data is not a JSON array of \"name=value\" strings");
        }
        for (const auto& e : j) {
            // One element of another type, such as a number, rejects the whole array; nothing is
            // converted to text.
            if (!e.is_string()) {
                throw Error("The form data is not a JSON array of \"name=value\" strings");
            }
            lines.push_back(e.get<std::string>());
        }
        return lines;
    }
    // "A=1\r\nB=2\n" is 9 characters long: the first break is at 4, giving "A=1" without its '\r',
    // and b moves to 5. The next break is at 8, giving "B=2", and b becomes 9, which ends the loop
    // without an extra empty entry. Blank lines in between are kept as empty entries.
    size_t b = 0;
    while (b < text.size()) {
        size_t e = text.find('\n', b);
        std::string line = text.substr(b, e == std::string::npos ? std::string::npos : e - b);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        // The last line has no break after it, so there is no next start to compute; npos + 1
        // would wrap round to 0 and read the text again.
        if (e == std::string::npos) {
            break;
        }
        b = e + 1;
    }
    return lines;
}

// Shared by the definition, form and stylesheet commands. The file is read outside the error
// collector, so only the parsing runs under it.
DefinitionTree readDefinition(const std::string& path)
{
    std::string text = readInput(path);
    return withXmlErrors([&] { return loadDefinition(text); });
}

// Shared by all the meta subcommands, of which one runs per call. The field text holds the label
// of "label" or the template of "eval"; file and file2 are the first and second input files.
struct MetaArgs
{
    std::string text;
    std::string file;
    std::string file2;
    std::string typeName;
};

void setup(CLI::App& app, GlobalOptions& options)
{
    auto* meta = app.add_subcommand("meta", "Extended metadata on files: definitions, forms, packets, style sheets");
    meta->require_subcommand(1);
    // Each callback holds a copy of this pointer, because parsing fills the fields and runs the
    // callback after setup() has returned.
    auto args = std::make_shared<MetaArgs>();

    auto* label = meta->add_subcommand("label", "Print the element name of a field label");
    label->add_option("TEXT", args->text, "The label")->required();
    label->callback([args, &options] { writeValue(labelToElementName(args->text), options); });

    auto* prepare = meta->add_subcommand("prepare", "Print an XML text as it is normalised before parsing");
    prepare->add_option("FILE", args->file, "XML file (- for stdin)")->required();
    prepare->callback([args] { writeOutput(prepareXmlText(readInput(args->file))); });

    auto* indent = meta->add_subcommand("indent", "Print an XML text in the stored packet layout");
    indent->add_option("FILE", args->file, "XML file (- for stdin)")->required();
    indent->callback([args] { writeOutput(indentXml(readInput(args->file))); });

    auto* definition =
        meta->add_subcommand("definition", "Load a definition into the editor's tree and write it back as Save does");
    definition->add_option("FILE", args->file, "Definition file (- for stdin)")->required();
    // Reads inside out: load the tree, turn it back into text, then write. An error in the first
    // two steps leaves stdout empty.
    definition->callback([args] { writeOutput(writeDefinition(readDefinition(args->file))); });

    auto* form = meta->add_subcommand("form", "Print the HTML entry form generated from a definition");
    form->add_option("DEFINITION", args->file, "Definition file (- for stdin)")->required();
    form->add_option("--type", args->typeName, "Type name shown as the form's caption");
    form->callback([args] { writeOutput(generateMetadataForm(readDefinition(args->file), args->typeName)); });

    auto* stylesheet = meta->add_subcommand("stylesheet", "Print the XSL style sheet generated from a definition");
    stylesheet->add_option("DEFINITION", args->file, "Definition file (- for stdin)")->required();
    stylesheet->add_option("--type", args->typeName, "Type name shown as title and heading");
    stylesheet->callback([args] {
        // Two separate error scopes: readDefinition() has checked its own parse before the
        // generator starts under a new collector.
        DefinitionTree tree = readDefinition(args->file);
        writeOutput(withXmlErrors([&] { return generateStyleSheet(tree, args->typeName); }));
    });

    auto* fill = meta->add_subcommand("fill", "Print a form filled with the values of a packet");
    fill->add_option("PACKET", args->file, "Packet file")->required();
    fill->add_option("FORM", args->file2, "HTML form file")->required();
    fill->callback([args] {
        // Both files are read before the collector starts, so a file that cannot be read is
        // reported before any XML work.
        std::string packet = readInput(args->file);
        std::string formText = readInput(args->file2);
        writeOutput(withXmlErrors([&] { return fillMetadataForm(packet, formText); }));
    });

    auto* packet = meta->add_subcommand("packet", "Print the packet built from form data");
    packet
        ->add_option("FORMDATA", args->file,
                     "Form data: a JSON array of \"name=value\" strings, or \"name=value\" lines (- for stdin)")
        ->required();
    packet->callback([args] {
        // Bad form data throws here, before a packet is built. The builder's result has more than
        // the text, but only the text is printed.
        FormData lines = readFormData(readInput(args->file));
        writeOutput(withXmlErrors([&] { return buildMetadataPacket(lines, true).text; }));
    });

    auto* eval = meta->add_subcommand("eval", "Evaluate a value template against a packet");
    eval->add_option("PACKET", args->file, "Packet file (- for stdin)")->required();
    eval->add_option("TEMPLATE", args->text, "The template, for example {//Name}")->required();
    eval->callback([args, &options] {
        std::string text = readInput(args->file);
        std::string result = withXmlErrors([&] {
            XmlDocument doc;
            // The lambda must return a string on each path, so a packet that does not load gives
            // an empty one. withXmlErrors() then checks the collected errors before that empty
            // value could be printed.
            if (!loadXmlText(doc, text, false, true)) {
                return std::string();
            }
            return evaluateValueTemplate(doc, args->text);
        });
        writeValue(result, options);
    });

    auto* transform = meta->add_subcommand("transform", "Print the HTML a style sheet makes of a packet");
    transform->add_option("PACKET", args->file, "Packet file")->required();
    transform->add_option("STYLESHEET", args->file2, "XSL style sheet file")->required();
    transform->callback([args] {
        std::string packetText = readInput(args->file);
        std::string sheet = readInput(args->file2);
        // The packet is the first argument and the style sheet the second, in the same order as on
        // the command line.
        writeOutput(withXmlErrors([&] { return applyStyleSheet(packetText, sheet); }));
    });
}

Registrar registrar("meta", setup);

} // namespace

} // namespace kiv::cli
