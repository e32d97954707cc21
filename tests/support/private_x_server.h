#pragma once

#include <string>
#include <sys/types.h>

namespace loftbar::testing_support {

// A private Xvfb, started with -displayfd and ended with the object; name()
// is empty when it did not start.
class PrivateXServer
{
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace loftbar::testing_support
