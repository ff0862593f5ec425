#pragma once

#include <QString>

namespace banksift {

class ScanError;

// "Cannot open <path>: <reason>" or "Cannot read <path>: <reason>", the path as the user reads it.
QString DescribeScanError(const ScanError& error);

} // namespace banksift
