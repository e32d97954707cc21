#pragma once

#include <QString>

namespace loftbar {

// The application's error box for a failure that ends the current event: the
// text with a full stop added, the application's current title as caption, a
// stop icon and OK; what was tried, when known, under it. The other windows
// wait while it shows; the window that was active is active again afterwards.
void showErrorReport(const QString& text, const QString& tried = {});

} // namespace loftbar
