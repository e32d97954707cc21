#pragma once

#include <QWidget>
#include <functional>

namespace loftbar {

// Runs `then` once, after `window` (shown or about to be) is first on the
// screen: work that can wait waits for the bar to show.
void whenFirstExposed(QWidget& window, std::function<void()> then);

} // namespace loftbar
