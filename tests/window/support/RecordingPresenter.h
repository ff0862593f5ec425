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

    void showReport(QWidget*, const BankMap& banks) override {
        const Report report = ComposeReport(banks);
        reports.append({QString::fromStdString(report.title), QString::fromStdString(report.text)});
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }

    QList<Message> reports;
    QStringList errors;
};

} // namespace banksift::test
