#pragma once

#include <QString>

namespace banksift {

// "64 banks: 12 unused (48 KiB), 52 used"; "1 bank: ..." for one; "0 banks" for an empty log.
QString DescribeBanks(qint64 banks, qint64 unusedBanks);

// Bytes in the largest of KiB, MiB and GiB that keeps the figure at 1 or more, with at most one
// decimal and none when it is zero: "48 KiB", "1.5 MiB", "16 GiB".
QString FormatSize(qint64 bytes);

} // namespace banksift
