#pragma once

// The excluded file extensions (FileExt) and their rules, over any Store: how an extension is
// written, and the list that population skips. Everything that reads a typed extension or
// builds the excluded list goes through these.

#include "catalogue/records.h"

#include <string>
#include <string_view>
#include <vector>

namespace kiv::catalogue {

class Store;

// An extension as the catalogue stores and compares it: blanks around it removed and a leading
// period added when missing ("tmp" and " .tmp " give ".tmp"). Empty stays empty.
std::string normaliseExtension(std::string_view extension);

// The excluded list made of extensions: empty ones left out, sorted ignoring letter case, and of
// extensions equal but for letter case only the first kept (so a list already in order keeps
// its own spelling when more are appended to it).
std::vector<std::string> excludedExtensionList(std::vector<std::string> extensions);

// The excluded list of the store's FileExt records. Throws when FileExt is missing.
std::vector<std::string> excludedExtensions(const Store& store);

// Excludes an extension, normalised. Throws "Field 'File extension' must have a value" for an
// empty one (or a lone period) and "File extension %s is already excluded" for an existing one.
void excludeExtension(Store& store, FileExtRecord rec);

// No longer excludes an extension (normalised, letter case ignored); false when it was not.
bool removeExcludedExtension(Store& store, std::string_view extension);

} // namespace kiv::catalogue
