#pragma once

#include "scan/BankScan.h"
#include "scan/ScanError.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string>

class QWidget;

namespace banksift {

// What one scan came to: a report, a failure to show, or neither when the user cancelled.
struct ScanOutcome {
    std::optional<Report> report;
    std::optional<ScanError> error;
};

// Scans on the event-loop thread with a busy cursor; past dialogDelay a modal progress dialog
// with a Cancel button appears, and the window keeps painting meanwhile. directory and name are
// native; shownName is the log's name as the window shows it.
ScanOutcome RunScan(QWidget* parent, const std::string& directory, const std::string& name,
                    const QString& shownName,
                    std::chrono::milliseconds dialogDelay = std::chrono::milliseconds(500));

} // namespace banksift
