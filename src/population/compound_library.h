#pragma once

// The compound (OLE2) document reader and writer behind summary_info. It lives in a module of
// its own (libkivcompound.so, beside the programs in lib/wynkiv) that is loaded the first time a
// compound document is opened: libgsf and the GLib libraries beneath it then cost nothing to a
// program run that opens none, such as most kiv commands. The interface is plain C so that
// nothing but data crosses between the program and the module.

#include <cstddef>
#include <cstdio>

extern "C" {

// What a call came to.
enum KivCompoundStatus {
    KivCompoundOk = 0,
    KivCompoundFailed = 1, // the document cannot be read or written; the message says why
    KivCompoundNoMemory = 2,
};

// One storage or stream (see CompoundEntry).
struct KivCompoundEntry
{
    char* path; // names of the storages and the entry joined by "/"
    int isStorage;
    int hasClassId;
    unsigned char classId[16];
    char* data; // a stream's bytes
    size_t size;
};

struct KivCompoundEntries
{
    KivCompoundEntry* items;
    size_t count;
    int rootHasClassId;
    unsigned char rootClassId[16];
};

struct KivCompoundLibrary
{
    // The bytes of the "\005SummaryInformation" stream of the compound document at path: on
    // KivCompoundOk *found tells whether the stream is there and, when it is, *bytes (freed with
    // freeBytes) and *size hold it. On KivCompoundFailed message holds the reason, cut to
    // messageSize.
    KivCompoundStatus (*readSummary)(const char* path, int* found, char** bytes, size_t* size, char* message,
                                     size_t messageSize);
    // Every storage and stream below the root, depth first in the file's order (freed with
    // freeEntries).
    KivCompoundStatus (*listEntries)(const char* path, KivCompoundEntries* out, char* message, size_t messageSize);
    void (*freeEntries)(KivCompoundEntries* entries);
    // Writes the compound document at path to file (left open), every storage and stream copied
    // with the summary stream replaced by summary (added when the document has none).
    KivCompoundStatus (*copyWithSummary)(const char* path, FILE* file, const char* fileName, const char* summary,
                                         size_t summarySize, char* message, size_t messageSize);
    void (*freeBytes)(char* bytes);
};

// The module's one entry point.
const KivCompoundLibrary* kiv_compound_library();
}

namespace kiv::population {

// The module, loaded on first use. Throws kiv::Error "The compound document library cannot be
// loaded: <why>" when it is missing.
const KivCompoundLibrary& compoundLibrary();

} // namespace kiv::population
