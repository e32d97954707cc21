#pragma once

#include <optional>
#include <string>

namespace loftbar::testing_support {

// Sets (or, with nullopt, unsets) one variable of the test process's
// environment, and puts back what was there when it goes.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // Changes the variable again; the value put back stays the first one.
    void set(const std::optional<std::string>& value);

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

} // namespace loftbar::testing_support
