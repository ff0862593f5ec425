/*
 * Runs real scans through RunScan and checks what the user sees meanwhile and what comes back.
 * RunScan returns when the scan is over, so a test cannot act after the call and before the end.
 * Timers set up beforehand do it instead: their handlers run in the event loop while RunScan
 * waits, and look for the progress dialog among the top-level windows. The override cursor must be
 * gone again after a scan, whether it finished or was cancelled.
 */
#include "LogFolder.h"
#include "window/ScanRunner.h"

#include <QApplication>
#include <QFile>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

namespace banksift::test {

using namespace std::chrono_literals;

// A progress dialog that exists but is hidden counts as none, so the result is null until one is
// really on the screen.
QProgressDialog* ProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

class ScanFeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void quickScanShowsNoDialog() {
        const LogFolder folder;
        folder.write(QStringLiteral("small.cdl"), LogOfBanks({true, false}));
        bool dialogSeen = false;
        QTimer watcher;
        // Once true, the flag stays true, so a dialog that came and went during the scan is still
        // noticed.
        connect(&watcher, &QTimer::timeout, [&] { dialogSeen = dialogSeen || ProgressDialog(); });
        watcher.start(0);
        const ScanOutcome outcome =
            RunScan(nullptr, folder.nativePath(), "small.cdl", QStringLiteral("small.cdl"));
        QVERIFY(outcome.report);
        QCOMPARE(QString::fromStdString(outcome.report->title), QStringLiteral("Unused Banks"));
        QVERIFY(!dialogSeen);
        QVERIFY(!QApplication::overrideCursor());
    }

    void cancelEndsScanWithoutReport() {
        const LogFolder folder;
        QFile log(folder.filePath(QStringLiteral("long.cdl")));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // 8 GiB; the shift is done in 64 bits because 8 << 30 does not fit a 32-bit int.
        QVERIFY(log.resize(qint64{8} << 30)); // sparse: long to scan, nothing on disk
        log.close();

        bool busyWhileShown = false;
        // Stays -1 if the dialog never shows, which fails the range check at the end.
        int percentSeen = -1;
        QTimer canceller;
        connect(&canceller, &QTimer::timeout, [&] {
            if (QProgressDialog* dialog = ProgressDialog()) {
                // Cursor and percentage are read before the cancel, which resets the dialog.
                busyWhileShown = QApplication::overrideCursor() &&
                                 QApplication::overrideCursor()->shape() == Qt::WaitCursor;
                percentSeen = dialog->value();
                dialog->cancel();
            }
        });
        canceller.start(5);
        const ScanOutcome outcome =
            RunScan(nullptr, folder.nativePath(), "long.cdl", QStringLiteral("long.cdl"), 0ms);
        // A cancelled scan is neither a success nor a failure, so both parts of the outcome are
        // empty.
        QVERIFY(!outcome.report);
        QVERIFY(!outcome.error);
        QVERIFY(busyWhileShown);
        QVERIFY(percentSeen >= 0 && percentSeen < 100);
        QVERIFY(!QApplication::overrideCursor());
    }

    void failureComesBackAsError() {
        const LogFolder folder;
        const ScanOutcome outcome =
            RunScan(nullptr, folder.nativePath(), "missing.cdl", QStringLiteral("missing.cdl"));
        QVERIFY(!outcome.report);
        QVERIFY(outcome.error);
        // The error names the whole path, folder and file joined by a slash, and carries the
        // system's own text for a missing file.
        QCOMPARE(outcome.error->path(), folder.nativePath() + "/missing.cdl");
        QCOMPARE(outcome.error->reason(), std::string("No such file or directory"));
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::ScanFeedbackTest)
#include "ScanFeedbackTest.moc"
