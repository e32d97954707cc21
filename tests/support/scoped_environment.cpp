/*
 * Constructor and destructor both go through set(), with nullopt standing for an absent variable.
 */
#include "support/scoped_environment.h"

#include <stdlib.h>
#include <utility>

namespace loftbar::testing_support {

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name))
{
    // Copied before set(), which may invalidate getenv's pointer; an empty value stays distinct
    // from unset.
    if (const char* old = ::getenv(m_name.c_str()))
        m_old = old;
    set(value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    set(m_old);
}

void ScopedEnvironment::set(const std::optional<std::string>& value)
{
    if (value)
        ::setenv(m_name.c_str(), value->c_str(), 1);
    else
        ::unsetenv(m_name.c_str());
}

} // namespace loftbar::testing_support
