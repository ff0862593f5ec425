/*
 * Shows a report or an error in a modal dialog that lives on the stack, so each call blocks until
 * the user closes it.
 */
#include "window/DialogPresenter.h"

#include "window/ErrorBox.h"
#include "window/ReportDialog.h"

namespace banksift {

void DialogPresenter::showReport(QWidget* parent, const BankMap& banks) {
    ReportDialog dialog(banks, parent);
    dialog.exec();
}

void DialogPresenter::showError(QWidget* parent, const QString& message) {
    ErrorBox box(message, parent);
    box.exec();
}

} // namespace banksift
