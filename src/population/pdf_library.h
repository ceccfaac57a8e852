#pragma once

// The PDF reader and writer behind pdf_metadata and pdf_xmp_writer. It lives in a module of its
// own (libkivpdf.so, beside the programs in lib/wynkiv) that is loaded the first time a PDF is
// read or written: the PDF library and the cryptography and image libraries beneath it then cost
// nothing to a program run that opens no PDF, such as most kiv commands. The interface is plain C
// so that nothing but data crosses between the program and the module.

#include <cstddef>

extern "C" {

// What a call came to.
enum KivPdfStatus {
    KivPdfOk = 0,
    KivPdfUnreadable = 1, // the bytes do not parse as a PDF; the message says why
    KivPdfEncrypted = 2,  // (checkWritable) the document is encrypted
    KivPdfSigned = 3,     // (checkWritable) the document holds signatures
    KivPdfNoMemory = 4,   // memory ran out
    KivPdfFailed = 5,     // (withMetadata) the new file cannot be made; the message says why
};

// A text made by the module, freed with freeFacts or freeBytes.
struct KivPdfText
{
    char* data;
    size_t size;
};

// What a read finds. The info dictionary's values are UTF-8 (empty when absent); the dates are
// the dictionary's own text.
struct KivPdfFacts
{
    KivPdfText xmp;  // the XMP metadata stream as stored (empty when none)
    int xmpTooLarge; // the stream was larger than the limit, stored or decoded: xmp stays empty
    int pageCount;
    KivPdfText title, author, subject, keywords, creator, producer, creationDate, modDate;
};

struct KivPdfLibrary
{
    // Reads the PDF in bytes (size bytes), or the file at path when bytes is null (path also
    // names the document in messages). On KivPdfUnreadable message holds the library's reason,
    // cut to messageSize, without the file name.
    KivPdfStatus (*readFacts)(const char* path, const char* bytes, size_t size, long long maxXmpBytes,
                              KivPdfFacts* facts, char* message, size_t messageSize);
    void (*freeFacts)(KivPdfFacts* facts);
    // Whether the metadata of the PDF in bytes may be written: KivPdfOk, KivPdfEncrypted,
    // KivPdfSigned or KivPdfUnreadable (message as above).
    KivPdfStatus (*checkWritable)(const char* path, const char* bytes, size_t size, char* message,
                                  size_t messageSize);
    // The whole new file for the PDF in bytes with packet as its XMP metadata stream: the original
    // bytes and an incremental update when the file reads without repair and is not linearized,
    // else the whole file written anew. On KivPdfOk *out (freed with freeBytes) and *outSize.
    KivPdfStatus (*withMetadata)(const char* path, const char* bytes, size_t size, const char* packet,
                                 size_t packetSize, char** out, size_t* outSize, char* message, size_t messageSize);
    void (*freeBytes)(char* bytes);
};

// The module's one entry point.
const KivPdfLibrary* kiv_pdf_library();
}

namespace kiv::population {

// The module, loaded on first use. Throws kiv::Error "The PDF library cannot be loaded: <why>"
// when it is missing.
const KivPdfLibrary& pdfLibrary();

} // namespace kiv::population
