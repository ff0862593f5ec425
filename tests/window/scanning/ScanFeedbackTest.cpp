/*
 * Drives scans as the window does and checks what the user gets from them: the busy cursor, the
 * progress dialog, the Cancel button, and a bank map or a failure message. Each test builds its
 * own ScanRunner, starts it through the shared start helper, and lets the QTRY macros run the
 * event loop until the expected state arrives. Results reach the tests through one shared list,
 * outcomes, which is cleared in prepare. Tests that must look at a scan half way use a GatedScan,
 * whose reads block until the test lets them go. Those that cancel one open the gate and wait for
 * zero threads before returning, because the scan function points into the local GatedScan.
 */
#include "GatedScan.h"
#include "RefusedStarts.h"
#include "ScanReadingHoles.h"
#include "WindowTest.h"
#include "window/scanning/ScanRunner.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <variant>

namespace banksift::test {

using namespace std::chrono_literals;

// overrideCursor() returns null when no override is set, so the pointer is tested before its shape
// is read.
bool BusyCursorShown() {
    return QApplication::overrideCursor() &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
}

class ScanFeedbackTest : public WindowTest {
    Q_OBJECT

private:
    // Starts a scan of name in folder, recording what it comes to.
    bool start(ScanRunner& runner, const QString& name) {
        // Folder and name go in as encoded file system bytes, while the full path and the name
        // also go in as QString for texts. The result tells whether the runner took the scan; what
        // the scan comes to arrives later, in outcomes.
        return runner.start(
            {QFile::encodeName(folder->path()).toStdString(),
             QFile::encodeName(name).toStdString(),
             folder->filePath(name),
             name,
             {},
             0},
            [this](ScanOutcome outcome) { outcomes.push_back(std::move(outcome)); });
    }

    // Qt Test runs every test function and data row on the same object, so entries left from an
    // earlier one would upset the size checks.
    void prepare() override { outcomes.clear(); }

    // Holds one entry for each scan that reported back, in order of arrival; a cancelled scan is
    // expected to add none.
    std::vector<ScanOutcome> outcomes;

private Q_SLOTS:

    void quickScanShowsNoDialog() {
        folder->write(QStringLiteral("small.cdl"), LogOfBanks({true, false}));
        bool dialogSeen = false;
        QTimer watcher;
        // A timer of 0 ms fires on each pass of the event loop, and the flag stays set once true,
        // so even a dialog that is gone again by the end is noticed.
        connect(&watcher, &QTimer::timeout, [&] { dialogSeen = dialogSeen || ProgressDialog(); });
        watcher.start(0);
        ScanRunner runner(nullptr);
        QVERIFY(start(runner, QStringLiteral("small.cdl")));
        QVERIFY(BusyCursorShown());
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        const auto* banks = std::get_if<BankMap>(&outcomes[0]);
        QVERIFY(banks);
        QCOMPARE(banks->size(), 2);
        QVERIFY(banks->isUsed(0) && !banks->isUsed(1));
        QVERIFY(!dialogSeen);
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(runner.threads(), 0);
    }

    void dialogShowsWhileFirstReadIsBlocked() {
        // Four reads make each one worth 25 percent of the progress.
        GatedScan scan(BankMap(2), 4);
        ScanRunner runner(nullptr, scan.function(), 0ms);
        // The name holds an ampersand and a tag, so a label that took its text as rich text would
        // not show it as it is.
        QVERIFY(start(runner, QStringLiteral("a & <b>.cdl")));
        QVERIFY(BusyCursorShown());
        QTRY_VERIFY(ProgressDialog());
        QProgressDialog* dialog = ProgressDialog();
        QTRY_COMPARE(scan.waiting(), 1); // the worker may reach its read after the dialog shows
        QCOMPARE(dialog->objectName(), QStringLiteral("scanProgress"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("BankSift"));
        QVERIFY(dialog->isModal());
        const auto* label = dialog->findChild<QLabel*>();
        QCOMPARE(label->text(), QStringLiteral("Scanning a & <b>.cdl…"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(dialog->value(), 0);

        // One read of four gives 25; two more make three of four, 75. The last permit finishes the
        // scan, after which the dialog pointer is not used again.
        scan.allow(1);
        QTRY_COMPARE(dialog->value(), 25);
        QVERIFY(ProgressDialog());
        scan.allow(2);
        QTRY_COMPARE(dialog->value(), 75);
        scan.allow(1);
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        QVERIFY(!ProgressDialog());
        QVERIFY(!QApplication::overrideCursor());
    }

    // The window is free at once; the worker stays on its read and ends quietly once let go.
    void cancelGivesWindowBackWhileReadIsBlocked() {
        GatedScan scan;
        ScanRunner runner(nullptr, scan.function(), 0ms);
        QVERIFY(start(runner, QStringLiteral("stuck.cdl")));
        QTRY_VERIFY(ProgressDialog());
        QTRY_COMPARE(scan.waiting(), 1);
        QTest::mouseClick(ProgressDialog()->findChild<QPushButton*>(), Qt::LeftButton);
        // These checks are plain QVERIFY, not QTRY_VERIFY: the click itself must free the window,
        // with no further turn of the event loop.
        QVERIFY(!ProgressDialog());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!runner.busy());
        QCOMPARE(scan.waiting(), 1);
        QCOMPARE(runner.threads(), 1);

        // The freed read reports its progress, is told to stop, and the scan returns no map, so
        // outcomes stays empty.
        scan.open();
        QTRY_COMPARE(runner.threads(), 0);
        QCOMPARE(scan.closed(), 1);
        QVERIFY(outcomes.empty());
        // Hidden widgets are listed too, so this shows that the dialog was destroyed and not just
        // hidden.
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // Escape or closing the dialog cancels as its button does.
    void dialogClosedCancels_data() {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("escape") << true;
        QTest::newRow("close") << false;
    }

    void dialogClosedCancels() {
        QFETCH(bool, byEscape);
        GatedScan scan;
        ScanRunner runner(nullptr, scan.function(), 0ms);
        QVERIFY(start(runner, QStringLiteral("stuck.cdl")));
        QTRY_VERIFY(ProgressDialog());
        if (byEscape)
            QTest::keyClick(ProgressDialog(), Qt::Key_Escape);
        else
            ProgressDialog()->close();
        QVERIFY(!runner.busy());
        QVERIFY(!QApplication::overrideCursor());
        scan.open();
        QTRY_COMPARE(runner.threads(), 0);
        QVERIFY(outcomes.empty());
    }

    // A new scan need not wait for a cancelled one stuck on its read.
    void newScanStartsWhileCancelledOneIsBlocked() {
        BankMap map(3);
        map.markUsed(1);
        // Both calls would return this same map, so the single outcome below shows that the
        // cancelled scan did not report.
        GatedScan scan(map);
        ScanRunner runner(nullptr, scan.function(), 0ms);
        QVERIFY(start(runner, QStringLiteral("first.cdl")));
        // While a scan is under way a second start is refused; it succeeds only after cancel.
        QVERIFY(!start(runner, QStringLiteral("second.cdl")));
        runner.cancel();
        QVERIFY(start(runner, QStringLiteral("second.cdl")));
        QTRY_COMPARE(scan.waiting(), 2);
        // The two logs have different names, so the second gets a thread of its own beside the
        // blocked first.
        QCOMPARE(runner.threads(), 2);

        scan.open();
        QTRY_COMPARE(runner.threads(), 0);
        QCOMPARE(scan.calls(), 2);
        QCOMPARE(scan.closed(), 2);
        QCOMPARE(outcomes.size(), std::size_t{1});
        QCOMPARE(std::get<BankMap>(outcomes[0]), map);
    }

    // The real scan of a long log stops at the Cancel button.
    void cancelStopsRealScan() {
        QFile log(folder->filePath(QStringLiteral("long.cdl")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // 64 shifted by 30 is 64 GiB, or 68719476736 bytes, which needs the 64-bit type: an int
        // would overflow.
        QVERIFY(log.resize(qint64{64} << 30)); // sparse: long to scan, nothing on disk
        log.close();

        bool busyWhileShown = false;
        // No dialog reports -1, so this value means that the canceller has not met one yet.
        int percentSeen = -1;
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&] {
            if (QProgressDialog* dialog = ProgressDialog()) {
                // Stopped before the click, so that a later tick cannot click a second time or
                // overwrite what was recorded.
                canceller.stop();
                busyWhileShown = BusyCursorShown();
                percentSeen = dialog->value();
                QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
            }
        });
        canceller.start(5);
        ScanRunner runner(nullptr, ScanReadingHoles, 0ms);
        QVERIFY(start(runner, QStringLiteral("long.cdl")));
        QTRY_VERIFY(percentSeen >= 0);
        QVERIFY(!runner.busy());
        // The worker runs the real scan and ends on its own time after the cancel, so it gets 20
        // seconds instead of the macro's usual five.
        QTRY_COMPARE_WITH_TIMEOUT(runner.threads(), 0, 20000);
        QVERIFY(outcomes.empty());
        QVERIFY(busyWhileShown);
        QVERIFY(percentSeen < 100);
    }

    void refusedThreadComesBackAsMessage_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::addColumn<QString>("reason");
        // The reason is built from the same error code at run time, since its text differs between
        // platforms.
        QTest::newRow("no thread")
            << false
            << QString::fromLocal8Bit(
                   std::system_error(
                       std::make_error_code(std::errc::resource_unavailable_try_again))
                       .what());
        QTest::newRow("no memory for one") << true << QStringLiteral("not enough memory");
    }

    // A scan whose thread the system refuses, or the memory for it, says so and holds no one.
    void refusedThreadComesBackAsMessage() {
        QFETCH(bool, outOfMemory);
        QFETCH(QString, reason);
        folder->write(QStringLiteral("small.cdl"), LogOfBanks({true, false}));
        ScanRunner runner(nullptr);
        {
            // The refusal lasts for the inner block, so the later start is not touched by it.
            // start still returns true here: the failure comes back as an outcome, like that of a
            // scan that ran.
            const RefusedStarts refused(0, outOfMemory);
            QVERIFY(start(runner, QStringLiteral("small.cdl")));
        }
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        const auto* failure = std::get_if<ScanFailure>(&outcomes[0]);
        QVERIFY(failure);
        QCOMPARE(failure->message,
                 QStringLiteral("Not enough memory to scan %1: no thread could start (%2)")
                     .arg(folder->filePath(QStringLiteral("small.cdl")), reason));
        QVERIFY(!runner.busy());
        QCOMPARE(runner.threads(), 0);
        QVERIFY(!QApplication::overrideCursor());
        // The next scan gets its thread.
        QVERIFY(start(runner, QStringLiteral("small.cdl")));
        QTRY_COMPARE(outcomes.size(), std::size_t{2});
        QVERIFY(std::holds_alternative<BankMap>(outcomes[1]));
    }

    void failureComesBackAsMessage_data() {
        QTest::addColumn<bool>("outOfMemory");
        QTest::newRow("missing log") << false;
        QTest::newRow("out of memory") << true;
    }

    void failureComesBackAsMessage() {
        QFETCH(bool, outOfMemory);
        // The lambda names its return type because it only throws; without that it would be
        // deduced as void and not fit ScanFunction.
        const ScanFunction scan =
            outOfMemory ? ScanFunction([](auto, auto, auto&) -> std::optional<BankMap> {
                throw std::bad_alloc();
            })
                        : ScanFunction(ScanBanks);
        ScanRunner runner(nullptr, scan);
        // No log of this name is written first, so the real ScanBanks fails to open it; the
        // throwing scan never looks at the name.
        QVERIFY(start(runner, QStringLiteral("missing.cdl")));
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        const auto* failure = std::get_if<ScanFailure>(&outcomes[0]);
        QVERIFY(failure);
        const QString path = folder->filePath(QStringLiteral("missing.cdl"));
        QCOMPARE(failure->message,
                 outOfMemory ? QStringLiteral("Not enough memory to scan %1").arg(path)
                             : QStringLiteral("Cannot open %1: %2").arg(path, MissingFileReason()));
        QVERIFY(!QApplication::overrideCursor());
    }
};

} // namespace banksift::test

// Makes a QApplication, which the dialogs and the override cursor need.
QTEST_MAIN(banksift::test::ScanFeedbackTest)
#include "ScanFeedbackTest.moc"
