/*
 * Checks the report of used and unused banks, first as lines made by ReportModel and then as
 * shown, copied and navigated in ReportDialog. The model test compares each line with the text
 * from ReportAsDefined, which serves as the reference. The dialog tests build a BankMap, hand it
 * to a dialog, mostly wait until the window is exposed or active, then send keys and clicks and
 * read back the list, the bank map or the clipboard. With U unused banks, row 0 is a heading, rows
 * 1 to U are the unused banks, row U + 1 is the second heading and the used banks follow; without
 * any unused bank the report is one statement line.
 */
#include "window/report/ReportDialog.h"

#include "ReportLinesProbe.h"
#include "ReportOracle.h"
#include "WindowTest.h"
#include "scan/BankScan.h"
#include "window/map/BankMapView.h"
#include "window/report/ReportModel.h"
#include "window/report/ReportView.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace banksift::test {

// The position in the list is the bank number: {true, false, true} gives three banks with 0 and 2
// used.
BankMap MapOf(std::initializer_list<bool> used) {
    BankMap map(static_cast<qint64>(used.size()));
    qint64 bank = 0;
    for (const bool isUsed : used) {
        if (isUsed)
            map.markUsed(bank);
        ++bank;
    }
    return map;
}

// The report as defined, its lines joined by line feeds.
QString ComposedText(const BankMap& banks) {
    // The reference text ends its lines with CR LF. The last pair has to go before the text is
    // split at line feeds, or the split would yield an empty extra line that the model does not
    // have.
    QString text = QString::fromStdString(ReportAsDefined(banks).text);
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The patterns of used banks that MakeMap can lay out. The two OnlyLast patterns put the single
// odd bank at the far end, so finding it means passing over all the others.
enum class Fill { Random, AllUsed, AllUnused, OnlyLastUsed, OnlyLastUnused };

// usedShare matters for Fill::Random alone, where it is the chance of each bank being used; the
// other patterns ignore it.
BankMap MakeMap(qint64 banks, Fill fill, double usedShare = 0.5) {
    BankMap map(banks);
    // Seeding with the bank count makes a random map the same on each run, so a failing row can be
    // repeated.
    QRandomGenerator random(static_cast<quint32>(banks));
    for (qint64 bank = 0; bank < banks; ++bank) {
        const bool last = bank == banks - 1;
        const bool used = fill == Fill::Random         ? random.generateDouble() < usedShare
                          : fill == Fill::AllUsed      ? true
                          : fill == Fill::AllUnused    ? false
                          : fill == Fill::OnlyLastUsed ? last
                                                       : !last;
        if (used)
            map.markUsed(bank);
    }
    return map;
}

class ReportDialogTest : public WindowTest {
    Q_OBJECT

private Q_SLOTS:
    // Lines made on demand read as the composed report, across word and index-block boundaries.
    void linesMatchComposedReport_data() {
        QTest::addColumn<qint64>("banks");
        // Fill is carried as an int in the test data and cast back where the map is made.
        QTest::addColumn<int>("fill");
        QTest::addColumn<double>("usedShare");
        QTest::newRow("no banks") << qint64{0} << int(Fill::AllUnused) << 0.0;
        QTest::newRow("one unused") << qint64{1} << int(Fill::AllUnused) << 0.0;
        QTest::newRow("all used") << qint64{700} << int(Fill::AllUsed) << 0.0;
        // Sizes one below, at and one above 64 and 512 catch off-by-one errors where a word or an
        // index block ends.
        QTest::newRow("word less one") << qint64{63} << int(Fill::Random) << 0.5;
        QTest::newRow("word") << qint64{64} << int(Fill::Random) << 0.5;
        QTest::newRow("word and one") << qint64{65} << int(Fill::Random) << 0.5;
        QTest::newRow("block less one") << qint64{511} << int(Fill::Random) << 0.5;
        QTest::newRow("block") << qint64{512} << int(Fill::Random) << 0.5;
        QTest::newRow("block and one") << qint64{513} << int(Fill::Random) << 0.5;
        QTest::newRow("sparse used") << qint64{5000} << int(Fill::Random) << 0.01;
        QTest::newRow("sparse unused") << qint64{5000} << int(Fill::Random) << 0.99;
        // 1537 is 3 × 512 + 1, so the last bank lies alone in a fourth block after three full
        // ones.
        QTest::newRow("only last used") << qint64{1537} << int(Fill::OnlyLastUsed) << 0.0;
        QTest::newRow("only last unused") << qint64{1537} << int(Fill::OnlyLastUnused) << 0.0;
    }

    void linesMatchComposedReport() {
        QFETCH(qint64, banks);
        QFETCH(int, fill);
        QFETCH(double, usedShare);
        // The map is shared with the model rather than moved into it, because the checks below
        // still ask it for verdicts and counts.
        const auto map = std::make_shared<const BankMap>(MakeMap(banks, Fill(fill), usedShare));
        const ReportModel model(map);
        const QStringList expected = ComposedText(*map).split(QLatin1Char('\n'));
        QCOMPARE(model.title(), QString::fromStdString(ReportAsDefined(*map).title));
        QCOMPARE(model.lineCount(), expected.size());
        for (int row = 0; row < model.lineCount(); ++row)
            QCOMPARE(model.line(row), expected[row]);
        QCOMPARE(model.joinedLines(0, model.lineCount() - 1), expected.join(QLatin1Char('\n')));
        // A run that starts mid-list and crosses the used banks' heading.
        if (model.lineCount() > 4) {
            // Starts past the middle of the unused banks and ends at the second used bank, or at
            // the last line if that comes sooner. With only the last of 1537 banks used, U is
            // 1536: from is 769 and to is min(1538, 1539) = 1538, so the run crosses the heading
            // at row 1537. Both ends are included, hence the + 1 in the expected length.
            const qint64 from = map->countUnused() / 2 + 1;
            const qint64 to = std::min<qint64>(model.lineCount() - 1, map->countUnused() + 3);
            QCOMPARE(model.joinedLines(from, to),
                     expected.mid(from, to - from + 1).join(QLatin1Char('\n')));
        }
        for (qint64 bank = 0; bank < banks; ++bank) {
            const qint64 row = model.rowOfBank(bank);
            // A single line means the statement that nothing is unused; no bank has a line of its
            // own then, and rowOfBank answers -1.
            if (model.lineCount() == 1) {
                QCOMPARE(row, -1);
                continue;
            }
            QCOMPARE(model.line(row), QString::fromStdString(BankLabel(bank)));
            // Row U + 1 is the used banks' heading, so a bank's row lies beyond it exactly when
            // the bank is used.
            QCOMPARE(row > map->countUnused() + 1, map->isUsed(bank));
        }
    }

    void showsTitleAndLines() {
        ReportDialog dialog(MapOf({true, false, true}));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Unused Banks"));
        QCOMPARE(dialog.text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00\n02"));
        QCOMPARE(dialog.findChild<QDialogButtonBox*>()->buttons().size(), 2);
    }

    void longReportFitsScreenAndScrolls() {
        // All 524288 banks are unused, so the rows are that many labels plus two headings. The
        // second heading stays even with nothing below it, which makes it the last line; the last
        // label is 7FFFF, one less than 0x80000.
        ReportDialog dialog(BankMap(524288));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY(dialog.frameGeometry().height() <= screen.height());
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        QVERIFY(ok->isVisible());
        QVERIFY(dialog.rect().contains(ok->geometry()));
        auto* view = LinesOf(dialog);
        QVERIFY(view->verticalScrollBar()->isVisible());
        QCOMPARE(view->rowCount(), 524288 + 2);
        view->scrollToBottom();
        QCOMPARE(view->rows().line(view->rowAt(view->viewport()->rect().bottom() - 2)),
                 QStringLiteral("Used banks:"));
        // The widest line, the last bank's label, is not cut off.
        QVERIFY(view->viewport()->width() >=
                view->fontMetrics().horizontalAdvance(QStringLiteral("7FFFF")));
    }

    void copyTakesAllWithoutSelection() {
        ReportDialog dialog(MapOf({true}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QApplication::clipboard()->clear();
        // The key goes to the dialog itself here, with nothing selected; further down it goes to
        // the list after Ctrl+A. Both ways must give the same text.
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("No unused banks detected"));

        auto* view = LinesOf(dialog);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("No unused banks detected"));
    }

    // Rows 0 to 7: "Unused banks detected:", 00, 01, 02, 03, "Used banks:", 04, 05.
    void copyTakesSelectedLinesInOrder() {
        ReportDialog dialog(MapOf({false, false, false, false, true, true}));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = LinesOf(dialog);
        view->setFocus();
        const auto click = [view](int row, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                              view->rowRect(row).center());
        };
        // The click selects row 6, the shift click stretches that to rows 4 to 6, and the control
        // click adds row 1. The copy follows the order of the rows, not of the clicks, and takes a
        // selected heading along: 00, 03, the heading, 04.
        click(6, {});
        click(4, Qt::ShiftModifier);
        click(1, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("00\n03\nUsed banks:\n04"));

        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), dialog.text());
    }

    void showBankMakesItsLineCurrent_data() {
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<int>("row");
        // Banks 0 to 99 999: every third is used.
        QTest::newRow("first unused") << qint64{1} << 1;
        // Of 100000 banks 33334 are used (0, 3, up to 99999) and 66666 are not. The last unused
        // one is therefore on row 66666, the heading on 66667, the first used one on 66668 and the
        // last on 66668 + 33333 = 100001.
        QTest::newRow("last unused") << qint64{99998} << 66666;
        QTest::newRow("first used") << qint64{0} << 66668;
        QTest::newRow("last used") << qint64{99999} << 100001;
        QTest::newRow("past the end") << qint64{100000} << -1;
    }

    void showBankMakesItsLineCurrent() {
        QFETCH(qint64, bank);
        QFETCH(int, row);
        BankMap map(100000);
        for (qint64 used = 0; used < map.size(); used += 3)
            map.markUsed(used);
        ReportDialog dialog(std::move(map));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = LinesOf(dialog);
        dialog.showBank(bank);
        // Making a line current must not select it, since a selection would narrow what a later
        // copy takes.
        QVERIFY(view->selection().isEmpty());
        // A bank past the end of the map has no line, so no line becomes current and there is
        // nothing more to compare.
        if (row < 0) {
            QCOMPARE(view->currentRow(), -1);
            return;
        }
        QCOMPARE(view->currentRow(), row);
        QCOMPARE(view->rows().line(row), QString::fromStdString(BankLabel(bank)));
        QVERIFY(IsOnScreen(*view, row));
    }

    // A click on a cell makes the line of the cell's first bank current and brings it into view,
    // also when it lies far down the list; it selects nothing, so a copy still takes the whole
    // report.
    void clickOnMapShowsBankLine_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<QList<qint64>>("listed");
        QTest::addColumn<bool>("listedUsed"); // the others are the other way
        QTest::addColumn<qint64>("bank");
        QTest::newRow("unused bank near the top")
            << qint64{20} << QList<qint64>{3, 4, 17} << false << qint64{17};
        // The other 999 banks are unused, so bank 17 is on row 999 + 2 = 1001, the very last, and
        // the list has to scroll to show it.
        QTest::newRow("used bank below a screenful")
            << qint64{1000} << QList<qint64>{17} << true << qint64{17};
        QTest::newRow("inside a cell of several banks")
            << qint64{65536} << QList<qint64>{0x1233} << true << qint64{0x1233};
    }

    void clickOnMapShowsBankLine() {
        QFETCH(qint64, banks);
        QFETCH(QList<qint64>, listed);
        QFETCH(bool, listedUsed);
        QFETCH(qint64, bank);
        BankMap map(banks);
        // Marks the listed banks when listedUsed is true and all the others when it is false.
        for (qint64 each = 0; each < banks; ++each)
            if (listed.contains(each) == listedUsed)
                map.markUsed(each);
        ReportDialog dialog(std::move(map));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* bankMap = dialog.findChild<BankMapView*>(QStringLiteral("bankMap"));
        QVERIFY(bankMap);
        const qint64 first = bankMap->grid().firstBank(bankMap->grid().cellOf(bank));
        // Guards the test data: in the two small maps the bank must be the first of its cell, and
        // in the large one it must not be, or the last row would not test a click inside a shared
        // cell.
        QCOMPARE(banks > 1000, first != bank);

        QTest::mouseClick(bankMap, Qt::LeftButton, {}, bankMap->cellRect(bank).center());
        auto* view = LinesOf(dialog);
        QVERIFY(view->selection().isEmpty());
        // The line expected is that of the cell's first bank, even where the bank aimed at is a
        // later one with another verdict.
        QCOMPARE(view->rows().line(view->currentRow()), QString::fromStdString(BankLabel(first)));
        QVERIFY(IsOnScreen(*view, view->currentRow()));
        // The click leaves the focus on OK, so the copy below is asked for without the list having
        // the focus.
        QCOMPARE(QApplication::focusWidget(),
                 dialog.findChild<QPushButton*>(QStringLiteral("okButton")));
        QApplication::clipboard()->clear();
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), dialog.text());
    }

    // The map, a few lines and the OK button fit in four fifths of the screen, for any log; the
    // map gives way on a small screen (this test runs once more on one).
    void mapAndLinesFitScreen_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<bool>("allUsed");
        QTest::newRow("empty") << qint64{0} << false;
        QTest::newRow("64 banks") << qint64{64} << false;
        QTest::newRow("no unused") << qint64{4096} << true;
        // The size names count 4 KiB a bank: 524288 × 4 KiB is 2 GiB and 4194304 × 4 KiB is 16
        // GiB.
        QTest::newRow("2 GiB") << qint64{524288} << false;
        QTest::newRow("16 GiB") << qint64{4194304} << false;
    }

    void mapAndLinesFitScreen() {
        QFETCH(qint64, banks);
        QFETCH(bool, allUsed);
        BankMap map(banks);
        // With allUsed false the condition fails at once and the map stays wholly unused.
        for (qint64 bank = 0; allUsed && bank < banks; ++bank)
            map.markUsed(bank);
        ReportDialog dialog(std::move(map));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY2(dialog.height() <= screen.height() * 4 / 5,
                 qPrintable(QStringLiteral("%1 of %2").arg(dialog.height()).arg(screen.height())));
        // The legend line may set the width, but not past the screen.
        QVERIFY(dialog.frameGeometry().width() <= screen.width());

        auto* bankMap = dialog.findChild<BankMapView*>(QStringLiteral("bankMap"));
        QVERIFY(bankMap && bankMap->isVisible());
        QVERIFY(dialog.rect().contains(bankMap->geometry()));
        QVERIFY(bankMap->height() >= bankMap->sizeHint().height());
        if (banks > 0) {
            // If the last bank's cell lies inside the widget, the grid has not been cut off at its
            // end. An empty map has no such cell, hence the condition.
            const QRect lastCell = bankMap->cellRect(banks - 1);
            QVERIFY(!lastCell.isEmpty());
            QVERIFY(bankMap->rect().contains(lastCell));
        }
        auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
        QVERIFY(dialog.rect().contains(ok->geometry()));
        auto* view = LinesOf(dialog);
        // The division drops a partly shown line, so only whole lines count. Four are required, or
        // all of them when the report is shorter, as with its single statement line.
        const int lines = view->viewport()->height() / view->rowHeight();
        QVERIFY2(lines >= std::min<qint64>(4, view->rowCount()),
                 qPrintable(QString::number(lines)));
    }

    // An empty log has no cells to show: the map is its summary line alone.
    void emptyLogShowsSummaryWithoutMap() {
        ReportDialog dialog{BankMap(0)};
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* bankMap = dialog.findChild<BankMapView*>(QStringLiteral("bankMap"));
        QCOMPARE(bankMap->summary(), QStringLiteral("0 banks"));
        QCOMPARE(bankMap->grid().cells(), 0);
        // With no cells, the widget is exactly one line of text high.
        QCOMPARE(bankMap->height(), bankMap->fontMetrics().height());
        QCOMPARE(dialog.text(), QStringLiteral("No unused banks detected"));
    }

    void enterAndEscapeClose_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("textFocused");
        QTest::newRow("enter on OK") << int(Qt::Key_Return) << false;
        QTest::newRow("enter in text") << int(Qt::Key_Return) << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << false;
    }

    void enterAndEscapeClose() {
        QFETCH(int, key);
        QFETCH(bool, textFocused);
        ReportDialog dialog(MapOf({false, true, false}));
        dialog.show();
        // The window has to be active before the key is sent, because QApplication::focusWidget()
        // returns null while no window of the application has the focus.
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // With the focus in the list, Return reaches the list first, and the dialog must still
        // close.
        if (textFocused)
            LinesOf(dialog)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!dialog.isVisible());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::ReportDialogTest)
#include "ReportDialogTest.moc"
