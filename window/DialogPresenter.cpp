#include "window/DialogPresenter.h"

#include "window/ReportDialog.h"

#include <QMessageBox>

namespace banksift {

void DialogPresenter::showReport(QWidget* parent, const QString& title, const QString& text) {
    ReportDialog dialog(title, text, parent);
    dialog.exec();
}

void DialogPresenter::showError(QWidget* parent, const QString& message) {
    QMessageBox::warning(parent, QStringLiteral("BankSift"), message);
}

} // namespace banksift
