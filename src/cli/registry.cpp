/*
 * Keeps the command groups sorted by name in a function-local list, created on first use so that
 * static Registrars may run in any order.
 */
#include "cli/registry.h"

#include <algorithm>

namespace kiv::cli {

std::vector<std::pair<std::string, SetupFn>>& registeredGroups()
{
    static std::vector<std::pair<std::string, SetupFn>> groups;
    return groups;
}

Registrar::Registrar(const char* name, SetupFn setup)
{
    auto& groups = registeredGroups();
    groups.emplace_back(name, std::move(setup));
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

} // namespace kiv::cli
