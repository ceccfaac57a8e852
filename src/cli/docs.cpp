// kiv docs and kiv doc: the document list of a folder, document records and the operations on
// documents' files.

#include "catalogue/drive_maps.h"
#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/record_fields.h"
#include "population/document_list.h"
#include "population/file_operations.h"
#include "util/datetime.h"
#include "util/error.h"
#include "util/files.h"
#include "util/system.h"

#include <fmt/format.h>
#include <iostream>
#include <unistd.h>

namespace kiv::cli {
namespace {

// One instance is shared by the docs command and all doc subcommands. Each callback reads only the
// members its own subcommand binds, so a member left at its default means the option was not
// given.
struct DocArgs
{
    std::string driveMap;
    std::string folder;
    bool subFolders = false;
    std::vector<std::string> keys;
    // The single key of show, set and view; the subcommands that take several documents fill keys
    // instead.
    std::string key;
    std::vector<std::string> assignments;
    std::string to;
    std::string folderPath;
    std::string overwrite;
    bool yes = false;
};

// Keeps the typed order and does not remove duplicates. The first malformed key throws, so callers
// that parse before acting touch no document when one of several keys is mistyped.
std::vector<catalogue::DocumentKey> parseKeys(const std::vector<std::string>& texts)
{
    std::vector<catalogue::DocumentKey> keys;
    for (const auto& t : texts) {
        keys.push_back(parseDocumentKey(t));
    }
    return keys;
}

// Builds the whole table before printing, so an exception while reading rows leaves no
// half-written output.
void listDocuments(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::FolderKey folder = folderOf(a.driveMap, a.folder);
    const Locale& locale = Locale::system();
    Table t{{"Sub-folders", "File name", "Doc type", "Title", "File date", "Time", "Size", "Status"}, {}};
    for (const auto& row : population::documentListRows(*cat, folder, a.subFolders)) {
        const auto& r = row.record;
        // A zero date leaves both the date and the time cell empty, instead of showing a date that
        // was never recorded.
        bool dated = !r.filedate.isZero();
        t.add({showKey(row.caption), r.fileName, r.documentType, r.title,
               dated ? str::dateToStrFmt({}, r.filedate, locale) : std::string(),
               dated ? formatDateTime("hh:nn:ss am/pm", r.filedate, locale) : std::string(), std::to_string(r.fileSize),
               r.status});
    }
    printTable(options, t);
}

// Turns a failed lookup into an error naming the key with slashes, so callers can use the record
// without testing for its absence. The record is returned by value; changing it does not change
// the catalogue until updateDocument is called.
catalogue::DocumentRecord requireDocument(const catalogue::Store& cat, const catalogue::DocumentKey& key)
{
    auto rec = cat.findDocument(key);
    if (!rec) {
        throw Error(fmt::format("Document {} is not in the catalogue", showKey(catalogue::keyPath(key))));
    }
    return *rec;
}

void showDocument(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::DocumentRecord rec = requireDocument(*cat, parseDocumentKey(a.key));
    Table t{{"Field", "Value"}, {}};
    for (auto& [name, value] : documentFields(rec)) {
        t.add({name, value});
    }
    printTable(options, t);
}

// Sets fields; "File name" renames the file and the record together.
void setDocument(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::DocumentKey key = parseDocumentKey(a.key);
    catalogue::DocumentRecord rec = requireDocument(*cat, key);
    // The new name is held back from the record because it also concerns the file on disk. If
    // "File name" is assigned twice, the last value wins.
    std::optional<std::string> newName;
    for (const auto& text : a.assignments) {
        auto [field, value] = splitAssignment(text);
        // The typed name is compared through documentFieldName, not directly, so that whatever
        // spelling it maps to "File name" takes the rename path.
        if (documentFieldName(field) == "File name") {
            newName = value;
        } else {
            setDocumentField(rec, field, value);
        }
    }
    // Assignments have so far changed only the copy in memory, so an exception in the loop above
    // leaves the catalogue as it was. The other fields are stored before the rename, which works
    // on the file and the catalogue together.
    cat->updateDocument(rec.key(), rec);
    if (newName) {
        population::renameDocument(*cat, rec.key(), *newName, cat->onNetwork());
    }
}

void removeDocuments(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    std::vector<catalogue::DocumentKey> keys = parseKeys(a.keys);
    bool first = true;
    // Questions are told apart by their order, not their text: the first call clears the flag, and
    // later calls ignore --yes. With --yes and two questions, the first is answered by the option
    // and the second still goes to askYesNo.
    population::DeleteResult r = population::deleteDocuments(*cat, keys, cat->onNetwork(), [&](const std::string& q) {
        bool isFirst = first;
        first = false;
        // The delete question takes --yes; "Delete permanently?" is asked on a terminal only.
        return isFirst ? requireYesNo(q, a.yes, "--yes") : askYesNo(q, false);
    });
    // Not started is a plain failure without a table; once started, the counts are printed even if
    // some documents failed.
    if (!r.started) {
        throw Error("Nothing was deleted");
    }
    printNotes(r.problems);
    Table t{{"Files deleted", "Records deleted"}, {}};
    t.add({std::to_string(r.filesDeleted), std::to_string(r.recordsDeleted)});
    printTable(options, t);
    // Thrown last, after the notes and the table, so the caller has the full result when kiv exits
    // with its problems status. Three problems give "3 documents were not deleted".
    if (!r.problems.empty()) {
        throw FinishedWithProblems(fmt::format("{} documents were not deleted", r.problems.size()));
    }
}

// Serves both cp and mv; the mode stored in the file list is all that differs between them.
void pasteDocuments(const GlobalOptions& options, const DocArgs& a, population::FileList::Mode mode)
{
    auto cat = openCatalogue(options, Access::User);
    population::FileList list;
    // The list lives only for this command. Document keys are parsed here and the target in the
    // call below, so a malformed key of either kind throws before pasteFileList runs or asks
    // anything.
    list.fill(mode, parseKeys(a.keys));
    population::PasteResult r =
        population::pasteFileList(*cat, list, parseFolderKey(a.to), cat->onNetwork(),
                                  [&](const std::string& q) { return requireYesNo(q, a.yes, "--yes"); });
    if (!r.started) {
        throw Error("Nothing was pasted");
    }
    printNotes(r.messages);
    printNotes(r.problems);
    Table t{{"Pasted"}, {}};
    for (const auto& p : r.pasted) {
        t.add({p});
    }
    printTable(options, t);
    // Messages and problems both stand for documents left unpasted, so they are added: two
    // messages and one problem report 3.
    if (size_t notPasted = r.messages.size() + r.problems.size(); notPasted > 0) {
        throw FinishedWithProblems(fmt::format("{} documents were not pasted", notPasted));
    }
}

void sendDocuments(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    population::FileList list;
    population::SendResult r = population::sendToFolder(*cat, list, parseKeys(a.keys), a.folderPath, cat->onNetwork(),
                                                        overwriteAnswers(a.overwrite));
    // A declined overwrite is the user's own answer, not a problem. It gets a note, but with
    // declined files alone the command still ends normally.
    for (const auto& d : r.declined) {
        printNotes({"not replaced: " + d});
    }
    printNotes(r.problems);
    Table t{{"Copied"}, {}};
    for (const auto& p : r.copied) {
        t.add({p});
    }
    printTable(options, t);
    if (!r.problems.empty()) {
        throw FinishedWithProblems(fmt::format("{} documents were not sent", r.problems.size()));
    }
}

void mailDocuments(const GlobalOptions& options, const DocArgs& a)
{
    // Opened before the temporary folder is made, so a refused user leaves no folder behind.
    auto cat = openCatalogue(options, Access::User);
    // Copies of awkwardly named files must outlive kiv: the mail program reads them later.
    std::string tmpl = sys::getTempDir() + "kiv-mail-XXXXXX";
    // mkdtemp replaces the XXXXXX in place and expects a C string, hence the writable copy with
    // its own terminating zero.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) {
        throw Error("Cannot create a folder for mail attachments in " + sys::getTempDir());
    }
    // Read back from the buffer, since tmpl still holds the unfilled pattern.
    std::string copyDir = buf.data();
    population::FileList list;
    population::MailResult r;
    // The keys are parsed inside the try, so a malformed one also gets the new folder removed.
    // rmdir deletes only an empty directory, so in both places below a folder that already holds
    // copies stays.
    try {
        r = population::sendByEmail(*cat, list, parseKeys(a.keys), cat->onNetwork(), copyDir);
    } catch (...) {
        ::rmdir(copyDir.c_str());
        // Rethrows the original exception, so the user sees why mailing failed and not the result
        // of the cleanup.
        throw;
    }
    ::rmdir(copyDir.c_str()); // only when no copy was made
    if (!r.note.empty()) {
        printNotes({r.note});
    }
}

void viewDocument(const GlobalOptions& options, const DocArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    population::viewDocument(*cat, parseDocumentKey(a.key), cat->onNetwork());
}

// The callbacks run after setup has returned. They hold the arguments through a shared_ptr copy,
// which keeps the bound members alive, but options by reference, so the caller must keep that
// object for as long as app is used.
void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<DocArgs>();
    auto* docs = app.add_subcommand("docs", "The document list of a folder");
    docs->add_option("DRIVEMAP", a->driveMap, "Drive map name")->required();
    docs->add_option("FOLDERKEY", a->folder, "Folder below the root (A/B; none for the root)");
    docs->add_flag("--subfolders", a->subFolders, "Also the documents of every folder below it");
    docs->callback([&options, a] { listDocuments(options, *a); });

    auto* doc = app.add_subcommand("doc", "Document records and the files they catalogue");
    // Exactly one subcommand must follow; "kiv doc" alone is a usage error.
    doc->require_subcommand(1);
    const char* keyHelp = "DRIVEMAP/PARENT.../FOLDER/FILE (\"/\" or \"\\\")";

    auto* show = doc->add_subcommand("show", "Show every field of a document record");
    show->add_option("KEYPATH", a->key, keyHelp)->required();
    show->callback([&options, a] { showDocument(options, *a); });

    auto* set = doc->add_subcommand("set", "Set fields of a document record (\"File name\" renames the file)");
    set->add_option("KEYPATH", a->key, keyHelp)->required();
    set->add_option("FIELD=VALUE", a->assignments, "e.g. Status=Checked \"Checked by=ANN\"")->required();
    set->callback([&options, a] { setDocument(options, *a); });

    auto* rm = doc->add_subcommand("rm", "Delete documents: files to the Trash, then their records");
    rm->add_option("KEYPATH", a->keys, keyHelp)->required();
    rm->add_flag("--yes", a->yes, "Answer Yes to \"Delete selected ... files from the harddisk?\"");
    rm->callback([&options, a] { removeDocuments(options, *a); });

    auto* cp = doc->add_subcommand("cp", "Copy documents (files and records) into a catalogued folder");
    cp->add_option("KEYPATH", a->keys, keyHelp)->required();
    // A named option because KEYPATH takes any number of values: a positional target would be read
    // as one more document.
    cp->add_option("--to", a->to, "Target folder DRIVEMAP[/PARENT.../FOLDER]")->required();
    cp->add_flag("--yes", a->yes, "Answer Yes to \"Copy and paste ... files to this folder?\"");
    cp->callback([&options, a] { pasteDocuments(options, *a, population::FileList::Mode::Copy); });

    auto* mv = doc->add_subcommand("mv", "Move documents (files and records) into a catalogued folder");
    mv->add_option("KEYPATH", a->keys, keyHelp)->required();
    mv->add_option("--to", a->to, "Target folder DRIVEMAP[/PARENT.../FOLDER]")->required();
    mv->add_flag("--yes", a->yes, "Answer Yes to \"Cut and paste ... files to this folder?\"");
    mv->callback([&options, a] { pasteDocuments(options, *a, population::FileList::Mode::Cut); });

    auto* send = doc->add_subcommand("send", "Copy documents' files to any folder (the catalogue is unchanged)");
    send->add_option("KEYPATH", a->keys, keyHelp)->required();
    send->add_option("--folder", a->folderPath, "Folder to copy the files into")->required();
    // Other words are rejected while the command line is parsed. When the option is left out,
    // overwriteAnswers receives an empty string.
    send->add_option("--overwrite", a->overwrite, "Answer to \"Overwrite existing file ...?\"")
        ->check(CLI::IsMember({"yes", "no", "all"}));
    send->callback([&options, a] { sendDocuments(options, *a); });

    auto* mail = doc->add_subcommand("mail", "Open the mail program with documents' files attached");
    mail->add_option("KEYPATH", a->keys, keyHelp)->required();
    mail->callback([&options, a] { mailDocuments(options, *a); });

    auto* view = doc->add_subcommand("view", "Open a document's file with its associated program");
    view->add_option("KEYPATH", a->key, keyHelp)->required();
    view->callback([&options, a] { viewDocument(options, *a); });
}

// One registration covers both docs and doc, since setup adds the two commands.
const Registrar reg("docs", setup);

} // namespace
} // namespace kiv::cli
