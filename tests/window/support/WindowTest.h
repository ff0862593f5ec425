#pragma once

#include "LogFolder.h"
#include "RecordingPresenter.h"
#include "window/app/Form1.h"

#include <QObject>
#include <chrono>
#include <memory>

class QProgressDialog;

namespace banksift::test {

// What every window test shares: a fresh folder of logs before each test; after it the window
// gone, no busy cursor, and no top-level window or dialog left open. A test adds its own steps
// in prepare() and release(), never in init() or cleanup() of its own, which would hide these.
class WindowTest : public QObject {
    Q_OBJECT

protected:
    // Runs after the fresh folder is made.
    virtual void prepare() {}
    // Runs first at the end of each test, while the window and the folder are still there.
    virtual void release() {}

    // Opens a Form1 that shows its messages to boxes, or to the recording presenter when none is
    // given, and waits until it is on screen and shows its start folder.
    void openForm(MessagePresenter* boxes = nullptr, ScanFunction scan = ScanBanks,
                  std::chrono::milliseconds dialogDelay = ProgressDialogDelay);
    // Makes path the process's current directory until the test ends.
    void enterFolder(const QString& path);

    std::unique_ptr<LogFolder> folder;
    RecordingPresenter presenter;
    std::unique_ptr<Form1> form;

private:
    std::unique_ptr<CurrentDirectory> current_;

private Q_SLOTS:
    void init();
    void cleanup();
};

// Whether the window shows its start folder yet, which it looks at off its thread first.
bool StartFolderShown(const Form1& form);

// The progress dialog on screen, if any.
QProgressDialog* ProgressDialog();

} // namespace banksift::test
