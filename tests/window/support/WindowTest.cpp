/*
 * Gives each window test a fresh folder and recorder, and takes the window down again afterwards.
 * Qt Test calls init() before a test function and cleanup() after it, and the hooks prepare() and
 * release() run inside them while the folder exists.
 */
#include "WindowTest.h"

#include "window/navigation/DirectoryList.h"

#include <QApplication>
#include <QProgressDialog>
#include <QTest>

namespace banksift::test {

void WindowTest::openForm(MessagePresenter* boxes, ScanFunction scan,
                          std::chrono::milliseconds dialogDelay) {
    form = std::make_unique<Form1>(boxes ? boxes : &presenter, std::move(scan), dialogDelay);
    form->show();
    // A failed check returns from openForm alone, so the calling test still runs its next line.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(StartFolderShown(*form));
}

void WindowTest::enterFolder(const QString& path) {
    current_.reset(); // undone first, so that the end of the test returns to where it began
    current_ = std::make_unique<CurrentDirectory>(path);
}

void WindowTest::init() {
    folder = std::make_unique<LogFolder>();
    presenter = {};
    prepare();
}

// The window goes before the folder it shows, and the current directory is restored before that
// folder is deleted, since Windows does not remove a directory a process is in.
void WindowTest::cleanup() {
    release();
    form.reset();
    current_.reset();
    folder.reset();
    QVERIFY(!QApplication::overrideCursor());
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

bool StartFolderShown(const Form1& form) {
    return !form.findChild<DirectoryList*>(QStringLiteral("Dir1"))->nativePath().empty();
}

QProgressDialog* ProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace banksift::test
