/*
 * Chooses colours that can be told apart from their neighbours, judged by the ratio of their
 * luminances. Both choosers keep the preferred colour when it passes its threshold, and otherwise
 * search: one moves the lightness of the same hue, the other tries the 256 greys. Luminance
 * ignores alpha, and the colours returned are opaque.
 */
#include "window/map/LineContrast.h"

#include <QColor>
#include <algorithm>
#include <cmath>

namespace banksift {

namespace {

double Linear(int channel) {
    const double value = channel / 255.0;
    // Undoes the sRGB curve, since luminance is a sum of linear light: channel 10 (0.039) falls on
    // the straight part, channel 11 (0.043) on the power.
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double LeastContrast(QRgb line, QRgb first, QRgb second) {
    return std::min(ContrastRatio(line, first), ContrastRatio(line, second));
}

} // namespace

double RelativeLuminance(QRgb colour) {
    return 0.2126 * Linear(qRed(colour)) + 0.7152 * Linear(qGreen(colour)) +
           0.0722 * Linear(qBlue(colour));
}

double ContrastRatio(QRgb one, QRgb other) {
    const double a = RelativeLuminance(one);
    const double b = RelativeLuminance(other);
    // The 0.05 keeps the divisor above zero: black against white gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QRgb ColourApartFrom(QRgb base, QRgb preferred) {
    if (ContrastRatio(base, preferred) >= LeastCellContrast)
        return qRgb(qRed(preferred), qGreen(preferred), qBlue(preferred));
    // Away from the base colour: darker beside a light one, lighter beside a dark one.
    const bool darker = RelativeLuminance(base) > 0.18;
    const QColor start(preferred);
    float hue = 0;
    float saturation = 0;
    float lightness = 0;
    start.getHslF(&hue, &saturation, &lightness);
    // Step 100 ends at black or white. For a base luminance of 0.18 these reach 0.23 / 0.05 = 4.6
    // and 1.05 / 0.23 = 4.57, both above the limit of 3.
    for (int step = 1; step <= 100; ++step) {
        const float moved =
            darker ? lightness * (1.0F - static_cast<float>(step) / 100.0F)
                   : lightness + (1.0F - lightness) * static_cast<float>(step) / 100.0F;
        const QRgb candidate = QColor::fromHslF(hue, saturation, moved).rgb();
        if (ContrastRatio(base, candidate) >= LeastCellContrast)
            return candidate;
    }
    return darker ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
}

QRgb LineColourBetween(QRgb first, QRgb second, QRgb preferred) {
    if (LeastContrast(preferred, first, second) >= LeastLineContrast)
        return qRgb(qRed(preferred), qGreen(preferred), qBlue(preferred));
    const double wanted = RelativeLuminance(preferred);
    QRgb best = 0;
    bool bestMeets = false;
    double bestScore = -1.0;
    for (int level = 0; level <= 255; ++level) {
        const QRgb grey = qRgb(level, level, level);
        const double least = LeastContrast(grey, first, second);
        const bool meets = least >= LeastLineContrast;
        // Among greys that stand apart, the nearest to the preferred; else the most distinct.
        const double score = meets ? -std::abs(RelativeLuminance(grey) - wanted) : least;
        // The two kinds of score cannot be compared with each other, so a grey that meets the
        // limit replaces one that does not whatever their scores; on a tie the darker grey stays.
        if ((meets && !bestMeets) || (meets == bestMeets && score > bestScore)) {
            best = grey;
            bestMeets = meets;
            bestScore = score;
        }
    }
    return best;
}

} // namespace banksift
