#include "window/map/BankSummary.h"

#include "scan/BankScan.h"

#include <array>
#include <cmath>

namespace banksift {

QString FormatSize(qint64 bytes) {
    static const std::array<QString, 3> Units = {QStringLiteral("KiB"), QStringLiteral("MiB"),
                                                 QStringLiteral("GiB")};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Rounded first, so that 1023.96 MiB reads "1 GiB" rather than "1024 MiB".
    while (unit + 1 < Units.size() && std::round(value * 10.0) >= 1024.0 * 10.0) {
        value /= 1024.0;
        ++unit;
    }
    const double tenths = std::round(value * 10.0);
    const QString figure = std::fmod(tenths, 10.0) == 0.0 ? QString::number(tenths / 10.0, 'f', 0)
                                                          : QString::number(tenths / 10.0, 'f', 1);
    return figure + QLatin1Char(' ') + Units.at(unit);
}

QString DescribeBanks(qint64 banks, qint64 unusedBanks) {
    QString text =
        QString::number(banks) + (banks == 1 ? QStringLiteral(" bank") : QStringLiteral(" banks"));
    if (banks == 0)
        return text;
    text += QStringLiteral(": ") + QString::number(unusedBanks) + QStringLiteral(" unused");
    if (unusedBanks > 0)
        text += QStringLiteral(" (") + FormatSize(unusedBanks * BankSize) + QLatin1Char(')');
    return text + QStringLiteral(", ") + QString::number(banks - unusedBanks) +
           QStringLiteral(" used");
}

} // namespace banksift
