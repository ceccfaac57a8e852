#pragma once

// Every file of src/cli adds its command group to kiv through a static Registrar, so that
// command groups stay independent of each other and of main().

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

namespace kiv::cli {

// Options every command sees.
struct GlobalOptions
{
    std::string catalogueDir; // --catalogue DIR; empty: the default catalogue directory
    bool json = false;        // --json: JSON instead of tab-separated text
};

using SetupFn = std::function<void(CLI::App& app, GlobalOptions& options)>;

struct Registrar
{
    Registrar(const char* name, SetupFn setup);
};

// The registered command groups in name order.
std::vector<std::pair<std::string, SetupFn>>& registeredGroups();

} // namespace kiv::cli
