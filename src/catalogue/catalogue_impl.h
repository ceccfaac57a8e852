#pragma once

// The private state of a Catalogue (src/catalogue only).

#include "catalogue/catalogue.h"
#include "catalogue/checkpointer.h"
#include "catalogue/gathered_inserts.h"
#include "catalogue/sqlite_db.h"
#include "catalogue/user_crypto.h"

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
    // The plain records inserted while the store gathers inserts, written before the connection's
    // next other statement (Db::setBeforeStatement) and at the latest by commit.
    bool gathering = false;
    detail::GatheredInserts gathered;
    // True when an insert of a plain record is gathered now: gathering, inside a transaction.
    bool gathers() const;
    // Writes what was gathered; drops it when the transaction is gone (SQLite rolled it back).
    void writeGathered();

    // Users table keys, derived on first use from the table password.
    using UserKeys = detail::UserKeys;
    std::string tablePassword; // in memory only; files read it from wynkiv.ini
    std::optional<UserKeys> userKeys;

    // Throws a clear error naming the table when it is missing (FolderCfg, DocCfg, FileExt).
    void requireTable(Table table) const;
    const UserKeys& keys();
    // Sets up the users table's key scheme and check value (new catalogues): a generated table
    // password is used as a key, any other is stretched with argon2id (at its cheapest with fastKdf).
    void initUserCrypto(bool fastKdf);
    // A catalogue whose table password is a short one of earlier versions is sealed again under a
    // new generated key, in one transaction, the settings file following; nothing happens when the
    // catalogue or its directory cannot be written, and a failure leaves everything as it was.
    void resealShortPassword();
    void resealUnderLock(const std::string& settingsPath);
};

} // namespace kiv::catalogue
