#pragma once

#include "window/messages/MessagePresenter.h"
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
    void showCombinedReport(QWidget* parent, const BankMap& banks, const ShownLog& log,
                            const std::vector<std::string>& more) override {
        moreLogs.append(QList<std::string>(more.begin(), more.end()));
        showReport(parent, banks, log);
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }
    bool askQuestion(QWidget*, const QString& question) override {
        questions.append(question);
        return answer;
    }

    QList<Message> reports;
    QList<ShownLog> logs;
    QList<QList<std::string>> moreLogs; // of each combined report
    QStringList errors;
    QStringList questions;
    bool answer = true; // to every question
};

} // namespace banksift::test
