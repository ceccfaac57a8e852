// kiv users: users maintenance (Admin).

#include "catalogue/users.h"

#include "catalogue/store.h"
#include "cli/common.h"
#include "util/error.h"

namespace kiv::cli {
namespace {

// Shared by all users subcommands. The "User" preset is what add stores when --security is absent;
// edit must not take it for a typed value.
struct UsersArgs
{
    std::string id;
    std::string name;
    std::string security = "User";
    std::string email;
    std::string disabled;
};

// Users maintenance needs Admin rights; a catalogue without users lets anyone who can write it
// add the first one.
std::unique_ptr<catalogue::Store> openForUsers(const GlobalOptions& options, bool bootstrap)
{
    // Opened with Access::None because the rights check follows here: on an empty catalogue there
    // is no Admin yet who could pass it.
    auto cat = openCatalogue(options, Access::None);
    // Only add passes bootstrap as true. Once one user exists the count is no longer 0, and add
    // needs Admin rights like the other subcommands.
    if (bootstrap && cat->recordCount(catalogue::Table::Users) == 0) {
        return cat;
    }
    if (!catalogue::checkUser(*cat, currentUserId()).isAdmin()) {
        throw Error("This command needs Admin rights");
    }
    return cat;
}

void setup(CLI::App& app, GlobalOptions& options)
{
    // The callbacks that read these fields run after setup returns, so they share ownership of
    // them.
    auto a = std::make_shared<UsersArgs>();
    auto* grp = app.add_subcommand("users", "Users maintenance (Admin)");
    grp->require_subcommand(1);

    auto* list = grp->add_subcommand("list", "List the users");
    list->callback([&options]() {
        auto cat = openForUsers(options, false);
        Table t{{"UserID", "UserName", "Security", "Email", "Date", "Disabled"}, {}};
        for (const auto& u : cat->users()) {
            t.add({u.userId, u.userName, u.security, u.email, showDate(u.date), u.disabled ? "true" : "false"});
        }
        printTable(options, t);
    });

    auto* add = grp->add_subcommand("add", "Add a user (the first user of a catalogue is always an Admin)");
    add->add_option("ID", a->id, "UserID: the login name (stored upper-cased)")->required();
    add->add_option("NAME", a->name, "UserName (unique)")->required();
    add->add_option("--security", a->security, "Admin or User")
        ->check(CLI::IsMember({"Admin", "User"}, CLI::ignore_case));
    add->add_option("--email", a->email, "E-mail address");
    add->callback([&options, a]() {
        auto cat = openForUsers(options, true);
        // The disabled flag is not set here, so a new user gets the default of UserRecord.
        catalogue::UserRecord u;
        u.userId = a->id;
        u.userName = a->name;
        u.security = a->security;
        u.email = a->email;
        catalogue::addUser(*cat, u);
    });

    auto* edit = grp->add_subcommand("edit", "Change a user's name, security, e-mail or disabled flag");
    edit->add_option("ID", a->id, "UserID")->required();
    auto* nameOpt = edit->add_option("--name", a->name, "New UserName");
    auto* secOpt = edit->add_option("--security", a->security, "Admin or User")
                       ->check(CLI::IsMember({"Admin", "User"}, CLI::ignore_case));
    auto* mailOpt = edit->add_option("--email", a->email, "New e-mail address");
    auto* disOpt = edit->add_option("--disabled", a->disabled, "true or false")
                       ->check(CLI::IsMember({"true", "false"}, CLI::ignore_case));
    // The option pointers are captured to tell given from absent options, which the fields alone
    // cannot show. For example, "edit ANN --email x" leaves a->security at its preset "User";
    // without the count() test, that would turn an Admin into a User.
    edit->callback([&options, a, nameOpt, secOpt, mailOpt, disOpt]() {
        auto cat = openForUsers(options, false);
        // The found record is changed in place and written back whole, so fields without an option
        // keep their stored values.
        auto u = cat->findUser(a->id);
        if (!u) {
            throw Error("User " + a->id + " not found");
        }
        if (nameOpt->count()) {
            u->userName = a->name;
        }
        if (secOpt->count()) {
            u->security = a->security;
        }
        if (mailOpt->count()) {
            u->email = a->email;
        }
        if (disOpt->count()) {
            u->disabled = a->disabled == "true" || a->disabled == "TRUE" || a->disabled == "True";
        }
        catalogue::editUser(*cat, *u);
    });

    auto* remove = grp->add_subcommand("remove", "Remove a user (not yourself, not the last Admin)");
    remove->add_option("ID", a->id, "UserID")->required();
    remove->callback([&options, a]() {
        auto cat = openForUsers(options, false);
        // The current user's ID goes along so that deleteUser can tell when somebody tries to
        // remove their own account.
        catalogue::deleteUser(*cat, a->id, currentUserId());
    });
}

const Registrar reg("users", setup);

} // namespace
} // namespace kiv::cli
