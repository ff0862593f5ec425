#pragma once

#include "scan/BankScan.h"

#include <QString>

#include <chrono>
#include <optional>

class QWidget;

namespace banksift {

// What one scan came to: a report, a failure to show, or neither when the user cancelled.
struct ScanOutcome {
    std::optional<Report> report;
    QString error;
};

// Scans on the event-loop thread with a busy cursor; past dialogDelay a modal progress dialog
// with a Cancel button appears, and the window keeps painting meanwhile.
ScanOutcome RunScan(QWidget* parent, const QString& directory, const QString& name,
                    std::chrono::milliseconds dialogDelay = std::chrono::milliseconds(500));

} // namespace banksift
