// The compound document module on libgsf (see population/compound_library.h).

#include "population/compound_library.h"
#include "util/module_text.h"

#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The name starts with a character of value 5. An octal escape takes at most three digits, so the
// S after it is a character of its own.
constexpr const char* kSummaryStream = "\005SummaryInformation";

// A damaged compound document makes libgsf log warnings and failed assertions; what the user
// needs of them comes back as the library's error, so the lines never reach stderr. libgsf logs
// under "libgsf" and "libgsf:<part>"; an object misused after a failure under "GLib" or
// "GLib-GObject". The messages of every other domain go to GLib's own handler.
bool isQuietDomain(const gchar* domain)
{
    // GLib passes a null domain for messages logged without one; these are not quiet and stay
    // visible. The test must also come first because a string_view cannot be built from null.
    if (!domain) {
        return false;
    }
    std::string_view d = domain;
    return d.starts_with("libgsf") || d == "GLib" || d == "GLib-GObject";
}

void logHandler(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
{
    if (!isQuietDomain(domain)) {
        g_log_default_handler(domain, level, message, data);
    }
}

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The default handler is process-wide, so this filter also sees messages of other GLib
        // users in the program, which is why logHandler passes them on. It is set before gsf_init
        // so that messages from the initialization are filtered too.
        g_log_set_default_handler(logHandler, nullptr);
        gsf_init();
    });
}

struct GObjectUnref
{
    void operator()(void* p) const
    {
        if (p) {
            g_object_unref(p);
        }
    }
};
// Owns one reference, not the object itself: when a GPtr goes away, the object lives on if libgsf
// still holds a reference to it.
template <class T> using GPtr = std::unique_ptr<T, GObjectUnref>;

// Pass &err to a GLib-style call; an error it sets is freed with the holder. message() copies the
// text, so a Failure built from it outlives the holder.
struct GErrorHolder
{
    GError* err = nullptr;
    ~GErrorHolder()
    {
        if (err) {
            g_error_free(err);
        }
    }
    std::string message() const { return err && err->message ? err->message : "unknown error"; }
};

// A failure with the reason for the caller's message.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The compound document at path, opened for reading.
GPtr<GsfInfile> openCompound(const char* path)
{
    initGsf();
    GErrorHolder e;
    GPtr<GsfInput> input(gsf_input_stdio_new(path, &e.err));
    if (!input) {
        throw Failure(e.message());
    }
    // The compound file takes its own reference to the input, so input can be released when this
    // function returns.
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &e.err));
    if (!ole) {
        throw Failure(e.message());
    }
    return ole;
}

// The bytes of a stream; nullopt when the stream cannot be read.
std::optional<std::string> readWholeStream(GsfInput* in)
{
    gsf_off_t size = gsf_input_size(in);
    // The limit is 64 << 20 = 67108864 bytes: a stream of exactly that size is read, one byte more
    // gives nullopt. The test also keeps a damaged size field from causing a huge allocation.
    if (size < 0 || size > (64 << 20)) {
        return std::nullopt;
    }
    std::string data(static_cast<size_t>(size), '\0');
    // An empty stream skips the read and yields an empty string, which callers can tell from the
    // nullopt of a failed read.
    if (size > 0 && !gsf_input_read(in, static_cast<size_t>(size), reinterpret_cast<guint8*>(data.data()))) {
        return std::nullopt;
    }
    return data;
}

bool isStorage(GsfInput* child)
{
    // The type test alone is not enough, because libgsf hands out streams of a compound file as
    // GsfInfile objects too; their child count is -1. An empty storage has 0 children and still
    // counts as a storage.
    return GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
}

bool copyClassId(GsfInfile* in, GsfOutfile* out)
{
    guint8 clsid[16];
    // When no class ID can be read there is nothing to copy, and that counts as success.
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid)) {
        return gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out), clsid);
    }
    return true;
}

// Copies every storage and stream of in into out; at the top level the summary stream is
// written as summary (added when in has none).
void copyTree(GsfInfile* in, GsfOutfile* out, const std::string* summary)
{
    bool summaryWritten = false;
    int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(in, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(in, i));
        if (!name || !child) {
            throw Failure("a storage cannot be read");
        }
        const bool storage = isStorage(child.get());
        GPtr<GsfOutput> target(gsf_outfile_new_child(out, name, storage));
        if (!target) {
            throw Failure("a storage cannot be written");
        }
        if (storage) {
            copyClassId(GSF_INFILE(child.get()), GSF_OUTFILE(target.get()));
            // Nested levels get no summary, so a stream of the same name deeper in the tree is
            // copied unchanged.
            copyTree(GSF_INFILE(child.get()), GSF_OUTFILE(target.get()), nullptr);
        } else if (summary && std::strcmp(name, kSummaryStream) == 0) {
            gsf_output_write(target.get(), summary->size(), reinterpret_cast<const guint8*>(summary->data()));
            summaryWritten = true;
        } else if (!gsf_input_copy(child.get(), target.get())) {
            throw Failure(std::string("the stream ") + name + " cannot be copied");
        }
        // By now the recursion has closed everything inside a storage, so children are closed
        // before their parent.
        if (!gsf_output_close(target.get())) {
            throw Failure(std::string("the stream ") + name + " cannot be written");
        }
    }
    // Reached with summaryWritten false only when the top level had no summary stream; nested
    // calls pass null and skip this.
    if (summary && !summaryWritten) {
        GPtr<GsfOutput> target(gsf_outfile_new_child(out, kSummaryStream, FALSE));
        if (!target ||
            !gsf_output_write(target.get(), summary->size(), reinterpret_cast<const guint8*>(summary->data())) ||
            !gsf_output_close(target.get())) {
            throw Failure("the summary information cannot be written");
        }
    }
}

void listInto(GsfInfile* in, const std::string& prefix, std::vector<KivCompoundEntry>& out)
{
    int n = gsf_infile_num_children(in);
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(in, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(in, i));
        // A child that cannot be opened is left out and the listing goes on, whereas copyTree
        // throws in the same case because its output would lack that child.
        if (!name || !child) {
            continue;
        }
        const std::string path = prefix.empty() ? std::string(name) : prefix + "/" + name;
        KivCompoundEntry e{};
        // The added '\0' becomes part of the copied bytes and ends the path as a C string: "A/B"
        // is copied as four bytes.
        e.path = kiv::sys::moduleCopy(path + '\0');
        e.isStorage = isStorage(child.get()) ? 1 : 0;
        if (e.isStorage) {
            e.hasClassId = gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), e.classId) ? 1 : 0;
            // A storage is added before its contents, so an entry's parent comes earlier in the
            // list. Its data stays null and its size 0 from the zeroed entry.
            out.push_back(e);
            listInto(GSF_INFILE(child.get()), path, out);
        } else {
            // A stream that is unreadable or over the size limit is listed with size 0, just like
            // an empty one.
            std::string data = readWholeStream(child.get()).value_or(std::string());
            e.data = kiv::sys::moduleCopy(data);
            e.size = data.size();
            out.push_back(e);
        }
    }
}

// Resetting the struct at the end means a second call finds a count of 0 and null items, and frees
// nothing twice.
void freeEntries(KivCompoundEntries* entries)
{
    for (size_t i = 0; i < entries->count; ++i) {
        std::free(entries->items[i].path);
        std::free(entries->items[i].data);
    }
    std::free(entries->items);
    *entries = KivCompoundEntries{};
}

// Runs body, turning its failures into the module's statuses.
template <class Body> KivCompoundStatus guarded(char* message, size_t messageSize, Body&& body)
{
    // Keeps these exceptions from crossing the C interface. bad_alloc must be caught before its
    // base class std::exception; it has its own status and leaves message untouched.
    try {
        body();
        return KivCompoundOk;
    } catch (const std::bad_alloc&) {
        return KivCompoundNoMemory;
    } catch (const std::exception& e) {
        kiv::sys::setModuleMessage(message, messageSize, e.what());
    }
    return KivCompoundFailed;
}

KivCompoundStatus readSummary(const char* path, int* found, char** bytes, size_t* size, char* message,
                              size_t messageSize)
{
    *found = 0;
    *bytes = nullptr;
    *size = 0;
    // A document without a readable summary stream still returns KivCompoundOk, with found at 0,
    // so callers must look at both. A document that cannot be opened gives KivCompoundFailed.
    return guarded(message, messageSize, [&] {
        GPtr<GsfInfile> ole = openCompound(path);
        GPtr<GsfInput> stream(gsf_infile_child_by_name(ole.get(), kSummaryStream));
        std::optional<std::string> data = stream ? readWholeStream(stream.get()) : std::nullopt;
        if (data) {
            *bytes = kiv::sys::moduleCopy(*data);
            *size = data->size();
            *found = 1;
        }
    });
}

KivCompoundStatus listEntries(const char* path, KivCompoundEntries* out, char* message, size_t messageSize)
{
    *out = KivCompoundEntries{};
    // Declared outside the guarded body so that the buffers gathered before a failure can still be
    // reached and freed below.
    std::vector<KivCompoundEntry> items;
    KivCompoundStatus status = guarded(message, messageSize, [&] {
        GPtr<GsfInfile> ole = openCompound(path);
        out->rootHasClassId = gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), out->rootClassId) ? 1 : 0;
        listInto(ole.get(), "", items);
        // The extra slot keeps the size above zero: malloc(0) may return null, which would make an
        // empty document look like a lack of memory.
        out->items = static_cast<KivCompoundEntry*>(std::malloc(sizeof(KivCompoundEntry) * (items.size() + 1)));
        if (!out->items) {
            throw std::bad_alloc();
        }
        // Copies the entries with their raw pointers, so from here on both arrays refer to the
        // same buffers. On success out owns them and items is dropped without freeing.
        std::copy(items.begin(), items.end(), out->items);
        out->count = items.size();
    });
    if (status != KivCompoundOk) {
        // The buffers are freed through items, which holds them even if out->items was never
        // allocated; out->items then needs only its own block freed.
        for (KivCompoundEntry& e : items) {
            std::free(e.path);
            std::free(e.data);
        }
        std::free(out->items);
        *out = KivCompoundEntries{};
    }
    return status;
}

KivCompoundStatus copyWithSummary(const char* path, FILE* file, const char* fileName, const char* summary,
                                  size_t summarySize, char* message, size_t messageSize)
{
    return guarded(message, messageSize, [&] {
        GPtr<GsfInfile> in = openCompound(path);
        const std::string newSummary(summary, summarySize);
        // TRUE tells libgsf to leave file open when the sink is closed, so closing it remains the
        // caller's task.
        GPtr<GsfOutput> sink(gsf_output_stdio_new_FILE(fileName, file, TRUE));
        if (!sink) {
            throw Failure("the temporary file cannot be written");
        }
        GPtr<GsfOutfile> out(gsf_outfile_msole_new(sink.get()));
        copyClassId(in.get(), out.get());
        copyTree(in.get(), out.get(), &newSummary);
        // Closing the compound file closes its sink too.
        bool closed = gsf_output_close(GSF_OUTPUT(out.get()));
        // The sink is closed here only if closing the compound file has not done so. A failure of
        // either close ends as a Failure, since the last data may not have been written.
        if (closed && !gsf_output_is_closed(sink.get())) {
            closed = gsf_output_close(sink.get());
        }
        if (!closed) {
            throw Failure("the temporary file cannot be written");
        }
    });
}

// The initializers go by position, so their order must match the fields of KivCompoundLibrary.
const KivCompoundLibrary kLibrary = {readSummary, listEntries, freeEntries, copyWithSummary, kiv::sys::moduleFree};

} // namespace

// C linkage and default visibility keep the plain name findable when the module is loaded. The
// table is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const KivCompoundLibrary* kiv_compound_library()
{
    return &kLibrary;
}
