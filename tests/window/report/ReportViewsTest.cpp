/*
 * Drives the report dialog as a user would, with key presses, mouse clicks and menu actions, and
 * checks which list is shown and what text reaches the clipboard. MapOf turns a pattern of
 * characters into a bank map, show() opens a dialog on that map and waits for its window to become
 * active, and the tests work on the child widgets that show() found by object name. The clipboard
 * is shared by the whole application, so the copy helpers clear it before they act. Focus and
 * shortcuts depend on the active window, which is why show() waits before any key is sent.
 */
#include "RecordingPresenter.h"
#include "scan/BankScan.h"
#include "window/map/BankMapView.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

namespace banksift::test {

// A map in which the banks that pattern marks '#' are used, of a log of length bytes (whole banks
// when length is -1).
BankMap MapOf(const QString& pattern, qint64 length = -1) {
    // With no length given the pattern decides: "#..#" makes a log of 4 banks, and an empty
    // pattern makes one of 0 bytes.
    BankMap map = BankMap::ForLog(length < 0 ? pattern.size() * BankSize : length);
    for (qsizetype bank = 0; bank < pattern.size(); ++bank)
        if (pattern[bank] == QLatin1Char('#'))
            map.markUsed(bank);
    return map;
}

const QString Dash(QLatin1Char('-'));

class ReportViewsTest : public QObject {
    Q_OBJECT

private:
    // The dialog owns the three widgets, so these pointers hold only while the Shown they came in
    // is alive. A widget whose object name is not found is left null.
    struct Shown {
        std::unique_ptr<ReportDialog> dialog;
        QTabBar* views;
        ReportView* banks;
        ReportView* ranges;
    };

    Shown show(BankMap map) {
        Shown shown{std::make_unique<ReportDialog>(std::move(map)), nullptr, nullptr, nullptr};
        shown.dialog->setPresenter(&presenter);
        // The tags in the name are there for showsLogNameAsPlainText, and the path's tags turn up
        // again in the text that contextMenuCopies expects.
        shown.dialog->setLog(
            {QStringLiteral("/logs/<b>game</b>.cdl"), QStringLiteral("<b>game</b>.cdl"), {}});
        shown.dialog->show();
        QApplication::setActiveWindow(shown.dialog.get());
        // QVERIFY returns without a value, which would not compile in a function that returns
        // Shown, so it sits in a lambda of its own. A failure leaves just the lambda: the test is
        // marked as failed, but show() runs on.
        [&] { QVERIFY(QTest::qWaitForWindowActive(shown.dialog.get())); }();
        shown.views = shown.dialog->findChild<QTabBar*>(QStringLiteral("reportViews"));
        shown.banks = shown.dialog->findChild<ReportView*>(QStringLiteral("bankLines"));
        shown.ranges = shown.dialog->findChild<ReportView*>(QStringLiteral("rangeLines"));
        return shown;
    }

    // The clipboard is emptied first, so that a key press that copies nothing cannot pass on the
    // text of an earlier copy.
    static void copyByKeys(QWidget* widget) {
        QApplication::clipboard()->clear();
        QTest::keyClick(widget, Qt::Key_C, Qt::ControlModifier);
    }

    // The click goes to the viewport, as that is the widget which receives the mouse in a scroll
    // area.
    static void clickRow(ReportView* view, int row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->rowRect(row).center());
    }

    // The dialogs hold a pointer to this member. It outlives them, as each dialog is local to a
    // test function.
    RecordingPresenter presenter;

private Q_SLOTS:
    void init() { presenter = {}; }
    // Qt Test runs this after each data row too, when the test's dialog has been destroyed. Any
    // top-level widget still there, a hidden one included, fails the test once the retries run
    // out.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The tab bar switches the lists by keyboard, and Ctrl+C copies the list shown.
    void switchShowsAndCopiesEachView_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("banksText");
        QTest::addColumn<QString>("rangesText");
        // Banks 0, 1, 3 and 6 are dots. Banks 0 and 1 join into one run of 2 * 4 KiB, whose last
        // byte is 0x2000 - 1 = 0x001FFF; 3 and 6 stand alone.
        QTest::newRow("runs") << QStringLiteral("..#.##.")
                              << QStringLiteral("Unused banks detected:\n00\n01\n03\n06\n"
                                                "Used banks:\n02\n04\n05")
                              << (QStringLiteral("00") + Dash + QStringLiteral("01, 0x000000") +
                                  Dash + QStringLiteral("0x001FFF, 8 KiB\n03, 0x003000") + Dash +
                                  QStringLiteral("0x003FFF, 4 KiB\n06, 0x006000") + Dash +
                                  QStringLiteral("0x006FFF, 4 KiB"));
        QTest::newRow("none unused")
            << QStringLiteral("###") << QStringLiteral("No unused banks detected")
            << QStringLiteral("No unused banks");
        // No banks at all reads the same as no unused banks.
        QTest::newRow("empty log") << QString() << QStringLiteral("No unused banks detected")
                                   << QStringLiteral("No unused banks");
    }

    void switchShowsAndCopiesEachView() {
        QFETCH(QString, pattern);
        QFETCH(QString, banksText);
        QFETCH(QString, rangesText);
        const Shown shown = show(MapOf(pattern));
        QCOMPARE(shown.views->count(), 3);
        QCOMPARE(shown.views->tabText(0), QStringLiteral("Banks"));
        QCOMPARE(shown.views->tabText(1), QStringLiteral("Ranges"));
        QCOMPARE(shown.views->tabText(2), QStringLiteral("Free space"));
        // A screen reader hears a list of three named tabs under a name of its own; the Tab key
        // reaches it.
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(shown.views);
        QCOMPARE(tabs->role(), QAccessible::PageTabList);
        QCOMPARE(tabs->text(QAccessible::Name), QStringLiteral("Report view"));
        QStringList tabNames;
        // Children are picked by role, since a tab bar's accessible children also include its
        // scroll buttons.
        for (int child = 0; child < tabs->childCount(); ++child)
            if (tabs->child(child)->role() == QAccessible::PageTab)
                tabNames.append(tabs->child(child)->text(QAccessible::Name));
        QCOMPARE(tabNames, (QStringList{QStringLiteral("Banks"), QStringLiteral("Ranges"),
                                        QStringLiteral("Free space")}));
        // The limit of 8 presses ends the loop when the tab bar cannot be reached; the comparison
        // after it then fails.
        for (int press = 0; press < 8 && QApplication::focusWidget() != shown.views; ++press)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shown.views);
        QCOMPARE(shown.dialog->shownView(), ReportDialog::BanksView);
        QVERIFY(shown.banks->isVisible() && !shown.ranges->isVisible());
        copyByKeys(shown.dialog.get());
        QCOMPARE(QApplication::clipboard()->text(), banksText);

        shown.views->setFocus();
        QTest::keyClick(shown.views, Qt::Key_Right);
        QCOMPARE(shown.dialog->shownView(), ReportDialog::RangesView);
        QVERIFY(!shown.banks->isVisible() && shown.ranges->isVisible());
        // Section 0 is the text up to the first line break, or the whole text when there is a
        // single line, as in "none unused".
        QCOMPARE(shown.ranges->rows().line(0), rangesText.section(QLatin1Char('\n'), 0, 0));
        copyByKeys(shown.views);
        QCOMPARE(QApplication::clipboard()->text(), rangesText);
        QCOMPARE(shown.dialog->shownText(), rangesText);

        QTest::keyClick(shown.views, Qt::Key_Left);
        copyByKeys(shown.dialog.get());
        QCOMPARE(QApplication::clipboard()->text(), banksText);
        // The report's title stays as it is; its buttons are OK and Save as.
        QCOMPARE(shown.dialog->windowTitle(), pattern.contains(QLatin1Char('.'))
                                                  ? QStringLiteral("Unused Banks")
                                                  : QStringLiteral("No Unused Banks"));
        QCOMPARE(shown.dialog->findChild<QDialogButtonBox*>()->buttons().size(), 2);
    }

    // What the user selected is copied, in order; after a click on the map nothing is selected,
    // and the whole view is copied.
    void copyTakesSelectionOrAllAfterMapClick() {
        // Runs: 00, 02-03, 05, 07-09.
        const Shown shown = show(MapOf(QStringLiteral(".#..#.#...#")));
        shown.dialog->showView(ReportDialog::RangesView);
        shown.ranges->setFocus();
        // The lower row is clicked first, so the copy below shows that lines come in list order
        // and not in click order.
        clickRow(shown.ranges, 3);
        clickRow(shown.ranges, 1, Qt::ControlModifier);
        copyByKeys(shown.ranges);
        const QStringList lines = shown.dialog->shownText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(QApplication::clipboard()->text(), lines[1] + QLatin1Char('\n') + lines[3]);

        shown.ranges->clearSelection();
        auto* map = shown.dialog->findChild<BankMapView*>(QStringLiteral("bankMap"));
        // Bank 8 lies inside the run 07-09, which is row 3. The row clicked last was row 1, so the
        // current row has to move.
        QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(8).center());
        QCOMPARE(shown.ranges->currentRow(), 3);
        QVERIFY(shown.ranges->selection().isEmpty());
        copyByKeys(shown.dialog.get());
        QCOMPARE(QApplication::clipboard()->text(), lines.join(QLatin1Char('\n')));
        // A used bank leads to the run after it; the Banks view follows the same click.
        QTest::mouseClick(map, Qt::LeftButton, {}, map->cellRect(4).center());
        QCOMPARE(shown.ranges->currentRow(), 2);
        // The Banks list is hidden while Ranges is shown, yet its current row has followed the
        // click.
        QCOMPARE(shown.banks->rows().line(shown.banks->currentRow()), QStringLiteral("04"));
    }

    // The menu of the lists and of the map: select all, copy, and the copy headed by the log's
    // path and the summary.
    void contextMenuCopies_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("onMap");
        QTest::newRow("banks list") << int(ReportDialog::BanksView) << false;
        QTest::newRow("ranges list") << int(ReportDialog::RangesView) << false;
        QTest::newRow("map, ranges shown") << int(ReportDialog::RangesView) << true;
    }

    void contextMenuCopies() {
        QFETCH(int, view);
        QFETCH(bool, onMap);
        const Shown shown = show(MapOf(QStringLiteral("#..#")));
        shown.dialog->showView(ReportDialog::View(view));
        ReportView* list = view == ReportDialog::RangesView ? shown.ranges : shown.banks;
        QWidget* target =
            onMap ? shown.dialog->findChild<QWidget*>(QStringLiteral("bankMap")) : list->viewport();
        // The event is sent straight to the widget, with the position both in the widget's own and
        // in global coordinates.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        auto* menu = shown.dialog->findChild<QMenu*>(QStringLiteral("copyMenu"));
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            // Some platforms and styles hide shortcuts in context menus, hence the check of the
            // flag and not just of the key. An action that shows an empty shortcut ends in a bare
            // tab.
            const bool shown = action->isShortcutVisibleInContextMenu();
            texts.append(action->text() + QLatin1Char('\t') +
                         (shown ? action->shortcut().toString() : QStringLiteral("hidden")));
        }
        QCOMPARE(texts, (QStringList{QStringLiteral("Copy\tCtrl+C"),
                                     QStringLiteral("Copy report with log name\t"),
                                     QStringLiteral("Select all\tCtrl+A")}));
        // An open popup takes the mouse input, so it is closed before rows are clicked.
        menu->hide();

        const auto trigger = [&](const char* name) {
            QApplication::clipboard()->clear();
            menu->findChild<QAction*>(QLatin1String(name))->trigger();
        };
        // Taken before anything is selected, as the reference for both whole copies below.
        const QString all = shown.dialog->shownText();
        clickRow(list, 0);
        trigger("copyAction");
        QCOMPARE(QApplication::clipboard()->text(), list->rows().line(0));
        trigger("selectAllAction");
        // A run names its first and last row, both included, so one run from 0 to rowCount() - 1
        // covers the list.
        QCOMPARE(list->selection().runs(),
                 (std::vector<RowSelection::Run>{{0, list->rowCount() - 1}}));
        trigger("copyAction");
        QCOMPARE(QApplication::clipboard()->text(), all);
        trigger("copyWithLogNameAction");
        // The first line is the path given to setLog, not the short name. Two unused banks of 4
        // KiB make the 8 KiB.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("/logs/<b>game</b>.cdl\n4 banks: 2 unused (8 KiB), 2 used\n") +
                     all);
    }

    // The log's name shows as it stands, never as markup.
    void showsLogNameAsPlainText() {
        const Shown shown = show(MapOf(QStringLiteral(".")));
        auto* name = shown.dialog->findChild<QLabel*>(QStringLiteral("logName"));
        QVERIFY(name->isVisible());
        // A QLabel left at its default format guesses whether its text is markup, and would render
        // these tags as bold.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), QStringLiteral("<b>game</b>.cdl"));
    }
};

} // namespace banksift::test

// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(banksift::test::ReportViewsTest)
#include "ReportViewsTest.moc"
