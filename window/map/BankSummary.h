#pragma once

#include <QString>

namespace banksift {

// "64 banks: 12 unused (48 KiB), 52 used"; "1 bank: ..." for one; "0 banks" for an empty log. The
// size is unusedBytes: the unused banks' bytes that were never read.
QString DescribeBanks(qint64 banks, qint64 unusedBanks, qint64 unusedBytes);

// As above, for unused banks that are whole and never read.
QString DescribeBanks(qint64 banks, qint64 unusedBanks);

// The size as FormatByteSize writes it: "7 bytes", "48 KiB", "1.5 MiB", "16 GiB".
QString FormatSize(qint64 bytes);

} // namespace banksift
