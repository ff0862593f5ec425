#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace banksift {

inline constexpr std::chrono::milliseconds ProgressDialogDelay{500};

// What the user sees of a running scan: a busy cursor at once, and from dialogDelay on a progress
// dialog, modal to the window, whose Cancel, Escape or close asks for the scan to stop.
class ScanFeedback : public QObject {
    Q_OBJECT

public:
    explicit ScanFeedback(QWidget* window,
                          std::chrono::milliseconds dialogDelay = ProgressDialogDelay);
    ~ScanFeedback() override;
    ScanFeedback(const ScanFeedback&) = delete;
    ScanFeedback& operator=(const ScanFeedback&) = delete;

    // The scan of the log shown as displayName has started.
    void begin(const QString& displayName);
    void showPercent(int percent);
    // Takes the cursor and the dialog away; nothing when there is none.
    void end();

Q_SIGNALS:
    void cancelRequested();

private:
    void openDialog();

    QWidget* window_;
    QTimer dialogTimer_;
    QString displayName_;
    int percent_ = 0;
    QPointer<QProgressDialog> dialog_;
    QProgressBar* bar_ = nullptr;
    bool cursorSet_ = false;
};

} // namespace banksift
