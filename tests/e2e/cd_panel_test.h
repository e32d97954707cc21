#pragma once

#include "support/e2e_test.h"

#include <chrono>
#include <string>

namespace loftbar::e2e {

// A test of the CD panel, read back as a screen reader reads the program
// (needs LOFTBAR_ATSPI_TREE).
class CdPanelTest : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        launch({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    }

    // True once the program's accessible tree holds `text`; else reports
    // the last tree read.
    bool accessibleTreeShows(const std::string& text)
    {
        using namespace std::chrono_literals;
        std::string tree;
        const bool shown = waitUntil(
            [&] {
                auto& dump = launch({"/usr/bin/python3", LOFTBAR_ATSPI_TREE, "loftbar"});
                if (dump.waitForExit(20s) != 0)
                    return false;
                tree = readFile(dump.stdoutPath());
                return tree.find(text) != std::string::npos;
            },
            30s, 100ms);
        if (!shown)
            ADD_FAILURE() << "no " << text << " in\n" << tree;
        return shown;
    }

    // True once the CD panel shows `caption` with `hint`, exactly.
    bool panelShows(const std::string& caption, const std::string& hint)
    {
        return accessibleTreeShows("|push button|CD|" + caption + ", " + hint + "|");
    }
};

} // namespace loftbar::e2e
