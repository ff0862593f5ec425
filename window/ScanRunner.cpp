#include "window/ScanRunner.h"

#include "window/PlainLabel.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>

namespace banksift {

namespace {

using namespace std::chrono_literals;

// How often the scan lets the event loop run: often enough to paint, rarely enough to cost nothing.
constexpr auto EventInterval = 40ms;

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

class ProgressShower {
    using Clock = std::chrono::steady_clock;

public:
    ProgressShower(QWidget* parent, QString name, std::chrono::milliseconds delay)
        : parent_(parent), name_(std::move(name)), delay_(delay) {}

    // Returns false once the user has cancelled.
    bool update(std::int64_t done, std::int64_t total) {
        const Clock::time_point now = Clock::now();
        if (now - lastEvents_ < EventInterval && done < total)
            return true;
        lastEvents_ = now;
        if (!dialog_ && now - started_ >= delay_)
            open();
        if (!dialog_) {
            // No modal dialog yet: paint, but let no click reach the window mid-scan.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        }
        dialog_->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 100);
        QApplication::processEvents();
        return !dialog_->wasCanceled();
    }

private:
    void open() {
        // The label is set as plain text only: a text given here would be laid out as markup.
        dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, 100, parent_);
        dialog_->setLabel(PlainLabel(QStringLiteral("Scanning %1…").arg(name_)));
        dialog_->setObjectName(QStringLiteral("scanProgress"));
        dialog_->setWindowTitle(QStringLiteral("BankSift"));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->show();
    }

    QWidget* parent_;
    QString name_;
    std::chrono::milliseconds delay_;
    Clock::time_point started_ = Clock::now();
    Clock::time_point lastEvents_ = started_;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace

ScanOutcome RunScan(QWidget* parent, const std::string& directory, const std::string& name,
                    const QString& shownName, std::chrono::milliseconds dialogDelay) {
    const BusyCursor busy;
    ProgressShower progress(parent, shownName, dialogDelay);
    try {
        return {GetUnusedBanks(directory, name,
                               [&](std::int64_t done, std::int64_t total) { return progress.update(done, total); }),
                {}};
    } catch (const ScanError& error) {
        return {std::nullopt, error};
    }
}

} // namespace banksift
