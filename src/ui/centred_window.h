#pragma once

class QWidget;

namespace loftbar {

// Centres a window, frame included, on the screen the user works on (the one
// under the pointer). Moving sets WA_Moved, so QDialog leaves later openings
// where the user put the window.
void centreOnTheUsersScreen(QWidget& window);

} // namespace loftbar
