/*
 * Checks how a folder or document type record is completed and written to a catalogue. The first
 * test calls prepareTypeRecordForPost on bare records, without a store. The store tests then cover
 * two routes into the catalogue: preparing the record and calling addType or editType, or handing
 * it to postType, whose boolean chooses insert (true) or edit (false). Edits start from the record
 * that findType returns, which already carries its creator and date. The last test pins the exact
 * text of each refusal.
 */
#include "catalogue/catalogue.h"
#include "catalogue/type_records.h"
#include "store_backends.h"
#include "util/error.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kiv;
using namespace kiv::catalogue;

TEST(TypeRecordBeforePost, FillsEmptyUserAndDateOnly)
{
    // Has a time of day on purpose: the expected value is a plain date, so the filled field must
    // drop the time.
    const DateTime now{2024, 5, 6, 7, 8, 9, 0};
    // The rows in order: both fields empty, so both are filled; both set, so neither changes; a
    // user id of spaces only, which counts as empty; and no type name, where nothing is filled.
    struct Case
    {
        // The rows rely on the member order of this struct: the type name comes first, the date
        // sixth and the user id seventh.
        TypeConfigRecord in;
        std::string userId;
        DateTime date;
    } cases[] = {
        {{"Project", "", "", "", "", DateTime{}, ""}, "ann", DateTime::date(2024, 5, 6)},
        {{"Project", "", "", "", "", DateTime::date(2001, 1, 1), "bob"}, "bob", DateTime::date(2001, 1, 1)},
        {{"Project", "", "", "", "", DateTime{}, "  "}, "ann", DateTime::date(2024, 5, 6)},
        {{"", "", "", "", "", DateTime{}, ""}, "", DateTime{}},
    };
    for (auto& c : cases) {
        TypeConfigRecord rec = c.in;
        prepareTypeRecordForPost(rec, "ann", now);
        EXPECT_EQ(rec.userId, c.userId) << c.in.typeName;
        EXPECT_EQ(rec.date, c.date) << c.in.typeName;
    }
}

class TypeRecordBeforePostStore : public StoreTest
{
};
KIV_STORE_TEST_SUITE(TypeRecordBeforePostStore);

TEST_P(TypeRecordBeforePostStore, PostedRecordKeepsWhatWasFilled)
{
    auto cat = newStore();
    TypeConfigRecord rec;
    rec.typeName = "Invoice";
    prepareTypeRecordForPost(rec, "ann", DateTime{2024, 5, 6, 7, 8, 9, 0});
    addType(*cat, TypeKind::Document, rec);
    // Editing later keeps the creator and the date.
    TypeConfigRecord again = *cat->findType(TypeKind::Document, "invoice");
    again.description = "changed";
    // User and time differ from the first call, so overwriting a filled field would show up below
    // as bob or 2025-01-01.
    prepareTypeRecordForPost(again, "bob", DateTime{2025, 1, 1, 0, 0, 0, 0});
    editType(*cat, TypeKind::Document, again);
    TypeConfigRecord stored = *cat->findType(TypeKind::Document, "Invoice");
    EXPECT_EQ(stored.userId, "ann");
    EXPECT_EQ(stored.date, DateTime::date(2024, 5, 6));
    EXPECT_EQ(stored.description, "changed");
}

class TypeRecordPost : public StoreTest
{
};
KIV_STORE_TEST_SUITE(TypeRecordPost);

TEST_P(TypeRecordPost, NewTypeGetsCreatorAndDateEditKeepsThem)
{
    auto cat = newStore();
    TypeConfigRecord rec;
    rec.typeName = "Project";
    rec.description = "first";
    // postType returns the record as completed, so the caller sees the user and date without
    // reading the catalogue again.
    const TypeConfigRecord posted =
        postType(*cat, TypeKind::Folder, rec, true, "ann", DateTime{2024, 5, 6, 7, 8, 9, 0});
    EXPECT_EQ(posted.userId, "ann");
    EXPECT_EQ(posted.date, DateTime::date(2024, 5, 6));
    TypeConfigRecord stored = *cat->findType(TypeKind::Folder, "Project");
    EXPECT_EQ(stored.userId, "ann");
    EXPECT_EQ(stored.date, DateTime::date(2024, 5, 6));

    stored.description = "second";
    postType(*cat, TypeKind::Folder, stored, false, "bob", DateTime{2025, 1, 1, 0, 0, 0, 0});
    const TypeConfigRecord edited = *cat->findType(TypeKind::Folder, "Project");
    EXPECT_EQ(edited.description, "second");
    EXPECT_EQ(edited.userId, "ann");
    EXPECT_EQ(edited.date, DateTime::date(2024, 5, 6));
    // The two kinds are separate lists.
    EXPECT_FALSE(cat->findType(TypeKind::Document, "Project"));
}

TEST_P(TypeRecordPost, RefusalsOfInsertEditAndDelete)
{
    auto cat = newStore();
    TypeConfigRecord rec;
    rec.typeName = "Invoice";
    // Two cases below depend on this record: the duplicate insert collides with it, and the folder
    // delete must fail although a document type of that name exists.
    postType(*cat, TypeKind::Document, rec, true, "ann", DateTime::now());
    struct Case
    {
        const char* name;
        std::function<void()> step;
        const char* message;
    } cases[] = {
        {"duplicate", [&] { postType(*cat, TypeKind::Document, rec, true, "ann", DateTime::now()); },
         "Document type Invoice already exists"},
        {"blank name",
         [&] {
             TypeConfigRecord blank;
             blank.typeName = " ";
             postType(*cat, TypeKind::Folder, blank, true, "ann", DateTime::now());
         },
         "Field 'FolderType' must have a value"},
        {"edit unknown",
         [&] {
             TypeConfigRecord other;
             other.typeName = "Letter";
             postType(*cat, TypeKind::Document, other, false, "ann", DateTime::now());
         },
         "Document type Letter not found"},
        {"delete unknown", [&] { removeType(*cat, TypeKind::Folder, "Invoice"); }, "Folder type Invoice not found"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE records a step that did not throw and lets the remaining cases run. An
        // exception of another type is not caught here and fails the test.
        try {
            c.step();
            ADD_FAILURE() << c.name << " was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
    removeType(*cat, TypeKind::Document, "Invoice");
    EXPECT_FALSE(cat->findType(TypeKind::Document, "Invoice"));
}
