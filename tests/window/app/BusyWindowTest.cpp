/*
 * Holds a scan at a gate and tries, while it waits there, what a user might do: press the button
 * again, open another folder, close the window. GatedScan supplies the window's scan function and
 * counts its calls, and the scan cannot go on until the test calls open. The usual order is
 * therefore openWindow, startScan, the action under test, scan->open, then the check of what the
 * presenter got. The delay passed to openWindow chooses the phase: 0ms brings up the progress
 * dialog, NeverShown keeps it away. prepare makes the folders and the gate, and release takes
 * window and gate down.
 */
#include "ComboEntries.h"
#include "GatedScan.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace banksift::test {

using namespace std::chrono_literals;

// Long enough that the progress dialog never shows during a test.
constexpr std::chrono::milliseconds NeverShown = 1h;

// Presses the button by accessibility while the report is up, as a screen reader may.
class PressingPresenter final : public MessagePresenter {
public:
    // Called by the window in place of a report box, so the report counts as up until this
    // returns. The wait runs the event loop for up to five seconds, which lets the press arrive
    // within that time.
    void showReport(QWidget*, const BankMap&, const ShownLog&) override {
        ++reports;
        QSignalSpy clicks(button, &QPushButton::clicked);
        QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        clicked = clicks.wait(5000);
        // The override cursor is set while a scan runs, so finding one here means that the press
        // started another.
        scanStarted = QApplication::overrideCursor() != nullptr;
    }
    void showError(QWidget*, const QString&) override {}

    // Must be set before the first report comes, as showReport uses it unchecked.
    QPushButton* button = nullptr;
    int reports = 0;
    bool clicked = false;
    bool scanStarted = false;
};

// A window whose scans wait on a gate: what it does while one runs, both before its progress
// dialog is up and under it.
class BusyWindowTest : public WindowTest {
    Q_OBJECT

private:
    // Without boxes of its own a test gets the recording presenter.
    void openWindow(std::chrono::milliseconds dialogDelay, MessagePresenter* boxes = nullptr) {
        form = std::make_unique<Form1>(boxes ? boxes : &presenter, scan->function(), dialogDelay);
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The start folder may appear only after the window does, and a scan needs its log to be
        // listed.
        QTRY_VERIFY(StartFolderShown(*form));
        button = form->findChild<QPushButton*>(QStringLiteral("cmdGetUnused"));
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
    }

    // Starts a scan and waits until it is in its first read, and under its dialog if one is due.
    void startScan(bool underDialog) {
        button->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        // From here the scan is known to be held at the gate, so nothing the test does next can
        // race with its end.
        QTRY_COMPARE(scan->waiting(), 1);
        if (underDialog)
            QTRY_VERIFY(ProgressDialog());
    }

    // Two folders with one log each, so that a change of folder would show in the list of logs as
    // well.
    void prepare() override {
        folder->write(QStringLiteral("top.cdl"), LogOfBanks({false}));
        folder->write(QStringLiteral("sub/inner.cdl"), LogOfBanks({true}));
        enterFolder(folder->path());
        scan = std::make_unique<GatedScan>();
    }

    void release() override {
        scan->open(); // the window joins its scan threads when it goes
        // The window goes before the gate, since its scan function came from there.
        form.reset();
        scan.reset();
    }

    std::unique_ptr<GatedScan> scan;
    // This button and the list below belong to the form: they are valid from openWindow until
    // release.
    QPushButton* button = nullptr;
    DirectoryList* dir = nullptr;

private Q_SLOTS:

    // Four ways to press, each before and under the dialog: eight rows.
    void secondPressStartsNothing_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("underDialog");
        for (const char* way : {"mouse", "space", "enter", "accessibility"}) {
            QTest::addRow("%s before the dialog", way) << QString::fromLatin1(way) << false;
            QTest::addRow("%s under the dialog", way) << QString::fromLatin1(way) << true;
        }
    }

    void secondPressStartsNothing() {
        QFETCH(QString, way);
        QFETCH(bool, underDialog);
        openWindow(underDialog ? 0ms : NeverShown);
        startScan(underDialog);
        QSignalSpy clicks(button, &QPushButton::clicked);
        if (way == QLatin1String("mouse")) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (way == QLatin1String("space")) {
            QTest::keyClick(button, Qt::Key_Space);
        } else if (way == QLatin1String("enter")) {
            QTest::keyClick(button, Qt::Key_Return);
        } else {
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(button);
            QVERIFY(control && control->actionInterface());
            control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QTRY_COMPARE(clicks.count(), 1); // the press reaches the handler, which refuses it
        }
        QCOMPARE(scan->calls(), 1);

        scan->open();
        QTRY_COMPARE(presenter.reports.size(), 1);
        // Counted again after the report: a press that was kept back rather than dropped would
        // start its scan once the first had ended.
        QCOMPARE(scan->calls(), 1);
        QVERIFY(!QApplication::overrideCursor());
    }

    void pressWhileReportIsUpStartsNothing() {
        PressingPresenter boxes;
        openWindow(0ms, &boxes);
        // The button exists only once the window is made, so the presenter learns of it here,
        // before the scan starts.
        boxes.button = button;
        startScan(false);
        scan->open();
        QTRY_COMPARE(boxes.reports, 1);
        QVERIFY(boxes.clicked);
        QVERIFY(!boxes.scanStarted);
        QCOMPARE(scan->calls(), 1);
    }

    // Keys and clicks that would open another folder are swallowed until the scan is over.
    void folderStaysWhileScanning() {
        openWindow(NeverShown);
        // sub is made current but not opened, so that the Return key below would open it if the
        // key got through.
        dir->setCurrentItem(dir->findItems(QStringLiteral("sub"), Qt::MatchExactly).value(0));
        startScan(false);
        const QPoint sub = dir->visualItemRect(dir->currentItem()).center();
        QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, sub);
        QTest::keyClick(dir, Qt::Key_Return);
        QCOMPARE(dir->path(), folder->path());
        QCOMPARE(ComboEntries(form->findChild<QComboBox*>(QStringLiteral("cmbCDL"))),
                 QStringList{"top.cdl"});

        scan->open();
        QTRY_COMPARE(presenter.reports.size(), 1);
        // The same key on the same entry now opens the folder, which shows that it was the running
        // scan that held it back.
        QTest::keyClick(dir, Qt::Key_Return);
        QCOMPARE(dir->path(), folder->filePath(QStringLiteral("sub")));
    }

    void closingWindowCancelsScan_data() {
        QTest::addColumn<bool>("underDialog");
        QTest::newRow("before the dialog") << false;
        QTest::newRow("under the dialog") << true;
    }

    void closingWindowCancelsScan() {
        QFETCH(bool, underDialog);
        openWindow(underDialog ? 0ms : NeverShown);
        startScan(underDialog);
        // The gate is still shut, so the window must close without waiting for the read to end.
        QVERIFY(form->close());
        QVERIFY(!form->isVisible());
        QVERIFY(!ProgressDialog());
        QVERIFY(!QApplication::overrideCursor());

        // Now the abandoned scan runs to its end. Its late result must reach nobody, neither as a
        // report nor as an error.
        scan->open();
        QTRY_COMPARE(scan->closed(), 1);
        QTRY_VERIFY(QApplication::topLevelWidgets().size() == 1); // the hidden window alone
        QVERIFY(presenter.reports.isEmpty());
        QVERIFY(presenter.errors.isEmpty());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::BusyWindowTest)
#include "BusyWindowTest.moc"
