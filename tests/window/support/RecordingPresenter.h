#pragma once

#include "scan/BankScan.h"
#include "window/messages/MessagePresenter.h"

#include <QList>

namespace banksift::test {

// Keeps what the window would have shown in its modal boxes.
class RecordingPresenter final : public MessagePresenter {
public:
    struct Message {
        QString title;
        QString text;
    };

    void showReport(QWidget*, const BankMap& banks, const ShownLog& log) override {
        logs.append(log);
        const Report report = ComposeReport(banks);
        reports.append({QString::fromStdString(report.title), QString::fromStdString(report.text)});
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }
    bool askQuestion(QWidget*, const QString& question) override {
        questions.append(question);
        return answer;
    }

    QList<Message> reports;
    QList<ShownLog> logs;
    QStringList errors;
    QStringList questions;
    bool answer = true; // to every question
};

} // namespace banksift::test
