#include "population/population_run.h"

#include "catalogue/drive_maps.h"
#include "catalogue/prepared_words.h"
#include "catalogue/writer_note.h"
#include "population/file_names.h"
#include "population/listing.h"
#include "population/skip_rules.h"
#include "population/work_pool.h"
#include "thumbnails/thumbnail.h"
#include "util/error.h"
#include "util/files.h"
#include "util/strings.h"
#include "util/system.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace kiv::population {

// The run's transaction in batches and the counts of what the committed batches saved.
struct PopulationRun::Batches
{
    Batches(catalogue::Store& store, std::chrono::milliseconds interval) : store(store), tx(store, interval) {}

    // Before a line's records are written.
    void beforeLine() { tx.begin(); }
    // After a line: commits when the batch is due, or once when the listing has just ended in a
    // large run still in its first batch (see kListedLinesForEarlyCommit); notes what is saved.
    void afterLine(const PopulationStats& stats, int64_t linesListed)
    {
        bool early = false;
        const int64_t earlyAt =
            store.keepsWriteAheadLog() ? kListedLinesForEarlyCommitWithLog : kListedLinesForEarlyCommit;
        if (!earlyCommitDone && linesListed >= earlyAt) {
            earlyCommitDone = true;
            early = tx.batchesCommitted() == 0;
        }
        if (early ? tx.commitBatch() : tx.commitIfDue()) {
            saved = stats;
            if (early) {
                store.copyLogSoon();
            }
        }
    }
    // The counts of records written back to those of the last committed batch (the open one was lost).
    void forgetUnsaved(PopulationStats& stats) const
    {
        stats.foldersAdded = saved.foldersAdded;
        stats.documentsAdded = saved.documentsAdded;
        stats.documentsRefreshed = saved.documentsRefreshed;
        stats.thumbnailsStored = saved.thumbnailsStored;
    }

    // A run shorter than a batch writes all its records in one transaction, and the log is copied
    // into the catalogue file only after it, when the catalogue closes. Committing once when the
    // listing has ended (the writer is then about a third of the lines behind) lets the log's
    // checkpointer copy the records so far, and flush them to disk, while the run writes the rest:
    // a first population of /usr (167,000 lines) ended 5% sooner, one of a 20,000-file tree 2%
    // sooner. A run of a few hundred lines would only pay for the commit. A store without such a
    // log (a server) commits early only in large runs: there the commit and the stamps read again
    // after it cost a first population of 20,000 files a seventh more.
    static constexpr int64_t kListedLinesForEarlyCommitWithLog = 5000;
    static constexpr int64_t kListedLinesForEarlyCommit = 50000;

    catalogue::Store& store;
    catalogue::BatchedTransaction tx;
    PopulationStats saved;
    bool earlyCommitDone = false;
};

namespace {

// Lines decided (records looked up, slow reads started) ahead of the line being written.
constexpr size_t kLookahead = 1024;
// The threads that list the tree and read the files run this many nice levels below the run's
// own thread, which writes the records. The writer is the run's bottleneck: at equal priority
// the helpers, which only need to stay ahead of it, take half of its processor while they list
// a large tree, and the writer is left with the rest of the work after them (on two cores a
// 200,000-file run took about a tenth longer).
constexpr int kHelperNice = 10;
// Reads queued per worker thread at most.
constexpr size_t kJobsPerThread = 4;
// Done listing lines are handed back to their source in groups of this many.
constexpr size_t kReleaseEvery = 1024;
// Listing lines held at most, listed but not yet handed back: the walk, many times faster than
// the writer, pauses there until half of them are written, so that a run's memory stays flat
// however large the tree (a million-file tree would otherwise be held nearly whole). Far above
// what the look-ahead and the release groups need, so the writer never waits for the walk.
constexpr size_t kListedAhead = 128 * 1024;
// Decided lines held at most: the deciding thread, which also splits each kept line's key and
// words (a few hundred bytes a line), pauses there until half of them are written. Far above what
// the look-ahead, the release groups and a listing piece need.
constexpr size_t kDecidedAhead = 16 * 1024;

// True when the catalogue holds a document record in folder or in a folder below it.
bool holdsDocuments(const catalogue::Store& store, const catalogue::FolderKey& folder)
{
    bool any = false;
    auto found = [&any](const catalogue::DocumentRecord&) {
        any = true;
        return false;
    };
    store.forEachFolderDocument(folder, found);
    if (!any) {
        store.forEachDocumentBelow(folder, found);
    }
    return any;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folder and file names compare as the catalogue's keys do: ASCII letters without case.
void appendFolded(std::string& out, std::string_view s)
{
    for (char c : s) {
        out += str::lowerAscii(c);
    }
}

std::string foldedFolderKey(std::string_view parentFolders, std::string_view folder)
{
    std::string k;
    k.reserve(parentFolders.size() + folder.size() + 1);
    appendFolded(k, parentFolders);
    k += '\0';
    appendFolded(k, folder);
    return k;
}

std::string foldedName(std::string_view name)
{
    std::string k;
    k.reserve(name.size());
    appendFolded(k, name);
    return k;
}

// "A/B\C/" in either notation as the catalogue's "A\B\C".
std::string normaliseFolderPath(std::string_view text)
{
    std::string s = str::replaceChar(text, '/', '\\');
    size_t b = s.find_first_not_of('\\');
    size_t e = s.find_last_not_of('\\');
    if (b == std::string::npos) {
        return {};
    }
    return s.substr(b, e - b + 1);
}

// Files read together by one worker job: reading a small file takes a few system calls, less
// than waking a worker thread for a job, and each wake-up costs the writing thread too (512 took
// 3-4% off a first population against 128).
constexpr size_t kReadBatchSize = 512;
// A batch goes to the workers at the latest when this many more lines have been decided after
// its first one, so that it is read well before the run applies its lines (the lines are decided
// up to kLookahead ahead) also where few of the lines are files to read.
constexpr size_t kReadBatchLines = 512;

// The folder of the files a worker reads one after another, held open so that each file's
// extended attributes are reached by its name below it instead of by its whole path.
class OpenFolder
{
  public:
    OpenFolder() = default;
    ~OpenFolder() { close(); }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // A descriptor of the folder holding path, or -1 when it cannot be opened.
    int of(const std::string& path)
    {
        const std::string_view dir = std::string_view(path).substr(0, path.rfind('/'));
        if (dir != m_dir) {
            close();
            m_dir.assign(dir);
            m_fd = ::open(m_dir.empty() ? "/" : m_dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        return m_fd;
    }

  private:
    void close()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = -1;
    }

    std::string m_dir;
    int m_fd = -1;
};

struct ReadBatch
{
    // The listed files; they stay listed until the lines that read them are applied, and each
    // of those waits for the whole batch.
    std::vector<const FileFacts*> files;
    bool retrieveXmp = false;
    size_t firstLine = 0; // the number of lines decided before its first one
    std::future<std::vector<ExtractOutcome>> future;
    std::vector<ExtractOutcome> outcomes;
    bool submitted = false;
    bool collected = false;

    void submit(WorkPool& pool)
    {
        submitted = true;
        future = pool.submit([files = std::move(files), xmp = retrieveXmp] {
            std::vector<ExtractOutcome> out;
            out.reserve(files.size());
            OpenFolder folder;
            for (const FileFacts* f : files) {
                out.push_back(extractForRecord(f->path, xmp, f->size, folder.of(f->path)));
            }
            return out;
        });
    }

    ExtractOutcome take(WorkPool& pool, size_t index)
    {
        if (!submitted) {
            submit(pool);
        }
        if (!collected) {
            outcomes = future.get();
            collected = true;
        }
        return std::move(outcomes[index]);
    }
};

// One listing line on its way through the run.
struct Pending
{
    enum class Kind { Skip, Folder, File, Image } kind = Kind::Skip;
    const FileFacts* entry = nullptr;
    EntryFilter::Decision* decided = nullptr;          // the skip rules' decision when made while listing
    catalogue::DocumentKey* listedKey = nullptr;       // the key split while listing (no driveMap), if any
    catalogue::PreparedWords* fileNameWords = nullptr; // File: its name's words, when split while listing
    std::string skipMessage;                           // Skip: the report of a name that cannot be keyed
    catalogue::DocumentKey key;                        // Folder: driveMap, parentFolders and folder only
    RecordPlan plan = RecordPlan::Unchanged;
    std::string storedName;           // File: the record's File name when it differs from the file's in letter case
    std::shared_ptr<ReadBatch> batch; // where the file is read (Refresh and Insert)
    size_t batchIndex = 0;
    bool opensBatch = false; // the first line of its batch (counts the batch's job)
    bool wantThumbnail = false;
    std::future<std::optional<thumbnails::Thumbnail>> thumbnail;

    size_t jobs() const { return (opensBatch ? 1 : 0) + (thumbnail.valid() ? 1 : 0); }
};

// The state shared by both modes: progress, abort, the look-ahead window and the readers.
// The listing lines of a run, as the loop below reads them: line i (0-based) or nullptr past the
// last one. count() is the number of lines once they are all known, 0 before.
class LineSource
{
  public:
    virtual ~LineSource() = default;
    // Waits until line i is listed or the listing has ended.
    virtual const FileFacts* line(size_t i) = 0;
    // Line i when it is listed already; never waits.
    virtual const FileFacts* lineIfListed(size_t i) = 0;
    virtual int64_t count() const = 0;
    // The skip-rule decision for line i when the source made it already (line i is listed).
    virtual EntryFilter::Decision* decided(size_t) { return nullptr; }
    // The key of line i split from its decision's key path when the source did so already (a
    // kept line only): parentFolders, folder and, for a file, fileName; driveMap stays empty.
    virtual catalogue::DocumentKey* listedKey(size_t) { return nullptr; }
    // The words of line i's file name, when the source split them already (a kept file only).
    virtual catalogue::PreparedWords* listedWords(size_t) { return nullptr; }
    // Lines before `end` are done with: the source may free them.
    virtual void release(size_t /*end*/) {}
};

// Lines listed in full beforehand.
class ListedLines : public LineSource
{
  public:
    explicit ListedLines(const std::vector<FileFacts>& entries) : m_entries(entries) {}
    const FileFacts* line(size_t i) override { return lineIfListed(i); }
    const FileFacts* lineIfListed(size_t i) override { return i < m_entries.size() ? &m_entries[i] : nullptr; }
    int64_t count() const override { return static_cast<int64_t>(m_entries.size()); }

  private:
    const std::vector<FileFacts>& m_entries;
};

// Lines of a tree being listed while the run writes the records of the lines listed so far. One
// thread walks the tree, a second applies the skip rules to the lines in order (they depend only
// on the lines before), and the run's thread takes the decided lines: walking, deciding and
// writing overlap. The listing problems arrive with the lines and are added to the result in the
// order met.
class ListingFeed : public LineSource
{
  public:
    ListingFeed(std::string dir, ListOptions options, EntryFilter filter, PopulationResult& result)
        : m_result(result), m_filter(std::move(filter)),
          m_walker([this, dir = std::move(dir), options = std::move(options)] { walk(dir, options); }),
          m_decider([this] { decideAll(); })
    {
    }

    ~ListingFeed() override
    {
        {
            std::lock_guard lock(m_rawMutex);
            m_stop = true;
            m_rawArrived.notify_one();
        }
        {
            std::lock_guard lock(m_roomMutex);
            m_roomStop = true;
            m_listed.room.notify_one();
            m_decided.room.notify_one();
        }
        m_walker.join();
        m_decider.join();
    }

    // Line i once line i + 1 is listed too or the listing is complete: by the last line the
    // count is known, so the progress of a run always ends at its total.
    const FileFacts* line(size_t i) override
    {
        while (i + 1 >= m_end && !m_complete) {
            std::unique_lock lock(m_mutex);
            m_arrived.wait(lock, [this] { return !m_pieces.empty() || m_done; });
            takeLocked();
        }
        if (i >= m_end) {
            rethrow();
            return nullptr;
        }
        return &at(i).entries[i - m_starts[m_cursor]];
    }

    const FileFacts* lineIfListed(size_t i) override
    {
        if (i >= m_end) {
            std::lock_guard lock(m_mutex);
            takeLocked();
        }
        return i < m_end ? &at(i).entries[i - m_starts[m_cursor]] : nullptr;
    }

    int64_t count() const override { return m_complete ? static_cast<int64_t>(m_end) : 0; }

    EntryFilter::Decision* decided(size_t i) override { return &at(i).decisions[i - m_starts[m_cursor]]; }

    catalogue::DocumentKey* listedKey(size_t i) override { return &at(i).keys[i - m_starts[m_cursor]]; }

    catalogue::PreparedWords* listedWords(size_t i) override
    {
        catalogue::PreparedWords& w = at(i).words[i - m_starts[m_cursor]];
        return w.ready() ? &w : nullptr;
    }

    // Done lines are freed as the run goes: a large tree's listing is never held whole, and the
    // walking and deciding threads reuse the memory instead of touching new pages.
    void release(size_t end) override
    {
        size_t released = 0;
        while (!m_held.empty() && m_starts.front() + m_held.front().entries.size() <= end) {
            released += m_held.front().entries.size();
            m_held.pop_front();
            m_starts.pop_front();
        }
        m_cursor = 0;
        if (released > 0) {
            std::lock_guard lock(m_roomMutex);
            m_listed.handBack(released);
            m_decided.handBack(released);
        }
    }

  private:
    struct Piece
    {
        std::vector<FileFacts> entries;
        std::vector<ListingProblem> problems;
        std::vector<EntryFilter::Decision> decisions;
        std::vector<catalogue::DocumentKey> keys;    // for kept lines; see listedKey
        std::vector<catalogue::PreparedWords> words; // for kept files; see listedWords
    };

    // Lines held by one side of the feed (listed, or decided) until the run hands them back, and
    // the number at which that side waits until half of them are. Guarded by m_roomMutex.
    struct HeldLines
    {
        explicit HeldLines(size_t limit) : limit(limit) {}

        const size_t limit;
        size_t held = 0;
        bool waits = false;
        std::condition_variable room;

        // Counts count more lines as held, waiting first while limit are held until half of them
        // are handed back or stop is set.
        void add(std::unique_lock<std::mutex>& lock, size_t count, const bool& stop)
        {
            if (held >= limit) {
                waits = true;
                room.wait(lock, [&] { return stop || held <= limit / 2; });
                waits = false;
            }
            held += count;
        }
        void handBack(size_t count)
        {
            held -= count;
            if (waits && held <= limit / 2) {
                room.notify_one();
            }
        }
    };

    // The walking thread.
    // Counts count more lines as listed, waiting first while kListedAhead are held (see HeldLines).
    void waitForRoom(size_t count)
    {
        std::unique_lock lock(m_roomMutex);
        m_listed.add(lock, count, m_roomStop);
    }

    void walk(const std::string& dir, const ListOptions& options)
    {
        sys::lowerThreadPriority(kHelperNice);
        std::exception_ptr error;
        try {
            listFiles(dir, options, [this](std::vector<FileFacts>&& entries, std::vector<ListingProblem>&& problems) {
                waitForRoom(entries.size());
                std::lock_guard lock(m_rawMutex);
                if (m_stop) {
                    return false;
                }
                m_raw.push_back({std::move(entries), std::move(problems), {}, {}, {}});
                m_rawArrived.notify_one();
                return true;
            });
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(m_rawMutex);
        m_rawError = error;
        m_rawDone = true;
        m_rawArrived.notify_one();
    }

    // The deciding thread.
    void decideAll()
    {
        sys::lowerThreadPriority(kHelperNice);
        std::deque<Piece> work;
        for (;;) {
            bool last = false;
            {
                std::unique_lock lock(m_rawMutex);
                m_rawArrived.wait(lock, [this] { return !m_raw.empty() || m_rawDone || m_stop; });
                if (m_stop) {
                    return;
                }
                for (Piece& piece : m_raw) {
                    work.push_back(std::move(piece));
                }
                m_raw.clear();
                last = m_rawDone;
            }
            while (!work.empty()) {
                if (!waitToDecide(work.front().entries.size())) {
                    return;
                }
                decide(work.front());
                std::lock_guard lock(m_mutex);
                m_pieces.push_back(std::move(work.front()));
                work.pop_front();
                m_arrived.notify_one();
            }
            if (last) {
                std::lock_guard lock(m_mutex);
                {
                    std::lock_guard rawLock(m_rawMutex);
                    m_error = m_rawError;
                }
                m_done = true;
                m_arrived.notify_one();
                return;
            }
        }
    }

    // Counts count more lines as decided, waiting first while kDecidedAhead are held (see
    // HeldLines). False when the feed stops.
    bool waitToDecide(size_t count)
    {
        std::unique_lock lock(m_roomMutex);
        m_decided.add(lock, count, m_roomStop);
        return !m_roomStop;
    }

    void decide(Piece& piece)
    {
        piece.decisions.reserve(piece.entries.size());
        piece.keys.resize(piece.entries.size());
        piece.words.resize(piece.entries.size());
        for (size_t i = 0; i < piece.entries.size(); ++i) {
            piece.decisions.push_back(m_filter.check(piece.entries[i]));
            if (splitKey(piece.entries[i], piece.decisions.back(), piece.keys[i])) {
                piece.words[i] = catalogue::PreparedWords(piece.keys[i].fileName);
            }
        }
    }

    // The key of a kept line, split here rather than on the writing thread, which is the run's
    // bottleneck. The key path is not needed after that. True for a kept file.
    static bool splitKey(const FileFacts& e, EntryFilter::Decision& d, catalogue::DocumentKey& key)
    {
        if (d.reason != SkipReason::None) {
            return false;
        }
        auto [dir, name] = catalogue::splitAtLastSeparator(d.keyPath);
        if (!e.isFolder) {
            key.fileName = name;
            std::tie(dir, name) = catalogue::splitAtLastSeparator(dir);
        }
        key.parentFolders = dir;
        key.folder = name;
        std::string().swap(d.keyPath);
        return !e.isFolder;
    }

    // Moves what has arrived to the reading side (the lines keep their addresses: the pieces are
    // held as they came). True when anything arrived.
    bool takeLocked()
    {
        bool any = !m_pieces.empty();
        for (Piece& piece : m_pieces) {
            for (auto& p : piece.problems) {
                m_result.problems.push_back({std::move(p.path), std::move(p.message)});
            }
            if (piece.entries.empty()) {
                continue;
            }
            m_starts.push_back(m_end);
            m_end += piece.entries.size();
            m_held.push_back(std::move(piece));
        }
        m_pieces.clear();
        m_complete = m_done;
        return any;
    }

    // The held piece of line i (listed and not released), which also becomes the cursor. The
    // lines are mostly asked for in order, so the cursor's piece or the next one is tried first.
    Piece& at(size_t i)
    {
        auto holds = [&](size_t k) {
            return k < m_held.size() && m_starts[k] <= i && i < m_starts[k] + m_held[k].entries.size();
        };
        if (!holds(m_cursor)) {
            if (holds(m_cursor + 1)) {
                ++m_cursor;
            } else {
                m_cursor =
                    static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), i) - m_starts.begin()) - 1;
            }
        }
        return m_held[m_cursor];
    }

    void rethrow()
    {
        if (m_error) {
            std::rethrow_exception(std::exchange(m_error, nullptr));
        }
    }

    PopulationResult& m_result;
    EntryFilter m_filter; // the deciding thread's
    // From the walking thread to the deciding thread, under m_rawMutex.
    // The lines listed and those decided, not yet handed back; the walk and the deciding thread
    // wait on their rooms.
    std::mutex m_roomMutex;
    HeldLines m_listed{kListedAhead};
    HeldLines m_decided{kDecidedAhead};
    bool m_roomStop = false;
    std::mutex m_rawMutex;
    std::condition_variable m_rawArrived;
    std::vector<Piece> m_raw;
    bool m_rawDone = false;
    bool m_stop = false;
    std::exception_ptr m_rawError;
    // From the deciding thread to the reading side, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Piece> m_pieces;
    bool m_done = false;
    std::exception_ptr m_error;
    // The reading side's own: the pieces of the lines not yet released and the line each starts
    // with; m_end is one past the last line held.
    std::deque<Piece> m_held;
    std::deque<size_t> m_starts;
    size_t m_end = 0;
    size_t m_cursor = 0;
    bool m_complete = false;
    std::thread m_walker;
    std::thread m_decider;
};

// The loop over the listing lines: each line is decided (skip rules, record look-up, reads
// started on the worker threads) up to kLookahead lines ahead, then applied (records written)
// in order on this thread.
class LineLoop
{
  public:
    LineLoop(LineSource& lines, PopulationResult& result, const PopulationRun::ProgressFn& progress,
             const std::atomic<bool>& abort, WorkPool& pool, PopulationRun::Batches& batches)
        : m_lines(lines), m_result(result), m_progress(progress), m_abort(abort), m_pool(pool), m_batches(batches),
          m_maxJobs(kJobsPerThread * static_cast<size_t>(pool.threadCount()))
    {
    }

    template <class Decide, class Apply> void run(Decide decide, Apply apply)
    {
        size_t next = 0;
        size_t jobs = 0;
        std::deque<Pending> window;
        try {
            for (size_t i = 0;; ++i) {
                // Asked even when the look-ahead already took the line: the last line waits for the
                // end of the listing, so that its progress carries the total.
                if (!m_lines.line(i)) {
                    break; // the last line is done
                }
                if (m_progress) {
                    m_progress(static_cast<int64_t>(i + 1), m_lines.count());
                }
                if (m_abort.load()) {
                    m_result.status = RunStatus::Aborted;
                    break;
                }
                while (next <= i || (next < i + kLookahead && jobs < m_maxJobs)) {
                    const FileFacts* entry = next <= i ? m_lines.line(next) : m_lines.lineIfListed(next);
                    if (!entry) {
                        break;
                    }
                    Pending p;
                    p.entry = entry;
                    p.decided = m_lines.decided(next);
                    p.listedKey = m_lines.listedKey(next);
                    p.fileNameWords = m_lines.listedWords(next);
                    decide(p);
                    jobs += p.jobs();
                    window.push_back(std::move(p));
                    ++next;
                }
                Pending p = std::move(window.front());
                window.pop_front();
                jobs -= p.jobs();
                m_batches.beforeLine();
                apply(p);
                ++m_result.stats.linesDone;
                m_batches.afterLine(m_result.stats, m_lines.count());
                if ((i + 1) % kReleaseEvery == 0) {
                    m_lines.release(i + 1);
                }
            }
        } catch (...) {
            m_pool.cancelPending();
            throw;
        }
        m_pool.cancelPending();
        m_result.stats.lines += m_lines.count() > 0 ? m_lines.count() : static_cast<int64_t>(next);
    }

  private:
    LineSource& m_lines;
    PopulationResult& m_result;
    const PopulationRun::ProgressFn& m_progress;
    const std::atomic<bool>& m_abort;
    WorkPool& m_pool;
    PopulationRun::Batches& m_batches;
    size_t m_maxJobs;
};

void addListingProblems(const Listing& listing, PopulationResult& result, std::unordered_set<std::string>* seen)
{
    for (const auto& p : listing.problems) {
        if (seen && !seen->insert(p.path).second) {
            continue;
        }
        result.problems.push_back({p.path, p.message});
    }
}

// Counts a file left out and reports a name that cannot be keyed.
void skipped(const Pending& p, PopulationResult& result)
{
    if (!p.skipMessage.empty()) {
        result.problems.push_back({p.entry->path, p.skipMessage});
    }
    if (!p.entry->isFolder) {
        ++result.stats.skipped;
    }
}

// Stores the thumbnail made for a line. A thumbnail that could not be made (an image that
// does not decode, a thumbnail that cannot be encoded) is a problem of that file; catalogue
// errors end the run.
void storeMadeThumbnail(catalogue::Store& catalogue, Pending& p, PopulationResult& result)
{
    std::optional<thumbnails::Thumbnail> thumb;
    try {
        thumb = p.thumbnail.get();
    } catch (const std::exception& e) {
        ++result.stats.filesRead;
        result.problems.push_back({p.entry->path, e.what()});
        return;
    }
    if (thumb) {
        ++result.stats.filesRead;
        thumbnails::storeThumbnail(catalogue, p.key, *thumb);
        ++result.stats.thumbnailsStored;
    }
}

// Gives a folder the letter case it has on disk when its record matched the listed name only
// ignoring case (the folder was renamed from "reports" to "Reports"): its record, the records of
// the folders below it, and the Parent folders and Folder of the documents and thumbnails in it
// and below it take the new spelling; every other field is kept. Returns the new keys of the
// folder records below it.
std::vector<catalogue::FolderKey> respellFolder(catalogue::Store& catalogue, const catalogue::FolderKey& stored,
                                                const catalogue::FolderKey& listed)
{
    const std::string oldPath = stored.path();
    const std::string newPath = listed.path();
    auto respellBelow = [&](std::string& parentFolders) {
        parentFolders = newPath + parentFolders.substr(std::min(parentFolders.size(), oldPath.size()));
    };
    std::vector<catalogue::FolderKey> renamed;
    std::vector<catalogue::FolderRecord> below = catalogue.foldersBelow(stored);
    std::vector<catalogue::DocumentRecord> docs = catalogue.folderDocuments(stored);
    std::vector<catalogue::DocumentRecord> docsBelow = catalogue.documentsBelow(stored);
    std::vector<catalogue::ThumbnailRecord> thumbs = catalogue.folderThumbnails(stored);
    std::vector<catalogue::ThumbnailRecord> thumbsBelow = catalogue.thumbnailsBelow(stored);
    if (std::optional<catalogue::FolderRecord> rec = catalogue.findFolder(stored)) {
        catalogue::FolderKey oldKey = rec->key();
        rec->parentFolders = listed.parentFolders;
        rec->folder = listed.folder;
        catalogue.updateFolder(oldKey, *rec);
    }
    for (auto& f : below) {
        catalogue::FolderKey oldKey = f.key();
        respellBelow(f.parentFolders);
        catalogue.updateFolder(oldKey, f);
        renamed.push_back(f.key());
    }
    for (auto& d : docs) {
        catalogue::DocumentKey oldKey = d.key();
        d.parentFolders = listed.parentFolders;
        d.folder = listed.folder;
        catalogue.updateDocument(oldKey, d);
    }
    for (auto& d : docsBelow) {
        catalogue::DocumentKey oldKey = d.key();
        respellBelow(d.parentFolders);
        catalogue.updateDocument(oldKey, d);
    }
    for (auto& t : thumbs) {
        catalogue.deleteThumbnail(t.key());
        t.parentFolders = listed.parentFolders;
        t.folder = listed.folder;
        catalogue.putThumbnail(t);
    }
    for (auto& t : thumbsBelow) {
        catalogue.deleteThumbnail(t.key());
        respellBelow(t.parentFolders);
        catalogue.putThumbnail(t);
    }
    return renamed;
}

// Gives a document record (and its thumbnail) the file name's letter case on disk.
void respellDocument(catalogue::Store& catalogue, const catalogue::DocumentKey& stored,
                     const catalogue::DocumentKey& listed)
{
    if (std::optional<catalogue::DocumentRecord> rec = catalogue.findDocument(stored)) {
        catalogue::DocumentKey oldKey = rec->key();
        rec->parentFolders = listed.parentFolders;
        rec->folder = listed.folder;
        rec->fileName = listed.fileName;
        catalogue.updateDocument(oldKey, *rec);
    }
    if (std::optional<catalogue::ThumbnailRecord> t = catalogue.findThumbnail(stored)) {
        catalogue.deleteThumbnail(t->key());
        t->parentFolders = listed.parentFolders;
        t->folder = listed.folder;
        t->fileName = listed.fileName;
        catalogue.putThumbnail(*t);
    }
}

} // namespace

bool presetDriveMapPaths(const catalogue::Store& catalogue, PopulationInputs& inputs)
{
    auto rec = catalogue.findDriveMap(inputs.driveMap);
    if (!rec) {
        return false;
    }
    inputs.folderPath = rec->path;
    inputs.networkPath = rec->networkPath;
    return true;
}

PopulationRun::PopulationRun(catalogue::Store& catalogue, PopulationInputs inputs)
    : m_catalogue(catalogue), m_inputs(std::move(inputs))
{
    m_inputs.parentFolders = normaliseFolderPath(m_inputs.parentFolders);
}

PopulationRun::~PopulationRun() = default;

namespace {

// The folder key of a start folder typed with "\\" or "/" between names.
catalogue::FolderKey startFolderKey(const std::string& driveMap, std::string typed)
{
    std::replace(typed.begin(), typed.end(), '/', '\\');
    const size_t first = typed.find_first_not_of('\\');
    const size_t last = typed.find_last_not_of('\\');
    typed = first == std::string::npos ? std::string() : typed.substr(first, last - first + 1);
    const auto [parent, name] = catalogue::splitAtLastSeparator(typed);
    return {driveMap, std::string(parent), std::string(name)};
}

} // namespace

bool PopulationRun::prepare()
{
    m_abort.store(false);
    m_prepared = false;
    const PopulationInputs& in = m_inputs;
    if (in.driveMap.empty()) {
        throw Error("Drive mapping must be specified");
    }
    if (!in.useNetwork && in.folderPath.empty()) {
        throw Error("Folder path must be specified");
    }
    if (in.useNetwork && in.networkPath.empty()) {
        throw Error("Network path must be specified");
    }
    std::string known = catalogue::driveMapPath(m_catalogue, in.driveMap, in.useNetwork);
    bool unknown = known == catalogue::kUnknownDriveMap;
    // The root the run will use: the stored one for a known drive map, else the one typed.
    std::string root = unknown ? (in.useNetwork ? in.networkPath : in.folderPath) : known;
    if (!isDirectory(root)) {
        throw Error("Folder path does not exists");
    }
    if (unknown) {
        if (!in.mayAddDriveMap) {
            throw Error(fmt::format("Drive map {} is not defined; adding a drive map needs Admin rights", in.driveMap));
        }
        if (!m_question || !m_question("Add drive mapping to the database?")) {
            return false;
        }
        catalogue::DriveMapRecord rec{in.driveMap, in.folderPath, in.networkPath};
        catalogue::validateDriveMap(rec);
        if (m_catalogue.findDriveMap(in.driveMap)) {
            m_catalogue.updateDriveMap(rec);
        } else {
            m_catalogue.insertDriveMap(rec);
        }
    }
    m_root = catalogue::driveMapPath(m_catalogue, in.driveMap, in.useNetwork);
    if (m_root == catalogue::kUnknownDriveMap) {
        throw Error("Folder path does not exists");
    }
    if (!in.parentFolders.empty()) {
        // The start folder must name a folder below the root, never the root's parent.
        containedFolderPath(m_root, startFolderKey(in.driveMap, in.parentFolders));
    }
    m_prepared = true;
    return true;
}

std::optional<PopulationResult> PopulationRun::run()
{
    if (!prepare()) {
        return std::nullopt;
    }
    return execute();
}

PopulationResult PopulationRun::execute()
{
    if (!m_prepared) {
        throw Error("The population run has not been prepared");
    }
    PopulationResult result;
    result.root = m_root;
    result.startFolder = catalogue::buildPath(m_root, m_inputs.parentFolders, {});
    // Other writers that time out waiting for the catalogue say who holds it.
    catalogue::WriterNote note(m_catalogue.databaseFile(),
                               fmt::format("a population of drive map {}", m_inputs.driveMap));
    // The caller's active transaction is joined and left open; own ones are committed in batches,
    // the last one also after an error or an abort, so the records written before stay.
    std::optional<Batches> batches;
    try {
        batches.emplace(m_catalogue, m_batchInterval);
        batches->tx.begin();
        if (m_inputs.thumbnailMode) {
            refreshThumbnails(result, *batches);
        } else {
            populate(result, *batches);
        }
        batches->tx.sendGathered();
    } catch (const std::exception& e) {
        result.status = RunStatus::Failed;
        result.error = e.what();
    }
    if (batches && !batches->tx.joined()) {
        try {
            // false: the engine rolled the last batch back itself (e.g. the disk is full).
            result.committed = batches->tx.commit();
        } catch (const std::exception& e) {
            result.committed = false;
            result.status = RunStatus::Failed;
            result.error = result.error.empty() ? e.what() : result.error + "; " + e.what();
        }
        if (result.committed) {
            batches->saved = result.stats;
        } else {
            batches->forgetUnsaved(result.stats);
        }
        result.batchesSaved = batches->tx.batchesCommitted();
    }
    return result;
}

void PopulationRun::populate(PopulationResult& result, Batches& batches)
{
    const PopulationInputs& in = m_inputs;
    PopulationStats& stats = result.stats;

    // The folder records of the part of the tree the run covers, read at once: their keys as
    // stored, by the keys ignoring case.
    std::unordered_map<std::string, catalogue::FolderKey> folders;
    bool recordsRead = false;
    // listed: the names come from the listing, so a record spelt otherwise takes their spelling.
    auto addFolder = [&](const std::string& parentFolders, const std::string& folder, const DateTime& date,
                         bool listed = false) {
        auto [known, added] =
            folders.try_emplace(foldedFolderKey(parentFolders, folder), in.driveMap, parentFolders, folder);
        if (!added) {
            catalogue::FolderKey& stored = known->second;
            if (listed && (stored.parentFolders != parentFolders || stored.folder != folder)) {
                catalogue::FolderKey now{in.driveMap, parentFolders, folder};
                for (const auto& k : respellFolder(m_catalogue, stored, now)) {
                    folders.insert_or_assign(foldedFolderKey(k.parentFolders, k.folder), k);
                }
                stored = now;
            }
            return;
        }
        // Once the records of the run's part of the tree are in the set, a folder missing from it
        // has no record; before, the root and the folders above the start folder are looked up.
        if (!recordsRead && m_catalogue.findFolder({in.driveMap, parentFolders, folder})) {
            return;
        }
        catalogue::FolderRecord rec;
        rec.driveMap = in.driveMap;
        rec.parentFolders = parentFolders;
        rec.folder = folder;
        rec.date = date;
        m_catalogue.insertFolder(rec);
        ++stats.foldersAdded;
    };
    addFolder({}, {}, DateTime::now());
    catalogue::FolderKey startKey{in.driveMap, {}, {}};
    if (!in.parentFolders.empty()) {
        // The folders between the root and the start folder, so that the tree reaches it.
        std::string parent;
        for (const std::string& name : str::splitWords(in.parentFolders, str::CharSet("\\"))) {
            std::string dir = catalogue::buildPath(m_root, parent, name);
            if (name.empty() || hasTempMarker(parent + "\\" + name) || !isDirectory(dir)) {
                break;
            }
            addFolder(parent, name, files::folderDate(dir));
            startKey = {in.driveMap, parent, name};
            parent = parent.empty() ? name : parent + "\\" + name;
        }
    }
    for (const auto& f :
         in.parentFolders.empty() ? m_catalogue.foldersOfDriveMap(in.driveMap) : m_catalogue.foldersBelow(startKey)) {
        folders.try_emplace(foldedFolderKey(f.parentFolders, f.folder), f.key());
    }
    recordsRead = true;
    // A part of the tree without document records (a first population) has no stored stamps to
    // read folder by folder. That holds while the run's first transaction is open; once a batch
    // is committed other writers may have added records, and the stamps are read again.
    const bool documentsBefore = holdsDocuments(m_catalogue, startKey);

    ListingFeed lines(result.startFolder,
                      {.mask = "*.*", .recurse = true, .includeHidden = in.includeHidden, .readAhead = false},
                      EntryFilter(m_root, in.excludedExtensions), result);

    WorkPool pool(m_workerThreads, kHelperNice);
    const bool thumbnailsOn = in.thumbnails.useThumbNails;

    // The stored File size and Filedate of the documents of the folder met last, read at once.
    std::string currentFolder;
    std::string lastParentFolders;
    std::string lastFolder;
    bool haveFolder = false;
    std::unordered_map<std::string, std::pair<StoredStamp, std::string>> stamps; // with the stored File name
    std::shared_ptr<ReadBatch> batch;                                            // the batch being filled
    size_t linesDecided = 0;

    auto decide = [&](Pending& p) {
        const FileFacts& e = *p.entry;
        EntryFilter::Decision& d = *p.decided;
        if (batch && !batch->submitted && linesDecided - batch->firstLine >= kReadBatchLines) {
            batch->submit(pool);
        }
        ++linesDecided;
        if (d.reason != SkipReason::None) {
            p.skipMessage = std::move(d.message);
            return;
        }
        // The listing feed split the key of every kept line (ListingFeed::splitKey).
        p.key = std::move(*p.listedKey);
        p.key.driveMap = in.driveMap;
        if (e.isFolder) {
            p.kind = Pending::Kind::Folder;
            return;
        }
        p.kind = Pending::Kind::File;
        // The files of a folder come one after another with the same key text: only a change of
        // that text needs the folded comparison.
        if (!haveFolder || p.key.parentFolders != lastParentFolders || p.key.folder != lastFolder) {
            std::string folderKey = foldedFolderKey(p.key.parentFolders, p.key.folder);
            if (!haveFolder || folderKey != currentFolder) {
                stamps.clear();
                if (documentsBefore || batches.tx.batchesCommitted() > 0) {
                    for (const auto& doc : m_catalogue.folderDocumentStamps(p.key.folderKey())) {
                        stamps.emplace(foldedName(doc.fileName),
                                       std::pair{StoredStamp{doc.filedate, doc.fileSize}, doc.fileName});
                    }
                }
                currentFolder = std::move(folderKey);
                haveFolder = true;
            }
            lastParentFolders = p.key.parentFolders;
            lastFolder = p.key.folder;
        }
        auto it = stamps.empty() ? stamps.end() : stamps.find(foldedName(p.key.fileName));
        p.plan = planRecord(it == stamps.end() ? std::nullopt : std::optional<StoredStamp>(it->second.first), e.size,
                            e.date);
        if (it != stamps.end() && it->second.second != p.key.fileName) {
            p.storedName = it->second.second;
        }
        if (p.plan == RecordPlan::Refresh || p.plan == RecordPlan::Insert) {
            if (!batch || batch->submitted) {
                batch = std::make_shared<ReadBatch>();
                batch->retrieveXmp = in.retrieveXmp;
                batch->firstLine = linesDecided - 1;
                p.opensBatch = true;
            }
            p.batch = batch;
            p.batchIndex = batch->files.size();
            batch->files.push_back(&e);
            // A PDF whose packet is read is slow enough to go alone.
            bool slow = in.retrieveXmp && str::sameTextStr(fileExtension(p.key.fileName), ".pdf");
            if (slow || batch->files.size() >= kReadBatchSize) {
                batch->submit(pool);
            }
        }
        if (thumbnailsOn && thumbnails::isThumbnailFile(p.key.fileName) &&
            thumbnails::thumbnailWanted(m_catalogue, in.thumbnails, p.key, e.date)) {
            p.wantThumbnail = true;
            p.thumbnail = pool.submit(
                [path = e.path, size = in.thumbnails.thumbnailSize] { return thumbnails::makeThumbnail(path, size); });
        }
    };

    auto apply = [&](Pending& p) {
        const FileFacts& e = *p.entry;
        if (p.kind == Pending::Kind::Skip) {
            skipped(p, result);
            return;
        }
        if (p.kind == Pending::Kind::Folder) {
            addFolder(p.key.parentFolders, p.key.folder, e.date, true);
            return;
        }
        if (p.kind != Pending::Kind::File) {
            return;
        }
        if (!p.storedName.empty()) {
            catalogue::DocumentKey stored = p.key;
            stored.fileName = p.storedName;
            respellDocument(m_catalogue, stored, p.key);
        }
        DocumentMetadata metadata;
        if (p.plan == RecordPlan::Refresh || p.plan == RecordPlan::Insert) {
            ExtractOutcome outcome = p.batch->take(pool, p.batchIndex);
            stats.filesRead += outcome.contentRead ? 1 : 0;
            if (outcome.read == FileRead::Vanished) {
                ++stats.vanished;
                return;
            }
            if (outcome.read == FileRead::Unreadable) {
                result.problems.push_back({e.path, outcome.message});
                return;
            }
            if (!outcome.problem.empty()) {
                result.problems.push_back({e.path, outcome.problem});
            }
            if (std::string problem = xmpProblem(e.path, outcome.metadata.xmp); !problem.empty()) {
                result.problems.push_back({e.path, std::move(problem)});
            }
            metadata = std::move(outcome.metadata);
        }
        {
            // The words are not needed after the write: a store that keeps the record may take them.
            catalogue::PreparedWordsHint words(catalogue::PreparedWordsHint::Handed{p.fileNameWords});
            writeRecord(m_catalogue, p.key, p.plan, e.size, e.date, metadata);
        }
        if (m_documentWritten && p.plan != RecordPlan::Unchanged) {
            m_documentWritten(p.key, p.plan);
        }
        switch (p.plan) {
        case RecordPlan::Insert:
            ++stats.documentsAdded;
            break;
        case RecordPlan::Refresh:
        case RecordPlan::UpdateSize:
            ++stats.documentsRefreshed;
            break;
        case RecordPlan::Unchanged:
            ++stats.documentsUnchanged;
            break;
        }
        if (p.wantThumbnail) {
            storeMadeThumbnail(m_catalogue, p, result);
        }
    };

    LineLoop(lines, result, m_progress, m_abort, pool, batches).run(decide, apply);
}

void PopulationRun::refreshThumbnails(PopulationResult& result, Batches& batches)
{
    const PopulationInputs& in = m_inputs;
    std::vector<FileFacts> entries;
    std::unordered_set<std::string> seenProblems;
    for (const char* mask : {"*.gif", "*.jpg", "*.png", "*.tif"}) {
        Listing l = listFiles(result.startFolder, {.mask = mask, .recurse = true, .includeHidden = in.includeHidden});
        addListingProblems(l, result, &seenProblems);
        entries.insert(entries.end(), std::make_move_iterator(l.entries.begin()),
                       std::make_move_iterator(l.entries.end()));
    }
    EntryFilter filter(m_root, {});
    WorkPool pool(m_workerThreads, kHelperNice);

    auto decide = [&](Pending& p) {
        const FileFacts& e = *p.entry;
        // Folders go through the filter too, so that nothing below a skipped one is keyed.
        EntryFilter::Decision d = filter.check(e);
        if (d.reason != SkipReason::None) {
            p.skipMessage = std::move(d.message);
            return;
        }
        if (e.isFolder) {
            return;
        }
        p.kind = Pending::Kind::Image;
        p.key = thumbnails::documentKeyOf(in.driveMap, d.keyPath);
        if (thumbnails::thumbnailWanted(m_catalogue, in.thumbnails, p.key, e.date)) {
            p.wantThumbnail = true;
            p.thumbnail = pool.submit(
                [path = e.path, size = in.thumbnails.thumbnailSize] { return thumbnails::makeThumbnail(path, size); });
        }
    };
    auto apply = [&](Pending& p) {
        if (p.kind == Pending::Kind::Skip) {
            skipped(p, result);
        } else if (p.wantThumbnail) {
            storeMadeThumbnail(m_catalogue, p, result);
        }
    };
    ListedLines lines(entries);
    LineLoop(lines, result, m_progress, m_abort, pool, batches).run(decide, apply);
}

} // namespace kiv::population
