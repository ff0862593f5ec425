#pragma once

#include "window/scanning/ReadLogs.h"

#include <QString>
#include <string>
#include <vector>

class QWidget;

namespace banksift {

class BankMap;

// The log that a report is of, as the user reads it: its full path and its name.
struct ShownLog {
    QString path;
    QString name;
    std::string nativePath; // as the system names it, to read the log again; empty when unknown
};

// Every modal message of the window passes through here, so that tests can record instead of block.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;

    // The report of a scan's verdicts: title and text, one OK button, no icon.
    virtual void showReport(QWidget* parent, const BankMap& banks, const ShownLog& log) = 0;

    // As showReport, of logs read together, the first of which (read well) is log; the report
    // names those that could not be read. A presenter without boxes shows the first alone.
    virtual void showCombinedReport(QWidget* parent, LogsRead read, const ShownLog& log) {
        showReport(parent, *read.logs.front().banks, log);
    }

    // Something that failed, under the application's name.
    virtual void showError(QWidget* parent, const QString& message) = 0;

    // A question under the application's name, answered yes (true) or no; a presenter that shows
    // no boxes says no.
    virtual bool askQuestion(QWidget* parent, const QString& question);
};

inline bool MessagePresenter::askQuestion(QWidget* /*parent*/, const QString& /*question*/) {
    return false;
}

} // namespace banksift
