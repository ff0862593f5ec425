/*
 * Shows a running scan in two stages: begin sets the wait cursor and starts a single-shot timer,
 * and openDialog builds the progress dialog only if that timer fires before end stops it.
 * Percentages that arrive earlier wait in percent_ for the dialog to open with. end undoes both
 * stages.
 */
#include "window/scanning/ScanFeedback.h"

#include "window/messages/PlainLabel.h"

#include <QApplication>
#include <QProgressBar>
#include <QProgressDialog>

namespace banksift {

ScanFeedback::ScanFeedback(QWidget* window, std::chrono::milliseconds dialogDelay)
    : window_(window) {
    dialogTimer_.setSingleShot(true);
    dialogTimer_.setInterval(dialogDelay);
    connect(&dialogTimer_, &QTimer::timeout, this, &ScanFeedback::openDialog);
}

ScanFeedback::~ScanFeedback() {
    // Deleted at once, since deleteLater needs an event loop still to run; the QPointer is null
    // afterwards, so end only stops the timer and restores the cursor.
    delete dialog_;
    end();
}

void ScanFeedback::begin(const QString& displayName) {
    end();
    displayName_ = displayName;
    percent_ = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
    dialogTimer_.start();
}

// The bar itself: the dialog's own setValue would run the event loop while the dialog is modal.
void ScanFeedback::showPercent(int percent) {
    percent_ = percent;
    if (bar_)
        bar_->setValue(percent);
}

void ScanFeedback::openDialog() {
    auto* dialog = new QProgressDialog(window_);
    dialog->setObjectName(QStringLiteral("scanProgress"));
    dialog->setWindowTitle(QStringLiteral("BankSift"));
    dialog->setLabel(MakePlainLabel(QStringLiteral("Scanning %1…").arg(displayName_)));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    bar_ = new QProgressBar(dialog);
    dialog->setBar(bar_);
    dialog->setRange(0, 100);
    bar_->setValue(percent_);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QProgressDialog::canceled, this, &ScanFeedback::cancelRequested);
    connect(dialog, &QDialog::rejected, this, &ScanFeedback::cancelRequested);
    dialog_ = dialog;
    dialog->show();
}

void ScanFeedback::end() {
    dialogTimer_.stop();
    if (dialog_) {
        // Cut before hiding, so nothing the dialog still emits can request another cancel.
        dialog_->disconnect(this);
        dialog_->hide();
        dialog_->deleteLater(); // it may be the sender of the cancel that brought us here
    }
    dialog_ = nullptr;
    bar_ = nullptr;
    // Override cursors stack, so the one set by begin is restored once, however often end runs.
    if (cursorSet_) {
        QApplication::restoreOverrideCursor();
        cursorSet_ = false;
    }
}

} // namespace banksift
