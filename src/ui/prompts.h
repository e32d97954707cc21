#pragma once

#include <QString>

class QWidget;

namespace loftbar {

// A Loftbar confirmation: caption "Loftbar", question icon, Yes and No with
// No the default. Returns true only when the user answers Yes.
bool askLoftbar(const QString& text, QWidget* owner = nullptr);

} // namespace loftbar
