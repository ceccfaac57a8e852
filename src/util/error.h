#pragma once

#include <stdexcept>
#include <string>

namespace kiv {

// The one exception type of the system. Its message is the text shown to the user.
class Error : public std::runtime_error
{
  public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace kiv
