#pragma once

#include "window/messages/MessagePresenter.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/ReportDialog.h"

#include <QList>

namespace banksift::test {

// Keeps what the window would have shown in its modal boxes, without showing them.
class RecordingPresenter final : public MessagePresenter {
public:
    struct Message {
        QString title;
        QString text;
    };

    // What the report dialog would show: its title and the text of its lines.
    void showReport(QWidget* parent, const BankMap& banks, const ShownLog& log) override {
        logs.append(log);
        const ReportDialog dialog(banks, parent);
        reports.append({dialog.windowTitle(), dialog.reportText()});
    }
    // The combined report as the dialog makes it from the logs read together.
    void showCombinedReport(QWidget* parent, LogsRead read, const ShownLog& log) override {
        logs.append(log);
        QList<std::string> more;
        for (std::size_t i = 1; i < read.logs.size(); ++i)
            more.append(read.logs[i].path);
        moreLogs.append(more);
        ReportDialog dialog(*read.logs.front().banks, parent);
        dialog.setLog(log);
        dialog.addRead(std::move(read), 1);
        reports.append({dialog.windowTitle(), dialog.reportText()});
        freeSpaceCounted.append(dialog.freeSpace().counted());
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }
    bool askQuestion(QWidget*, const QString& question) override {
        questions.append(question);
        return answer;
    }

    QList<Message> reports;
    QList<ShownLog> logs;
    QList<QList<std::string>> moreLogs; // of each combined report
    QList<bool> freeSpaceCounted;       // likewise: its Free space read with its banks
    QStringList errors;
    QStringList questions;
    bool answer = true; // to every question
};

} // namespace banksift::test
