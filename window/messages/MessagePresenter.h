#pragma once

#include <QString>

class QWidget;

namespace banksift {

class BankMap;

// Every modal message of the window passes through here, so that tests can record instead of block.
class MessagePresenter {
public:
    virtual ~MessagePresenter() = default;

    // The report of a scan's verdicts: title and text, one OK button, no icon.
    virtual void showReport(QWidget* parent, const BankMap& banks) = 0;

    // Something that failed, under the application's name.
    virtual void showError(QWidget* parent, const QString& message) = 0;
};

} // namespace banksift
