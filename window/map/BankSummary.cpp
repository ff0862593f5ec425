/*
 * Turns bank counts and byte sizes into the words shown to the user; the shorter overload works
 * out the size from whole banks and hands over to the longer one.
 */
#include "window/map/BankSummary.h"

#include "scan/BankScan.h"
#include "scan/ByteSize.h"

namespace banksift {

QString FormatSize(qint64 bytes) {
    return QString::fromStdString(FormatByteSize(bytes));
}

QString DescribeBanks(qint64 banks, qint64 unusedBanks) {
    return DescribeBanks(banks, unusedBanks, unusedBanks * BankSize);
}

QString DescribeBanks(qint64 banks, qint64 unusedBanks, qint64 unusedBytes) {
    QString text =
        QString::number(banks) + (banks == 1 ? QStringLiteral(" bank") : QStringLiteral(" banks"));
    // With no banks there is nothing to divide into unused and used, so the text ends here.
    if (banks == 0)
        return text;
    text += QStringLiteral(": ") + QString::number(unusedBanks) + QStringLiteral(" unused");
    if (unusedBanks > 0)
        text += QStringLiteral(" (") + FormatSize(unusedBytes) + QLatin1Char(')');
    return text + QStringLiteral(", ") + QString::number(banks - unusedBanks) +
           QStringLiteral(" used");
}

} // namespace banksift
