#pragma once

#include <QRgb>

namespace banksift {

// The least contrast that lets a line stand apart from what it divides.
inline constexpr double LeastLineContrast = 3.0;

// The relative luminance of a colour, 0 for black to 1 for white, as the contrast of text on
// screens is judged.
double RelativeLuminance(QRgb colour);

// From 1 (the same) to 21 (black against white); the order of the colours does not matter.
double ContrastRatio(QRgb one, QRgb other);

// The colour for lines between cells of the two colours: preferred when it stands apart from both,
// else the grey that does and lies nearest to it in luminance; when no grey does, the grey that
// stands farthest from the nearer of the two.
QRgb LineColourBetween(QRgb first, QRgb second, QRgb preferred);

// The least contrast between used and unused cells, so that they keep apart in any palette.
inline constexpr double LeastCellContrast = 3.0;

// preferred when it stands at least LeastCellContrast apart from base, else the colour of its
// hue whose lightness, moved away from base's, first does; black or white where none does.
QRgb ColourApartFrom(QRgb base, QRgb preferred);

} // namespace banksift
