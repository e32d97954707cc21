#pragma once

#include <QFont>

namespace loftbar {

// The old screen faces, mapped to the system's own: "MS Sans Serif" to its
// sans-serif, "System" to bold sans-serif, "Fixedsys" to monospace and
// "MS Serif" to serif. Call once, after the application object exists;
// widgets given an old face before the call are pointed at its substitute,
// so the windows can be built before the faces are looked up.
// Real family names make every font of these faces quick to resolve; an empty
// one is taken from Qt's theme, which may give a generic name ("Sans Serif").
struct SystemFamilies
{
    QString sansSerif;
    QString monospace;
    QString serif;
};
void registerFontSubstitutions(const SystemFamilies& families = {});

// A font of one of the old faces at a pixel height, by the family that the
// substitution names (before it is registered, by the old name: set on a
// widget, the registration mends it).
QFont msSansSerif(int pixelSize, bool bold = false);
QFont systemFont(int pixelSize);
QFont fixedsys(int pixelSize);
QFont msSerif(int pixelSize);

// `font` itself where `text` fits in `width` pixels; else the same face
// condensed until it fits with a pixel to spare on either side, down to half
// its width.
QFont fittingFont(const QFont& font, const QString& text, int width);

} // namespace loftbar
