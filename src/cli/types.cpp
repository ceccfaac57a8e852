// kiv types: the folder types and document types (FolderCfg, DocCfg) with their extended-metadata
// package: definition, HTML entry form and display style sheet. Changes need Security "Admin".

#include "catalogue/type_records.h"
#include "cli/common.h"
#include "cli/xml_input.h"
#include "metadata/definition_package.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>
#include <iostream>

namespace kiv::cli {

namespace {

using catalogue::TypeConfigRecord;
using catalogue::TypeKind;

// One instance serves all the subcommands of types. The options write into its fields during
// parsing and the callbacks read them afterwards.
struct TypesArgs
{
    std::string kind;
    std::string name;
    std::string description;
    std::string definitionFile;
    std::string formFile;
    std::string styleSheetFile;
    std::string field;
};

// Whatever is not "folder" counts as a document type, so callers rely on the check in addKind to
// have refused other words.
TypeKind kindOf(const std::string& kind)
{
    return str::sameTextStr(kind, "folder") ? TypeKind::Folder : TypeKind::Document;
}

const char* keyColumn(TypeKind kind)
{
    return kind == TypeKind::Folder ? "FolderType" : "DocumentType";
}

const char* kindText(TypeKind kind)
{
    return kind == TypeKind::Folder ? "Folder type" : "Document type";
}

// Returns a copy of the record, so show and set can work on it without touching the catalogue; a
// missing type ends the command with a message such as "Folder type Map not found".
TypeConfigRecord requireType(const catalogue::Store& cat, TypeKind kind, const std::string& name)
{
    auto rec = cat.findType(kind, name);
    if (!rec) {
        throw Error(fmt::format("{} {} not found", kindText(kind), name));
    }
    return *rec;
}

// The definition file read into a tree and saved as the definition editor saves it.
metadata::DefinitionPackage packageOf(const std::string& file, const std::string& typeName)
{
    std::string text = readInputFile(file);
    // The collector must exist before loadDefinition runs, or its parse errors would not be
    // collected. check() comes before saveDefinition so that a tree from a faulty file is never
    // turned into a package.
    XmlErrorCollector errors;
    metadata::DefinitionTree tree = metadata::loadDefinition(text);
    errors.check();
    return metadata::saveDefinition(tree, typeName);
}

// Hands the record, the current user and the current time to the catalogue layer. add and set call
// it last, once the other fields are filled in and just before storing.
void post(TypeConfigRecord& rec)
{
    catalogue::prepareTypeRecordForPost(rec, currentUserId(), DateTime::now());
}

void addKind(CLI::App* cmd, TypesArgs& args)
{
    // check() tests the word but leaves it as typed, so "Folder" passes and reaches kindOf in that
    // spelling.
    cmd->add_option("KIND", args.kind, "folder or document")
        ->required()
        ->check(CLI::IsMember({"folder", "document"}, CLI::ignore_case));
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto* types = app.add_subcommand("types", "Folder types and document types with their extended metadata");
    types->require_subcommand(1);
    // The callbacks run after setup has returned; each holds a copy of this shared pointer, which
    // keeps the bound fields alive until then.
    auto args = std::make_shared<TypesArgs>();

    auto* list = types->add_subcommand("list", "List the folder types or document types");
    addKind(list, *args);
    list->callback([args, &options] {
        // Reading commands open the catalogue with User access; add, set and remove ask for Admin.
        auto cat = openCatalogue(options, Access::User);
        TypeKind kind = kindOf(args->kind);
        Table table{{keyColumn(kind), "Description", "UserID", "Date"}, {}};
        for (const auto& r : cat->types(kind)) {
            table.add({r.typeName, r.description, r.userId, showDate(r.date)});
        }
        printTable(options, table);
    });

    auto* add = types->add_subcommand(
        "add", "Add a type; with --definition its definition, generated form and style sheet are stored");
    addKind(add, *args);
    add->add_option("NAME", args->name, "Type name")->required();
    add->add_option("--description", args->description, "Description");
    add->add_option("--definition", args->definitionFile, "Extended-metadata definition file (- for stdin)");
    add->callback([args, &options] {
        auto cat = openCatalogue(options, Access::Admin);
        TypeKind kind = kindOf(args->kind);
        TypeConfigRecord rec;
        rec.typeName = args->name;
        rec.description = args->description;
        // Without --definition the three texts keep the values of a new record. With it, they come
        // from one package and so belong together; a faulty file throws here, before anything is
        // stored.
        if (!args->definitionFile.empty()) {
            auto package = packageOf(args->definitionFile, args->name);
            rec.xmpDefinition = package.definition;
            rec.htmlForm = package.htmlForm;
            rec.xslDoc = package.xslDoc;
        }
        post(rec);
        catalogue::addType(*cat, kind, rec);
    });

    auto* set = types->add_subcommand(
        "set", "Replace the definition (with its generated form and style sheet), the form, the style sheet or "
               "the description of a type");
    addKind(set, *args);
    set->add_option("NAME", args->name, "Type name")->required();
    auto* defOpt = set->add_option("--definition", args->definitionFile, "Definition file (- for stdin)");
    auto* formOpt = set->add_option("--form", args->formFile, "HTML form file (- for stdin)");
    auto* sheetOpt = set->add_option("--stylesheet", args->styleSheetFile, "XSL style sheet file (- for stdin)");
    auto* descOpt = set->add_option("--description", args->description, "Description");
    // At most one of the three file options can be given, because a definition brings its own form
    // and style sheet. This also means "-" is read from stdin only once per command. --description
    // combines with any of them.
    defOpt->excludes(formOpt)->excludes(sheetOpt);
    formOpt->excludes(sheetOpt);
    set->callback([args, &options, defOpt, formOpt, sheetOpt, descOpt] {
        // An option tests true when it was given, whatever its value, so --description "" is
        // accepted and clears the description. The test comes before the catalogue is opened.
        if (!*defOpt && !*formOpt && !*sheetOpt && !*descOpt) {
            throw Error("Give --definition, --form, --stylesheet or --description");
        }
        auto cat = openCatalogue(options, Access::Admin);
        TypeKind kind = kindOf(args->kind);
        // Starts from the stored record, so a text that is not replaced below keeps its value when
        // the whole record is written back.
        TypeConfigRecord rec = requireType(*cat, kind, args->name);
        if (*defOpt) {
            // Uses the name from the stored record and not the one typed, so the package is built
            // for the name the catalogue holds.
            auto package = packageOf(args->definitionFile, rec.typeName);
            rec.xmpDefinition = package.definition;
            rec.htmlForm = package.htmlForm;
            rec.xslDoc = package.xslDoc;
        }
        if (*formOpt) {
            rec.htmlForm = readInputFile(args->formFile);
        }
        if (*sheetOpt) {
            rec.xslDoc = readInputFile(args->styleSheetFile);
        }
        if (*descOpt) {
            rec.description = args->description;
        }
        post(rec);
        catalogue::editType(*cat, kind, rec);
    });

    auto* show = types->add_subcommand("show", "Show a type, or one of its texts byte for byte with --field");
    addKind(show, *args);
    show->add_option("NAME", args->name, "Type name")->required();
    show->add_option("--field", args->field, "definition, form, stylesheet or description")
        ->check(CLI::IsMember({"definition", "form", "stylesheet", "description"}, CLI::ignore_case));
    show->callback([args, &options] {
        auto cat = openCatalogue(options, Access::User);
        TypeKind kind = kindOf(args->kind);
        TypeConfigRecord rec = requireType(*cat, kind, args->name);
        if (!args->field.empty()) {
            // The check above ignores case but does not change the value, so "Form" has to be
            // lower-cased to match. Only four words pass the check, which leaves description as
            // the last case.
            const std::string f = str::lowerStr(args->field);
            const std::string& text = f == "definition"   ? rec.xmpDefinition
                                      : f == "form"       ? rec.htmlForm
                                      : f == "stylesheet" ? rec.xslDoc
                                                          : rec.description;
            // Writes exactly size() bytes with no line feed added, so output redirected to a file
            // equals the stored text. The table below is for reading instead.
            std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
            std::cout.flush();
            return;
        }
        Table table{{keyColumn(kind), "Description", "UserID", "Date", "XMP Definition", "HTMLForm", "XSL Doc"}, {}};
        table.add({rec.typeName, rec.description, rec.userId, showDate(rec.date), rec.xmpDefinition, rec.htmlForm,
                   rec.xslDoc});
        printTable(options, table);
    });

    auto* remove = types->add_subcommand("remove", "Remove a type");
    addKind(remove, *args);
    remove->add_option("NAME", args->name, "Type name")->required();
    remove->callback([args, &options] {
        auto cat = openCatalogue(options, Access::Admin);
        TypeKind kind = kindOf(args->kind);
        // A false result means nothing was deleted, and it becomes an error so that a mistyped
        // name does not look like success.
        if (!cat->deleteType(kind, args->name)) {
            throw Error(fmt::format("{} {} not found", kindText(kind), args->name));
        }
    });
}

// Constructed during static initialization, which hands setup over under the name "types" without
// any call from this code.
Registrar registrar("types", setup);

} // namespace

} // namespace kiv::cli
