#pragma once

// Helpers shared by the kiv command groups: opening the catalogue with the user check, printing
// tables as tab-separated text or JSON, and reading keys typed with "/" or "\".

#include "catalogue/catalogue_location.h"
#include "cli/registry.h"
#include "util/error.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::cli {

// kiv's exit statuses, the same for every command.
enum ExitStatus : int {
    kExitDone = 0,         // everything asked was done
    kExitFailed = 1,       // the command failed; its message says what, if anything, was kept
    kExitUsage = 2,        // the command line is wrong (unknown command or option, missing argument)
    kExitWithProblems = 3, // a run finished, but some entries had problems (a note for each on stderr)
};

// Thrown at the end of a run that did all it could while some entries had problems: the notes
// and the result table are already printed; kiv exits with kExitWithProblems and this message.
class FinishedWithProblems : public Error
{
  public:
    using Error::Error;
};

// What a command needs of the current user.
enum class Access {
    None,  // no user check (e.g. kiv init)
    User,  // a known, enabled user
    Admin, // a known, enabled user with Security "Admin"
};

// Where the command's catalogue is: --catalogue DIR or postgresql://..., resolved as
// resolveCatalogueLocation does.
catalogue::CatalogueLocation catalogueLocation(const GlobalOptions& options);
// The local catalogue directory the command works on (wynkiv.ini, logs/, and kiv.db unless the
// catalogue is on a server).
std::string catalogueDir(const GlobalOptions& options);

// The current user's id: the login name of the process owner.
std::string currentUserId();

// Opens the catalogue of the options, in its directory or on its server (throws kiv::Error "No
// catalogue in DIR ..." when there is none) and checks the current user: unknown or Disabled
// users are refused with "You have no rights to use the application"; Admin commands also need
// Security "Admin" ("This command needs Admin rights"). A catalogue file on a network file system
// gets a note on stderr.
std::unique_ptr<catalogue::Store> openCatalogue(const GlobalOptions& options, Access access = Access::User);

// A result table: a header and rows of texts.
struct Table
{
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    void add(std::vector<std::string> row) { rows.push_back(std::move(row)); }
};

// Prints the table: tab-separated with a header line through the one table writer (backslash,
// tab, CR and LF inside values written as \\, \t, \r, \n: see table_writer.h), or with --json
// as an array of objects keyed by the header.
void printTable(const GlobalOptions& options, const Table& table);
// Prints a list of texts one per line, escaped as table cells, or with --json as an array of strings.
void printList(const GlobalOptions& options, const std::vector<std::string>& items);
// Prints one value on its own line, or with --json as a JSON string.
void printText(const GlobalOptions& options, const std::string& text);
// Prints true/false, or with --json the JSON boolean.
void printBool(const GlobalOptions& options, bool value);

// A document key typed as DRIVEMAP/PARENT.../FOLDER/FILE with "/" or "\".
catalogue::DocumentKey parseDocumentKey(std::string_view text);
// A folder typed as DRIVEMAP[/PARENT.../FOLDER] with "/" or "\".
catalogue::FolderKey parseFolderKey(std::string_view text);
// A catalogue key text (backslashes) as shown to a person (slashes).
std::string showKey(std::string_view keyText);

// A date-time as shown by kiv: "YYYY-MM-DD HH:MM:SS", empty for the zero date.
std::string showDateTime(const DateTime& d);
// A date as shown by kiv: "YYYY-MM-DD", empty for the zero date.
std::string showDate(const DateTime& d);

} // namespace kiv::cli
