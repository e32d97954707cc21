#pragma once

#include <QFont>

namespace loftbar {

// The old screen faces, mapped to the system's own: "MS Sans Serif" to its
// sans-serif, "System" to bold sans-serif, "Fixedsys" to monospace and
// "MS Serif" to serif. Call once, after the application object exists.
void registerFontSubstitutions();

// A font of one of the old faces at a pixel height.
QFont msSansSerif(int pixelSize, bool bold = false);
QFont systemFont(int pixelSize);

// `font` itself where `text` fits in `width` pixels; else the same face
// condensed until it fits with a pixel to spare on either side, down to half
// its width.
QFont fittingFont(const QFont& font, const QString& text, int width);

} // namespace loftbar
