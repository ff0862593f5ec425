#include "window/messages/DialogPresenter.h"

#include "window/messages/ErrorBox.h"
#include "window/report/ReportDialog.h"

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
