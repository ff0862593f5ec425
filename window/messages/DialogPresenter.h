#pragma once

#include "window/messages/MessagePresenter.h"

namespace banksift {

// Shows messages in real modal boxes.
class DialogPresenter final : public MessagePresenter {
public:
    void showReport(QWidget* parent, const BankMap& banks) override;
    void showError(QWidget* parent, const QString& message) override;
};

} // namespace banksift
