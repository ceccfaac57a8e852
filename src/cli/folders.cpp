// kiv folders and kiv folder: the folder tree as the catalogue holds it, and folder records.

#include "catalogue/drive_maps.h"
#include "cli/common.h"
#include "cli/interaction.h"
#include "cli/record_fields.h"
#include "population/folder_deletion.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::cli {
namespace {

// Shared by folders and the folder subcommands. The show and set subcommands take a whole key in
// one text, while folders and rm take the drive map and the path below it separately.
struct FoldersArgs
{
    std::string driveMap;
    std::string parent;
    std::string key;
    std::vector<std::string> assignments;
    std::string folderPath;
    bool yes = false;
    bool permanent = false;
};

// Without a drive map: the drive maps that have folder records. With one: the child folders of
// the drive map's root, or of PARENTPATH below it, in key order.
void listFolders(const GlobalOptions& options, const FoldersArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    if (a.driveMap.empty()) {
        Table t{{"DriveMap"}, {}};
        std::string last;
        cat->forEachFolder({}, [&](const catalogue::FolderRecord& f) {
            // Compares only with the previous record, so each drive map is listed once as long as
            // its folders arrive together: A, A, B gives A, B. The empty-table test lets the first
            // record in whatever its name, as last starts out empty.
            if (t.rows.empty() || !str::sameTextStr(f.driveMap, last)) {
                last = f.driveMap;
                t.add({f.driveMap});
            }
            return true;
        });
        printTable(options, t);
        return;
    }
    // PARENTPATH may be empty, which means the root of the drive map. Only direct children are
    // listed, not deeper levels.
    catalogue::FolderKey parent = folderOf(a.driveMap, a.parent);
    Table t{{"Folder"}, {}};
    for (const auto& f : cat->childFolders(parent)) {
        t.add({f.folder});
    }
    printTable(options, t);
}

// The folder counterpart of requireDocument: a missing record becomes an error, and callers get a
// copy they may change freely. The message joins the key with a backslash, the catalogue's own
// form, and showKey turns it into slashes.
catalogue::FolderRecord requireFolder(const catalogue::Store& cat, const catalogue::FolderKey& key)
{
    auto rec = cat.findFolder(key);
    if (!rec) {
        throw Error(fmt::format("Folder {} is not in the catalogue", showKey(key.driveMap + "\\" + key.path())));
    }
    return *rec;
}

void showFolder(const GlobalOptions& options, const FoldersArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::FolderRecord rec = requireFolder(*cat, parseFolderKey(a.key));
    Table t{{"Field", "Value"}, {}};
    for (auto& [name, value] : folderFields(rec)) {
        t.add({name, value});
    }
    printTable(options, t);
}

void setFolder(const GlobalOptions& options, const FoldersArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::FolderKey key = parseFolderKey(a.key);
    catalogue::FolderRecord rec = requireFolder(*cat, key);
    // Assignments are applied in the order typed, to the copy only. The single update after the
    // loop stores them together, so an exception at any of them leaves the stored record
    // unchanged.
    for (const auto& text : a.assignments) {
        auto [field, value] = splitAssignment(text);
        setFolderField(rec, field, value);
    }
    cat->updateFolder(rec.key(), rec);
}

// Deletes a folder: its directory to the Trash (or permanently), then its documents, thumbnails
// and record, as the Delete button of the Folder Info page does.
void removeFolder(const GlobalOptions& options, const FoldersArgs& a)
{
    auto cat = openCatalogue(options, Access::User);
    catalogue::FolderKey key = folderOf(a.driveMap, a.folderPath);
    population::FolderDeleteResult r = population::deleteFolder(*cat, key, cat->onNetwork(), [&](const std::string& q) {
        // The two questions are told apart by exact text, so this string must stay equal to the
        // one deleteFolder asks; otherwise the permanent deletion would be answered by --yes. As
        // it stands, --yes alone does not agree to deleting without the Trash.
        return q == "Delete permanently?" ? requireYesNo(q, a.permanent, "--permanent")
                                          : requireYesNo(q, a.yes, "--yes");
    });
    // Covers a deletion that never began, such as one declined at the question; no table is
    // printed then.
    if (!r.started) {
        throw Error("Nothing was deleted");
    }
    Table t{{"Directory deleted", "Documents deleted", "Thumbnails deleted"}, {}};
    t.add({r.directoryDeleted ? "yes" : "no", std::to_string(r.documentsDeleted), std::to_string(r.thumbnailsDeleted)});
    printTable(options, t);
}

void setup(CLI::App& app, GlobalOptions& options)
{
    auto a = std::make_shared<FoldersArgs>();
    auto* folders = app.add_subcommand("folders", "List child folders as the folder tree loads them");
    // Not required: without it listFolders takes its first branch and lists drive maps.
    folders->add_option("DRIVEMAP", a->driveMap, "Drive map name (none: the drive maps with folders)");
    folders->add_option("PARENTPATH", a->parent, "Folder below the root whose children are listed (A/B)");
    folders->callback([&options, a] { listFolders(options, *a); });

    auto* folder = app.add_subcommand("folder", "Show or change a folder record");
    folder->require_subcommand(1);
    auto* show = folder->add_subcommand("show", "Show every field of a folder record");
    show->add_option("KEY", a->key, "DRIVEMAP[/PARENT.../FOLDER]")->required();
    show->callback([&options, a] { showFolder(options, *a); });
    auto* set = folder->add_subcommand("set", "Set fields of a folder record");
    set->add_option("KEY", a->key, "DRIVEMAP[/PARENT.../FOLDER]")->required();
    set->add_option("FIELD=VALUE", a->assignments, "e.g. \"Folder Title=Annual reports\"")->required();
    set->callback([&options, a] { setFolder(options, *a); });
    auto* rm = folder->add_subcommand("rm", "Delete a folder: its directory to the Trash, then its records");
    rm->add_option("DRIVEMAP", a->driveMap, "Drive map name")->required();
    // Required, so leaving the path out is a usage error and not a request to delete the drive
    // map's root.
    rm->add_option("FOLDERPATH", a->folderPath, "Folder below the root (A/B)")->required();
    rm->add_flag("--yes", a->yes, "Answer Yes to \"Delete the folder ... and everything in it?\"");
    rm->add_flag("--permanent", a->permanent, "Answer Yes to \"Delete permanently?\" where there is no Trash");
    rm->callback([&options, a] { removeFolder(options, *a); });
}

// Registers folders and folder together, as setup adds both.
const Registrar reg("folders", setup);

} // namespace
} // namespace kiv::cli
