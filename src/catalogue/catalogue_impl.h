#pragma once

// The private state of a Catalogue (src/catalogue only).

#include "catalogue/catalogue.h"
#include "catalogue/checkpointer.h"
#include "catalogue/sqlite_db.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace kiv::catalogue {

struct Catalogue::Impl
{
    std::string dir; // empty in memory
    bool network = false;
    int version = 0;
    std::unique_ptr<detail::Db> db;
    // Checkpoints of a catalogue file in WAL mode; ends before db closes.
    std::unique_ptr<detail::Checkpointer> checkpointer;

    // Users table keys, derived on first use from the table password.
    struct UserKeys
    {
        std::array<unsigned char, 32> seal{};
        std::array<unsigned char, 32> hash{};
    };
    std::string tablePassword; // in memory only; files read it from wynkiv.ini
    std::optional<UserKeys> userKeys;

    // Throws a clear error naming the table when it is missing (FolderCfg, DocCfg, FileExt).
    void requireTable(Table table) const;
    const UserKeys& keys();
    // Sets up the users table's salt, key parameters and check value (new catalogues).
    void initUserCrypto(bool fastKdf);
};

} // namespace kiv::catalogue
