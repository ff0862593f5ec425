#pragma once

#include "window/MessagePresenter.h"

#include <QList>

namespace banksift::test {

// Keeps what the window would have shown in its modal boxes.
class RecordingPresenter final : public MessagePresenter {
public:
    struct Message {
        QString title;
        QString text;
    };

    void showReport(QWidget*, const QString& title, const QString& text) override {
        reports.append({title, text});
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }

    QList<Message> reports;
    QStringList errors;
};

} // namespace banksift::test
