#pragma once

// The helpers every test level shares, by the names the end-to-end code uses.

#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace loftbar::e2e {

using testing_support::defaultTimeout;
using testing_support::readFile;
using testing_support::waitForFile;
using testing_support::waitUntil;
using testing_support::writeFile;

} // namespace loftbar::e2e
