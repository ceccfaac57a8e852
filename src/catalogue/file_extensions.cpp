/*
 * Brings typed file extensions to one spelling before a Store adds or deletes them, so that an
 * entry added as "tmp" can be removed as ".tmp", and builds the sorted exclusion list from the
 * stored records.
 */
#include "catalogue/file_extensions.h"

#include "catalogue/store.h"
#include "util/error.h"
#include "util/strings.h"

#include <algorithm>

namespace kiv::catalogue {

std::string normaliseExtension(std::string_view extension)
{
    std::string ext = str::trimBlanks(extension);
    if (!ext.empty() && ext.front() != '.') {
        return "." + ext;
    }
    return ext;
}

std::vector<std::string> excludedExtensionList(std::vector<std::string> extensions)
{
    std::erase_if(extensions, [](const std::string& e) { return e.empty(); });
    auto less = [](const std::string& a, const std::string& b) { return str::lowerStr(a) < str::lowerStr(b); };
    // Sorting comes first because unique only drops neighbours. It has to be stable: of ".TMP" and
    // ".tmp" the one given first stays in front and is the one kept.
    std::stable_sort(extensions.begin(), extensions.end(), less);
    auto same = [](const std::string& a, const std::string& b) { return str::sameTextStr(a, b); };
    extensions.erase(std::unique(extensions.begin(), extensions.end(), same), extensions.end());
    return extensions;
}

std::vector<std::string> excludedExtensions(const Store& store)
{
    std::vector<std::string> out;
    for (auto& r : store.fileExtensions()) {
        out.push_back(std::move(r.fileExtension));
    }
    return excludedExtensionList(std::move(out));
}

void excludeExtension(Store& store, FileExtRecord rec)
{
    rec.fileExtension = normaliseExtension(rec.fileExtension);
    // A lone period passes normaliseExtension unchanged, so the test for empty alone would let it
    // through.
    if (rec.fileExtension.empty() || rec.fileExtension == ".") {
        throw Error("Field 'File extension' must have a value");
    }
    store.insertFileExtensionRecord(rec);
}

bool removeExcludedExtension(Store& store, std::string_view extension)
{
    return store.deleteFileExtensionRecord(normaliseExtension(extension));
}

} // namespace kiv::catalogue
