#pragma once

// Rules of the folder type and document type records (FolderCfg, DocCfg) that apply whoever
// writes them: the configuration dialogs and kiv types.

#include "catalogue/records.h"
#include "util/datetime.h"

#include <string>

namespace kiv::catalogue {

class Store;

// Before a record is posted (inserted or edited): when its type name is not empty, an empty
// UserID becomes userId and an empty Date becomes today (date only).
void prepareTypeRecordForPost(TypeConfigRecord& rec, const std::string& userId, const DateTime& today);

// Stores a new folder or document type. Throws "Field 'FolderType' must have a value" (or
// 'DocumentType') for a name that is empty or blank, and "Folder type %s already exists" (or
// Document type) for an existing one.
void addType(Store& store, TypeKind kind, const TypeConfigRecord& rec);

// Replaces the record named rec.typeName, with the same name check; throws "Folder type %s not
// found" (or Document type) when there is none.
void editType(Store& store, TypeKind kind, const TypeConfigRecord& rec);

// Posts a type as the configuration dialogs do: fills its empty UserID and Date
// (prepareTypeRecordForPost with userId and today), then adds it (inserting) or replaces the
// stored one. Returns the record as posted; throws as addType and editType do.
TypeConfigRecord postType(Store& store, TypeKind kind, TypeConfigRecord rec, bool inserting, const std::string& userId,
                          const DateTime& today);

// Deletes the type named name; throws "Folder type %s not found" (or Document type) when there
// is none.
void removeType(Store& store, TypeKind kind, const std::string& name);

} // namespace kiv::catalogue
