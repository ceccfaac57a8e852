#pragma once

// A population run: fills the catalogue from a drive map's folder tree (population mode) or
// refreshes the thumbnails of its images (thumbnail mode).
//
// The run belongs to whoever drives it (the population dialog, kiv populate, the robot):
// prepare() makes the checks of the OK button and may ask whether to add the drive map;
// execute() walks the tree and writes the records in transactions of about a second of work
// each (other writers get the catalogue between them), the last one committed also after an
// error or an abort, so records written before stay. While it runs, a note beside the catalogue
// file says that a population of the drive map is writing (writer_note.h). Files that cannot be
// read are collected and reported while the run goes on; catalogue errors end it.
//
// Threads: execute() may run on a worker thread. The progress callback is called on that
// thread; requestAbort() may be called from any thread. The catalogue must not be used by
// anything else while execute() runs.

#include "catalogue/store.h"
#include "population/add_file.h"
#include "util/files.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kiv::population {

// The inputs of a run, as the population dialog collects them.
struct PopulationInputs
{
    std::string driveMap;                        // "Drive": name of the drive map (new names are offered for adding)
    std::string folderPath;                      // "Folder path": the drive map's Path
    std::string networkPath;                     // "Network path": the drive map's Network Path
    std::string parentFolders;                   // start folder below the root ("\" or "/" between names); empty: all
    bool retrieveXmp = false;                    // the RetrieveXmp setting
    std::vector<std::string> excludedExtensions; // with their periods, letter case ignored
    bool thumbnailMode = false;                  // refresh thumbnails only

    bool useNetwork = false;    // the network-paths flag: drive maps resolve through Network Path
    bool includeHidden = false; // the IncludeHiddenFiles setting
    thumbnails::ThumbnailSettings thumbnails;
    // The user may add a drive map (Security "Admin"); without it a drive map the catalogue does
    // not know is refused before the "Add drive mapping to the database?" question.
    bool mayAddDriveMap = true;
};

// Puts a known drive map's Path and Network Path into the inputs, as choosing it in the dialog
// does. Returns false (inputs unchanged) for a drive map the catalogue does not know.
bool presetDriveMapPaths(const catalogue::Store& catalogue, PopulationInputs& inputs);

enum class RunStatus {
    Completed, // every line was handled
    Aborted,   // the abort flag ended the run; records written before are kept
    Failed,    // a catalogue error ended the run (see PopulationResult::error)
};

struct RunProblem
{
    std::string path;
    std::string message; // for the user, naming the path
};

struct PopulationStats
{
    int64_t lines = 0;              // listing lines (folders count twice)
    int64_t linesDone = 0;          // lines handled before the run ended
    int64_t foldersAdded = 0;       // folder records added (the root record included)
    int64_t documentsAdded = 0;     // document records added
    int64_t documentsRefreshed = 0; // records refreshed from a newer file, or given a new size
    int64_t documentsUnchanged = 0; // records that were current
    int64_t thumbnailsStored = 0;   // thumbnails made and stored
    int64_t skipped = 0;            // entries not catalogued: "$" or "~", excluded, names not keyed
    int64_t vanished = 0;           // files gone between listing and reading
    int64_t filesRead = 0;          // files opened to read their content (metadata, thumbnails)
};

struct PopulationResult
{
    RunStatus status = RunStatus::Completed;
    std::string error;        // Failed: the catalogue's message
    bool committed = true;    // false when the last batch was not saved (its commit failed, or the
                              // catalogue rolled it back); stats then count only what was saved
    int64_t batchesSaved = 0; // transactions of the run committed (0 with committed false: nothing saved)
    std::string root;         // the root the run used
    std::string startFolder;
    PopulationStats stats;
    // Unreadable folders and files, images that cannot be decoded, XMP packets that do not
    // parse, names that cannot be keyed; in the order met.
    std::vector<RunProblem> problems;
};

class PopulationRun
{
  public:
    using ProgressFn = std::function<void(int64_t line, int64_t count)>;
    using DocumentWrittenFn = std::function<void(const catalogue::DocumentKey& key, RecordPlan plan)>;

    PopulationRun(catalogue::Store& catalogue, PopulationInputs inputs);
    ~PopulationRun();
    PopulationRun(const PopulationRun&) = delete;
    PopulationRun& operator=(const PopulationRun&) = delete;

    // Called before every listing line with its 1-based number and the number of lines, which is
    // 0 while the tree is still being listed (the run writes records while the walk goes on).
    void setProgress(ProgressFn progress) { m_progress = std::move(progress); }
    // Called after each document record the run adds or changes (plan Insert, Refresh or
    // UpdateSize; never for a current record), with the key as listed. It runs on the thread
    // running execute(), inside the run's transaction, so what it writes to the catalogue is
    // committed or lost together with the record. A kiv::Error it throws ends the run as a
    // catalogue error.
    void setDocumentWritten(DocumentWrittenFn written) { m_documentWritten = std::move(written); }
    // Answers "Add drive mapping to the database?" (true: Yes). Without one the answer is No.
    void setQuestion(files::ConfirmFn question) { m_question = std::move(question); }
    // Threads that read files and make thumbnails (0: one per processor).
    void setWorkerThreads(int threads) { m_workerThreads = threads; }
    // The work of one transaction: committed after the first line that ends this long after the
    // transaction began (1 s unless changed; 0 commits after every line).
    void setBatchInterval(std::chrono::milliseconds interval) { m_batchInterval = interval; }

    // The OK checks, in order: clears the abort flag; throws kiv::Error "Drive mapping must be
    // specified", "Folder path must be specified" (network-paths flag off) or "Network path must
    // be specified" (flag on), "Folder path does not exists" (the root the run will use is not a
    // directory). For an unknown drive map asks "Add drive mapping to the database?": No returns
    // false (nothing done); Yes stores the drive map (validated: a name of at most 12
    // characters, absolute paths). Returns true when execute() may run.
    bool prepare();

    // Walks the tree and writes the records in batches (or inside the caller's active
    // transaction, which is then left open and never committed). A folder or document record that matches a listed name
    // only ignoring letter case (renamed on disk from "reports" to "Reports") takes the listed spelling, with the
    // Parent folders and Folder of everything below it and of its thumbnails; every other field is kept. Requires a
    // successful prepare(). Never throws for file or catalogue errors: they are in the result.
    PopulationResult execute();

    // prepare() and, when it returns true, execute(). Returns nullopt when the question was
    // answered No.
    std::optional<PopulationResult> run();

    // Ends the run before the next line. Thread-safe.
    void requestAbort() { m_abort.store(true); }
    bool abortRequested() const { return m_abort.load(); }

    // The root resolved by prepare().
    const std::string& root() const { return m_root; }

    // The run's transaction in batches (population_run.cpp).
    struct Batches;

  private:
    void populate(PopulationResult& result, Batches& batches);
    void refreshThumbnails(PopulationResult& result, Batches& batches);

    catalogue::Store& m_catalogue;
    PopulationInputs m_inputs;
    ProgressFn m_progress;
    DocumentWrittenFn m_documentWritten;
    files::ConfirmFn m_question;
    int m_workerThreads = 0;
    std::chrono::milliseconds m_batchInterval{1000};
    std::atomic<bool> m_abort{false};
    bool m_prepared = false;
    std::string m_root;
};

} // namespace kiv::population
