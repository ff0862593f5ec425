#pragma once

#include "scan/BankMap.h"
#include "window/scanning/ReadLogs.h"

#include <QString>
#include <variant>

namespace banksift {

// A scan that failed, with the message that says which log and why.
struct ScanFailure {
    QString message;
};

// A scan that stopped before its end without being cancelled: there is no verdict to show.
struct ScanStopped {};

// What a scan came to: one log's banks, or several logs read together; a cancelled scan comes
// to nothing, for nobody waits for it any more.
using ScanOutcome = std::variant<BankMap, LogsRead, ScanFailure, ScanStopped>;

} // namespace banksift
