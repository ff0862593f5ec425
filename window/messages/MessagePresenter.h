#pragma once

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

    // As showReport, with the logs at the native paths more read into the same report; a
    // presenter without boxes shows the first log's report alone.
    virtual void showCombinedReport(QWidget* parent, const BankMap& banks, const ShownLog& log,
                                    const std::vector<std::string>& more) {
        (void)more;
        showReport(parent, banks, log);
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
