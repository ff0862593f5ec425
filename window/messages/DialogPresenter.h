/*
 * Implements the message interface with dialogs that hold the caller until they are closed, and
 * keeps no state from one call to the next.
 */
#pragma once

#include "window/messages/MessagePresenter.h"

namespace banksift {

// Shows messages in real modal boxes.
class DialogPresenter final : public MessagePresenter {
public:
    void showReport(QWidget* parent, const BankMap& banks, const ShownLog& log) override;
    void showCombinedReport(QWidget* parent, LogsRead read, const ShownLog& log) override;
    void showError(QWidget* parent, const QString& message) override;
    bool askQuestion(QWidget* parent, const QString& question) override;
};

} // namespace banksift
