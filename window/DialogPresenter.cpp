#include "window/DialogPresenter.h"

#include "window/ReportDialog.h"

#include <QMessageBox>

namespace banksift {

void DialogPresenter::showReport(QWidget* parent, const BankMap& banks) {
    ReportDialog dialog(banks, parent);
    dialog.exec();
}

void DialogPresenter::showError(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QStringLiteral("BankSift"), message);
}

} // namespace banksift
