// kiv words and kiv match: the word index rules, for checking them from the shell.

#include "catalogue/catalogue.h"
#include "catalogue/word_index.h"
#include "cli/common.h"
#include "util/error.h"
#include "util/strings.h"

namespace kiv::cli {
namespace {

// Shared by both commands: words fills only text, match fills text, search and perhaps column.
struct WordsArgs
{
    std::string text;
    std::string search;
    std::string column = "Title";
};

void setup(CLI::App& app, GlobalOptions& options)
{
    // Shared ownership keeps the arguments alive until the callbacks run, which is after setup has
    // returned.
    auto a = std::make_shared<WordsArgs>();
    auto* words = app.add_subcommand("words", "Print the index words of a text, one per line");
    words->add_option("TEXT", a->text, "Text")->required();
    words->callback([&options, a]() { printList(options, catalogue::indexWords(a->text)); });

    auto* match = app.add_subcommand("match", "Print whether TEXTSEARCH(SEARCH in a column holding TEXT) holds");
    // The positional order is SEARCH first, then TEXT, the reverse of what a reader of the words
    // command may expect.
    match->add_option("SEARCH", a->search, "Search text")->required();
    match->add_option("TEXT", a->text, "Column value")->required();
    match->add_option("--column", a->column, "Documents column holding the text (default Title)");
    match->callback([&options, a]() {
        // Runs the real statement over a one-row catalogue in memory.
        auto cat = catalogue::Catalogue::openInMemory();
        // The drive map and file name are fillers that give the row a key. With --column "File
        // name" the text under test replaces "f", so these must be set before the assignment.
        catalogue::DocumentRecord d;
        d.driveMap = "M";
        d.fileName = "f";
        // Turns a column name into a pointer to the matching field of d. The pointer is valid only
        // while d lives, and it is written through at once.
        auto assign = [&](const std::string& col) -> std::string* {
            // The table can be static because it holds pointers to members, not addresses inside
            // one particular d. A new text column must be added here before match can accept it.
            static const std::vector<std::pair<const char*, std::string catalogue::DocumentRecord::*>> cols = {
                {"File name", &catalogue::DocumentRecord::fileName},
                {"Document Type", &catalogue::DocumentRecord::documentType},
                {"Title", &catalogue::DocumentRecord::title},
                {"Author", &catalogue::DocumentRecord::author},
                {"Subject", &catalogue::DocumentRecord::subject},
                {"Category", &catalogue::DocumentRecord::category},
                {"Description", &catalogue::DocumentRecord::description},
                {"Annotation", &catalogue::DocumentRecord::annotation},
                {"Description writer", &catalogue::DocumentRecord::descriptionWriter},
                {"Keywords", &catalogue::DocumentRecord::keywords},
                {"Publisher", &catalogue::DocumentRecord::publisher},
                {"XMP data", &catalogue::DocumentRecord::xmpData},
                {"Checked by", &catalogue::DocumentRecord::checkedBy},
                {"Status", &catalogue::DocumentRecord::status},
            };
            // The first matching name wins. An unknown column falls out of the loop and throws
            // before anything is inserted or searched.
            for (const auto& [name, member] : cols) {
                if (str::sameTextStr(name, col)) {
                    return &(d.*member);
                }
            }
            throw Error("Documents has no text field '" + col + "'");
        };
        *assign(a->column) = a->text;
        cat->insertDocument(d);
        catalogue::SearchQuery q;
        q.where(catalogue::Condition::textSearch(a->column, a->search));
        // The catalogue holds just this one row, so a non-empty result means that the condition
        // holds for TEXT.
        printBool(options, !cat->searchDocuments(q).empty());
    });
}

const Registrar reg("words", setup);

} // namespace
} // namespace kiv::cli
