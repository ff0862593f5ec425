/*
 * Drives the report dialog as a user would: by its size on the screen, its scrolling, the
 * clipboard and the closing keys. The tests build a dialog on the stack from a title and a text
 * with \r\n breaks, then look up its list view and button by type. Those that send keys or clicks
 * show the dialog first and wait until the window system has it up. cleanup then makes sure that
 * no window is left for the next test.
 */
#include "window/ReportDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace banksift::test {

// Makes a report in which all banks are unused and the used list is empty, so it has banks + 2
// lines. Labels are upper-case hex of at least two digits: bank 10 is 0A, bank 256 is 100.
QString LongReport(int banks) {
    QString text = QStringLiteral("Unused banks detected:\r\n");
    for (int bank = 0; bank < banks; ++bank)
        text += QString::number(bank, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QStringLiteral("\r\n");
    return text + QStringLiteral("Used banks:\r\n");
}

class ReportDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void showsTitleAndLines() {
        ReportDialog dialog(QStringLiteral("Unused Banks"),
                            QStringLiteral("Unused banks detected:\r\n01\r\nUsed banks:\r\n00\r\n02\r\n"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Unused Banks"));
        // The dialog gives its lines back joined by \n, without a break after the last one.
        QCOMPARE(dialog.text(), QStringLiteral("Unused banks detected:\n01\nUsed banks:\n00\n02"));
        QCOMPARE(dialog.findChildren<QPushButton*>().size(), 1);
    }

    void longReportFitsScreenAndScrolls() {
        ReportDialog dialog(QStringLiteral("Unused Banks"), LongReport(524288));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        QVERIFY(dialog.frameGeometry().height() <= screen.height());
        auto* ok = dialog.findChild<QPushButton*>();
        QVERIFY(ok->isVisible());
        // A button laid out below the dialog's edge would still call itself visible, so its place
        // is checked too.
        QVERIFY(dialog.rect().contains(ok->geometry()));
        auto* view = dialog.findChild<QListView*>();
        QVERIFY(view->verticalScrollBar()->isVisible());
        // One row for each bank and one for each of the two headings.
        QCOMPARE(view->model()->rowCount(), 524288 + 2);
        view->scrollToBottom();
        // Two pixels above the viewport's lower edge lies the last row once the list is scrolled
        // down.
        QCOMPARE(view->indexAt(view->viewport()->rect().bottomLeft() - QPoint(0, 2)).data().toString(),
                 QStringLiteral("Used banks:"));
    }

    void copyTakesAllWithoutSelection() {
        ReportDialog dialog(QStringLiteral("No Unused Banks"), QStringLiteral("No unused banks detected"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Emptied first, so that the text found afterwards can come only from this key press.
        QApplication::clipboard()->clear();
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("No unused banks detected"));

        auto* view = dialog.findChild<QListView*>();
        // Now the list has the focus and gets the keys itself, with its one line selected.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("No unused banks detected"));
    }

    void copyTakesSelectedLinesInOrder() {
        ReportDialog dialog(QStringLiteral("Unused Banks"), LongReport(4));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* view = dialog.findChild<QListView*>();
        view->setFocus();
        // Row 0 is the heading, so row 3 is bank 02 and row 1 is bank 00. The selection is made
        // upwards, yet the copy must run from top to bottom.
        const QModelIndex third = view->model()->index(3, 0);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(third).center());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          view->visualRect(view->model()->index(1, 0)).center());
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("00\n01\n02"));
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
        ReportDialog dialog(QStringLiteral("Unused Banks"), LongReport(3));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // The keys below go to the application's focus widget, which is null while none of its
        // windows is active.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        if (textFocused)
            dialog.findChild<QListView*>()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_VERIFY(!dialog.isVisible());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::ReportDialogTest)
#include "ReportDialogTest.moc"
