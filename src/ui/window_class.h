#pragma once

#include <string_view>

class QWidget;

namespace loftbar {

class WindowIdentity;

// Creates the widget's native window now and gives it its window class, so
// the class is in place before the window is first mapped.
void setWindowClass(QWidget& window, WindowIdentity* identity, std::string_view className);

} // namespace loftbar
