/*
 * Runs each message as a modal dialog on the stack and returns once the user has closed it. The
 * report dialogs are handed this same presenter before they run.
 */
#include "window/messages/DialogPresenter.h"

#include "window/messages/ErrorBox.h"
#include "window/report/ReportDialog.h"

#include <QMessageBox>

namespace banksift {

void DialogPresenter::showReport(QWidget* parent, const BankMap& banks, const ShownLog& log) {
    // "ROM…" ends the dialog with the ROM chosen; the report shows again with it.
    BankMap shown = banks;
    // Each round builds a new dialog from the copy, as banks itself is const.
    for (;;) {
        ReportDialog dialog(shown, parent);
        dialog.setLog(log);
        dialog.setPresenter(this);
        if (dialog.exec() != ReportDialog::RomChosen)
            return;
        shown.setRom(dialog.chosenRom());
    }
}

void DialogPresenter::showCombinedReport(QWidget* parent, LogsRead read, const ShownLog& log) {
    // Built before read is moved from, as it needs the first log's banks; logs must hold at least
    // one entry, and the first must have banks.
    ReportDialog dialog(*read.logs.front().banks, parent);
    dialog.setLog(log);
    dialog.setPresenter(this);
    dialog.addRead(std::move(read), 1);
    dialog.exec();
}

void DialogPresenter::showError(QWidget* parent, const QString& message) {
    ErrorBox box(message, parent);
    box.exec();
}

bool DialogPresenter::askQuestion(QWidget* parent, const QString& question) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("BankSift"), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Keeps a name in the question that looks like markup from being rendered.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace banksift
