/*
 * Drives a real report dialog over a small made-up log and checks its Free space view, along with
 * the Banks and Ranges views that share the dialog. Each test calls show(), which writes the log,
 * scans it into a bank map and opens the dialog on that map; the dialog later reads the same file
 * again for counting, copying and saving. As that work may finish later, the tests poll for its
 * outcome with the QTRY macros. The folder and the presenter belong to the test class and are
 * shared by its tests, while each dialog lives only as long as the Shown that owns it.
 */
#include "LogFolder.h"
#include "RecordingPresenter.h"
#include "scan/BankScan.h"
#include "scan/PathJoin.h"
#include "window/map/BankMapView.h"
#include "window/navigation/NativeName.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <memory>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace banksift::test {

namespace {

// Bank 00 read at 0xFF and 0x200, bank 01 never read, bank 02 read only in its tail, where the
// tail marker makes it count as unused.
QByteArray ThreeBanks() {
    // A zero byte stands for an address not read and a nonzero one for an address read. The free
    // runs are therefore 0x0000-0x00FE, 0x0100-0x01FF and 0x0201-0x2FF9, before bank borders cut
    // the last one. The expected lines and sizes below follow from these bytes, so a change here
    // changes them too.
    QByteArray log(3 * 4096, '\0');
    log[0xFF] = 1;
    log[0x200] = 1;
    for (int at = 0x2FFA; at <= 0x2FFF; ++at)
        log[at] = 0x0E;
    return log;
}

} // namespace

class FreeSpaceViewTest : public QObject {
    Q_OBJECT

private:
    // Owns the dialog; page points into it and is valid only while the dialog lives. Moving a
    // Shown keeps page good, since the dialog itself stays where it is on the heap.
    struct Shown {
        std::unique_ptr<ReportDialog> dialog;
        FreeSpacePage* page = nullptr;
        // Looks the list up anew at each call, because the page replaces it once the log is
        // counted and a pointer kept from before would name the old list.
        ReportView* lines() const {
            return dialog->findChild<ReportView*>(QStringLiteral("freeLines"));
        }
        QComboBox* combo(const char* name) const {
            return dialog->findChild<QComboBox*>(QLatin1String(name));
        }
        QString summary() const {
            return dialog->findChild<QLabel*>(QStringLiteral("freeSpaceSummary"))->text();
        }
    };

    // The file has to be written before ScanBanks reads it, and the map is then moved into the
    // dialog. The path goes in separately through setLog, so a test can change the file after the
    // scan and the dialog will meet the changed bytes.
    Shown show(const QByteArray& bytes) {
        const QString path = folder.write(QStringLiteral("game.cdl"), bytes);
        std::optional<BankMap> banks = ScanBanks(folder.nativePath(), "game.cdl");
        Shown shown{std::make_unique<ReportDialog>(std::move(*banks))};
        // The presenter collects the dialog's error messages for the tests to read. It is a member
        // of the test class, so it outlives the dialog.
        shown.dialog->setPresenter(&presenter);
        shown.dialog->setLog(
            {path, QStringLiteral("game.cdl"), JoinPath(folder.nativePath(), "game.cdl")});
        shown.dialog->show();
        QApplication::setActiveWindow(shown.dialog.get());
        // QVERIFY returns without a value when it fails, which a function returning Shown cannot
        // do, hence the lambda. A failure is recorded but show() still goes on. Focus and key
        // presses in the tests depend on the window being active.
        [&] { QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get())); }();
        shown.page = &shown.dialog->freeSpace();
        return shown;
    }

    // Every line of the list as it is painted, once the blocks it needs have been read.
    static QStringList Painted(ReportView* list) {
        QStringList lines;
        for (qint64 row = 0; row < list->rowCount(); ++row)
            lines.append(list->rows().line(row));
        return lines;
    }

    // Not reset between tests: files stay under their names, and each show() writes game.cdl over
    // the one before.
    LogFolder folder;
    RecordingPresenter presenter;

private Q_SLOTS:
    // Qt Test runs this before each data row too, so errors recorded by one row cannot be counted
    // in the next.
    void init() { presenter = {}; }
    // Runs after the test's own locals are gone, so a dialog still open here has outlived its
    // Shown.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Tab goes through the dialog as it is seen, top to bottom, in every view; the Free space
    // view's list, made anew once the log is counted, keeps its place under the choosers.
    void tabGoesTopToBottom_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("Banks") << int(ReportDialog::BanksView)
                               << QStringList{"bankMap",  "reportViews",  "bankLines",
                                              "okButton", "saveAsButton", "addLogsButton"};
        QTest::newRow("Ranges") << int(ReportDialog::RangesView)
                                << QStringList{"bankMap",  "reportViews",  "rangeLines",
                                               "okButton", "saveAsButton", "addLogsButton"};
        QTest::newRow("Free space")
            << int(ReportDialog::FreeSpaceView)
            << QStringList{"bankMap",   "reportViews", "freeRunSize",  "freeBankSize",
                           "freeLines", "okButton",    "saveAsButton", "addLogsButton"};
    }

    void tabGoesTopToBottom() {
        QFETCH(int, view);
        QFETCH(QStringList, stops);
        const Shown shown = show(ThreeBanks());
        shown.dialog->showView(ReportDialog::View(view));
        // Tab is pressed only after the count, so that the walk meets the list that lasts and not
        // the one it replaces.
        if (view == ReportDialog::FreeSpaceView)
            QTRY_VERIFY(shown.page->counted());
        QWidget* map = shown.dialog->findChild<QWidget*>(QStringLiteral("bankMap"));
        map->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), map);
        QStringList reached{map->objectName()};
        // Presses Tab once per stop, the last press leading back to the map: six stops give six
        // presses and seven names, the first taken before any press.
        for (int stop = 1; stop < stops.size() + 1; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget()->objectName());
        }
        // Round to the start again, and each stop lies below or beside the one before.
        QCOMPARE(reached, stops + QStringList{"bankMap"});
        int lastTop = -1;
        for (const QString& name : stops) {
            const QWidget* stop = shown.dialog->findChild<QWidget*>(name);
            // A widget's own y is relative to its parent, so each top is mapped into the dialog to
            // make them comparable.
            const int top = stop->mapTo(shown.dialog.get(), QPoint(0, 0)).y();
            // Allows a stop to start higher than the one before by up to its own height, since
            // widgets in one row may differ in height. After a top of 300, a stop 24 high passes
            // at 290 and fails at 270.
            QVERIFY2(top >= lastTop - stop->height(), qPrintable(name));
            lastTop = top;
        }
        shown.dialog->close();
    }

    // The runs of each size and bank size, as listed, copied and summed up.
    void listsRunsOfTheChosenSizes_data() {
        // Both numbers are positions in the choosers: sizes 0, 2 and 4 are 16 bytes, 256 bytes and
        // 4 KiB, and banks 0, 1 and 3 are 4, 8 and 32 KiB.
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("bank");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("summary");
        // The least size is inclusive: the run of exactly 256 bytes is listed, while the 255 bytes
        // at 0x0000-0x00FE are left out. Bank borders cut the long run from 0x0201 into three.
        QTest::newRow("256 bytes in 4 KiB banks")
            << 2 << 0
            << QStringList{"00, 0x000100-0x0001FF, 256 bytes", "00, 0x000201-0x000FFF, 3583 bytes",
                           "01, 0x001000-0x001FFF, 4096 bytes (4 KiB)",
                           "02, 0x002000-0x002FF9, 4090 bytes"}
            << QStringLiteral("Runs of at least 256 bytes in 4 KiB banks: 4 runs, ");
        // The whole 12 KiB log fits in one 32 KiB bank, so the long run stays in one piece: 0x2FF9
        // - 0x0201 + 1 = 11769 bytes.
        QTest::newRow("16 bytes in 32 KiB banks")
            << 0 << 3
            << QStringList{"00, 0x000000-0x0000FE, 255 bytes", "00, 0x000100-0x0001FF, 256 bytes",
                           "00, 0x000201-0x002FF9, 11769 bytes"}
            << QStringLiteral("Runs of at least 16 bytes in 32 KiB banks: 3 runs, ");
        // The first 8 KiB bank ends at 0x1FFF, giving 0x1FFF - 0x0201 + 1 = 7679 bytes. What is
        // left from 0x2000 is 4090 bytes, six short of 4 KiB.
        QTest::newRow("4 KiB in 8 KiB banks")
            << 4 << 1 << QStringList{"00, 0x000201-0x001FFF, 7679 bytes"}
            << QStringLiteral("Runs of at least 4 KiB in 8 KiB banks: 1 run, ");
        // Only bank 01 is free from end to end; the runs of 3583 and 4090 bytes in its neighbours
        // fall short.
        QTest::newRow("4 KiB in 4 KiB banks")
            << 4 << 0 << QStringList{"01, 0x001000-0x001FFF, 4096 bytes (4 KiB)"}
            << QStringLiteral("Runs of at least 4 KiB in 4 KiB banks: 1 run, ");
    }

    void listsRunsOfTheChosenSizes() {
        QFETCH(int, size);
        QFETCH(int, bank);
        QFETCH(QStringList, lines);
        QFETCH(QString, summary);
        const Shown shown = show(ThreeBanks());
        auto* views = shown.dialog->findChild<QTabBar*>(QStringLiteral("reportViews"));
        views->setFocus();
        // Two steps to the right lead from Banks over Ranges to Free space, so this also checks
        // that the views can be reached by keyboard.
        QTest::keyClick(views, Qt::Key_Right);
        QTest::keyClick(views, Qt::Key_Right);
        QCOMPARE(shown.dialog->shownView(), ReportDialog::FreeSpaceView);
        QTRY_VERIFY(shown.page->counted());
        shown.combo("freeRunSize")->setCurrentIndex(size);
        shown.combo("freeBankSize")->setCurrentIndex(bank);
        QVERIFY(shown.lines()->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(shown.lines())->text(QAccessible::Name),
                 QStringLiteral("Free space"));
        QTRY_COMPARE(Painted(shown.lines()), lines);
        // Only the start is compared; the text after the number of runs is left open but printed
        // on failure.
        QVERIFY2(shown.summary().startsWith(summary), qPrintable(shown.summary()));
        // The copy is made off the window's thread, from the log read again.
        QApplication::clipboard()->clear();
        QTest::keyClick(shown.lines(), Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
        // The Banks view and its copy are the report's own, beside all of this.
        views->setFocus();
        QTest::keyClick(views, Qt::Key_Left);
        QTest::keyClick(views, Qt::Key_Left);
        QCOMPARE(shown.dialog->shownView(), ReportDialog::BanksView);
        // The key goes to the tab bar, not to a list, and the result is compared without polling,
        // so this copy has to be complete when the key press returns.
        QTest::keyClick(views, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("Unused banks detected:\n01\n02\nUsed banks:\n00"));
        // The report text ends each line with CR LF, the last one included, whereas the copy above
        // has plain line feeds and none at the end.
        QCOMPARE(shown.dialog->reportText(),
                 QStringLiteral("Unused banks detected:\r\n01\r\n02\r\nUsed banks:\r\n00\r\n"));
    }

    // The sizes chosen hold for the next report of the session; a click on the map moves to the
    // bank's first run.
    void choiceIsKeptAndMapLeadsToRuns() {
        {
            // The inner scope destroys the first dialog before the second is made, so the choice
            // has to be kept somewhere outside the dialog.
            const Shown shown = show(ThreeBanks());
            shown.dialog->showView(ReportDialog::FreeSpaceView);
            QTRY_VERIFY(shown.page->counted());
            shown.combo("freeRunSize")->setCurrentIndex(1);
            shown.combo("freeBankSize")->setCurrentIndex(0);
        }
        const Shown shown = show(ThreeBanks());
        // Checked before the view is opened or counted: the choosers must start out with the kept
        // sizes.
        QCOMPARE(shown.combo("freeRunSize")->currentIndex(), 1);
        QCOMPARE(shown.combo("freeBankSize")->currentIndex(), 0);
        shown.dialog->showView(ReportDialog::FreeSpaceView);
        QTRY_VERIFY(shown.page->counted());
        // At 64 bytes the 255-byte run counts as well, which gives three runs in bank 00 and one
        // each in banks 01 and 02.
        QTRY_COMPARE(shown.lines()->rowCount(), 5);
        auto* map = shown.dialog->findChild<BankMapView*>(QStringLiteral("bankMap"));
        // The map's cells say what of their banks is free, and name bytes read in a tail.
        QCOMPARE(map->cellText(0),
                 QStringLiteral("Bank 00: used; 4094 bytes free in runs of at least 64 bytes"));
        // The six tail bytes that were read are taken off the bank: 4096 - 6 = 4090. In bank 00
        // above, 255 + 256 + 3583 = 4094, all but the two bytes read.
        QCOMPARE(map->cellText(2),
                 QStringLiteral("Bank 02: unused, tail read at 0x002FFA-0x002FFF; "
                                "4090 bytes free in runs of at least 64 bytes"));
        // Rows count from 0 and bank 00 holds rows 0 to 2, so bank 02 starts at row 4 and bank 01
        // at row 3. Clicking bank 02 first makes the list move back up as well as down.
        QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(2).center());
        QCOMPARE(shown.lines()->currentRow(), 4);
        QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(1).center());
        QCOMPARE(shown.lines()->currentRow(), 3);
        // Leaves the session at 256 bytes in 4 KiB banks, the sizes that an empty choice also
        // gives in the save test.
        shown.combo("freeRunSize")->setCurrentIndex(2);
        // The other views' cells keep to the verdicts.
        shown.dialog->showView(ReportDialog::RangesView);
        QCOMPARE(map->cellText(2),
                 QStringLiteral("Bank 02: unused, tail read at 0x002FFA-0x002FFF"));
    }

    // Each view saved as text and as CSV, as the rule reads the log; the Banks view as the report.
    void savesEachViewAsTextAndCsv_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("content");
        // The %1 is filled with the log's path when the saved file is compared.
        const QString head = QStringLiteral("first,last,size,bank,bank_size\r\nlog,%1\r\n");
        QTest::newRow("banks, text")
            << int(ReportDialog::BanksView) << false
            << QStringLiteral("Unused banks detected:\r\n01\r\n02\r\nUsed banks:\r\n00\r\n");
        // Banks 01 and 02 join into one range that stops before the tail. Its 8186 bytes are 7.99
        // KiB, shown as 7.9, so the size is cut and not rounded to 8.0.
        QTest::newRow("ranges, text")
            << int(ReportDialog::RangesView) << false
            << QStringLiteral(
                   "01-02, 0x001000-0x002FF9, 7.9 KiB; tail read at 0x002FFA-0x002FFF\n");
        // The CSV row gives the same range in exact bytes and has no column for the tail that was
        // read.
        QTest::newRow("ranges, csv")
            << int(ReportDialog::RangesView) << true
            << head + QStringLiteral("0x001000,0x002FF9,8186,01-02,4096\r\n");
        // Lines of this view and of Ranges end in a plain line feed when saved as text; the Banks
        // report and the CSV use CR LF.
        QTest::newRow("free space, text")
            << int(ReportDialog::FreeSpaceView) << false
            << QStringLiteral(
                   "00, 0x000100-0x0001FF, 256 bytes\n00, 0x000201-0x000FFF, 3583 bytes\n"
                   "01, 0x001000-0x001FFF, 4096 bytes (4 KiB)\n"
                   "02, 0x002000-0x002FF9, 4090 bytes\n");
        QTest::newRow("free space, csv")
            << int(ReportDialog::FreeSpaceView) << true
            << head + QStringLiteral(
                          "0x000100,0x0001FF,256,00,4096\r\n0x000201,0x000FFF,3583,00,4096\r\n"
                          "0x001000,0x001FFF,4096,01,4096\r\n"
                          "0x002000,0x002FF9,4090,02,4096\r\n");
    }

    void savesEachViewAsTextAndCsv() {
        QFETCH(int, view);
        QFETCH(bool, csv);
        QFETCH(QString, content);
        const Shown shown = show(ThreeBanks());
        shown.dialog->showView(ReportDialog::View(view));
        // Only the Free space view has a count to wait for; for the others the first half is true
        // at once.
        QTRY_VERIFY(view != ReportDialog::FreeSpaceView || shown.page->counted());
        // The sizes chosen outlive a dialog, so they are put back to the defaults here; otherwise
        // the expected lines would depend on which tests ran before.
        shown.page->setChoice({});
        QVERIFY(shown.dialog->findChild<QPushButton*>(QStringLiteral("saveAsButton"))->isVisible());
        const QString target = folder.filePath(QStringLiteral("saved.txt"));
        // The spy has to exist before saveTo is called, or a signal sent early would be missed.
        QSignalSpy ended(shown.dialog.get(), &ReportDialog::saveEnded);
        // The format comes from this argument and not from the file name: the CSV rows also go to
        // saved.txt. As the name is the same in every row, a save must replace what an earlier one
        // left.
        shown.dialog->saveTo(target,
                             csv ? ReportDialog::SaveFormat::Csv : ReportDialog::SaveFormat::Text);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(ended.at(0).at(0).toBool(), true);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(saved.readAll()),
                 content.arg(folder.filePath(QStringLiteral("game.cdl"))));
        QVERIFY(presenter.errors.isEmpty());
    }

    // A save that cannot be written says where and why, leaves no file, and the report stays.
    void failedSaveSaysWhereAndWhy() {
        const Shown shown = show(ThreeBanks());
        // A plain file stands where the first target needs a folder, so nothing can be created
        // beneath it.
        folder.write(QStringLiteral("plain"), "not a folder");
        // Each target beside the text its message shows it as.
        QList<std::pair<QString, QString>> targets{
            {folder.filePath(QStringLiteral("plain/saved.csv")),
             folder.filePath(QStringLiteral("plain/saved.csv"))},
            // A folder that is not there, whose override would show the name backwards.
            {folder.filePath(QStringLiteral("gone\u202E/vsc.txt")),
             folder.filePath(QStringLiteral("gone\\u202E/vsc.txt"))},
        };
#ifndef _WIN32
        // Root writes into any folder; others meet a folder without write permission.
        if (::geteuid() != 0) {
            const QString readOnly = folder.makeFolder(QStringLiteral("read-only"));
            // The owner may still list and enter the folder, but without the write permission no
            // file can be created in it.
            QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            targets.append({folder.filePath(QStringLiteral("read-only/saved.csv")),
                            folder.filePath(QStringLiteral("read-only/saved.csv"))});
        }
#endif
        for (const auto& [target, shownTarget] : targets) {
            // Clearing here lets the check for exactly one error hold for each target by itself.
            presenter.errors.clear();
            QSignalSpy ended(shown.dialog.get(), &ReportDialog::saveEnded);
            shown.dialog->saveTo(target, ReportDialog::SaveFormat::Csv);
            QTRY_COMPARE(ended.size(), 1);
            QCOMPARE(ended.at(0).at(0).toBool(), false);
            QCOMPARE(presenter.errors.size(), 1);
            const QString prefix = QStringLiteral("Cannot save %1: ").arg(shownTarget);
            // The message must be longer than the prefix, so that some reason follows the path;
            // its wording is left open.
            QVERIFY2(presenter.errors[0].startsWith(prefix) &&
                         presenter.errors[0].size() > prefix.size(),
                     qPrintable(presenter.errors[0]));
            QVERIFY(!QFile::exists(target));
            QVERIFY(shown.dialog->isVisible());
        }
    }

    // A log that changed since its scan is not counted, and the view says which log and why.
    void changedLogIsNotCounted() {
        const Shown shown = show(ThreeBanks());
        // Ten zero bytes make the file 12298 bytes long, while the map in the dialog still
        // describes the 12288 that were scanned. This is done before the view is opened, so that
        // the count meets the longer file.
        folder.write(QStringLiteral("game.cdl"), ThreeBanks() + QByteArray(10, '\0'));
        shown.dialog->showView(ReportDialog::FreeSpaceView);
        // That counting is over does not tell how it ended; the next check tells a refused count
        // from a finished one.
        QTRY_VERIFY(!shown.page->counting());
        QVERIFY(!shown.page->counted());
        // The path is expected in the form ShownText gives it, not as the raw native path.
        QCOMPARE(shown.summary(), ShownText(JoinPath(folder.nativePath(), "game.cdl")) +
                                      QStringLiteral(": The log has changed since its banks "
                                                     "were scanned"));
        QVERIFY(shown.dialog->findChild<QWidget*>(QStringLiteral("freeSpaceCount"))->isVisible());
    }
};

} // namespace banksift::test

// Supplies main(), which sets up the QApplication these widgets need and runs the private slots as
// tests. The moc file is included below because the Q_OBJECT class is defined in a source file and
// not in a header.
QTEST_MAIN(banksift::test::FreeSpaceViewTest)
#include "FreeSpaceViewTest.moc"
