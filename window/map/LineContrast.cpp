#include "window/map/LineContrast.h"

#include <algorithm>
#include <cmath>

namespace banksift {

namespace {

double Linear(int channel) {
    const double value = channel / 255.0;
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
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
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
        if ((meets && !bestMeets) || (meets == bestMeets && score > bestScore)) {
            best = grey;
            bestMeets = meets;
            bestScore = score;
        }
    }
    return best;
}

} // namespace banksift
