/*
 * Applies the rules for folder and document types before handing records to the Store, which
 * writes them as they are. Posting fills the defaults first, then goes through the same name check
 * as a direct add or edit.
 */
#include "catalogue/type_records.h"

#include "catalogue/store.h"
#include "util/error.h"
#include "util/strings.h"

#include <fmt/format.h>

namespace kiv::catalogue {

namespace {

void requireTypeName(TypeKind kind, const TypeConfigRecord& rec)
{
    if (str::trimBlanks(rec.typeName).empty()) {
        throw Error(
            fmt::format("Field '{}' must have a value", kind == TypeKind::Folder ? "FolderType" : "DocumentType"));
    }
}

const char* kindText(TypeKind kind)
{
    return kind == TypeKind::Folder ? "Folder type" : "Document type";
}

} // namespace

void prepareTypeRecordForPost(TypeConfigRecord& rec, const std::string& userId, const DateTime& today)
{
    // A record without a name is left untouched; in postType the name check that follows rejects
    // it.
    if (rec.typeName.empty()) {
        return;
    }
    if (str::trimBlanks(rec.userId).empty()) {
        rec.userId = userId;
    }
    // Only a zero date is filled, so editing a record that already has one keeps it.
    if (rec.date.isZero()) {
        rec.date = today.dateOnly();
    }
}

void addType(Store& store, TypeKind kind, const TypeConfigRecord& rec)
{
    requireTypeName(kind, rec);
    store.insertTypeRecord(kind, rec);
}

void editType(Store& store, TypeKind kind, const TypeConfigRecord& rec)
{
    requireTypeName(kind, rec);
    store.updateTypeRecord(kind, rec);
}

// Takes rec by value: the defaults go into this copy, which is returned so that the caller sees
// what was stored.
TypeConfigRecord postType(Store& store, TypeKind kind, TypeConfigRecord rec, bool inserting, const std::string& userId,
                          const DateTime& today)
{
    prepareTypeRecordForPost(rec, userId, today);
    if (inserting) {
        addType(store, kind, rec);
    } else {
        editType(store, kind, rec);
    }
    return rec;
}

void removeType(Store& store, TypeKind kind, const std::string& name)
{
    if (!store.deleteType(kind, name)) {
        throw Error(fmt::format("{} {} not found", kindText(kind), name));
    }
}

} // namespace kiv::catalogue
