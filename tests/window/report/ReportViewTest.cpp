#include "window/report/ReportView.h"

#include "ReportLinesProbe.h"
#include "WindowTest.h"
#include "scan/BankScan.h"
#include "window/map/BankMapView.h"
#include "window/report/ReportCopy.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportRows.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace banksift::test {

using Runs = std::vector<RowSelection::Run>;

// 4,194,304 banks, every third one used from bank 0: 2,796,202 unused, then 1,398,102 used.
constexpr qint64 BigBanks = qint64{4} << 20;
constexpr qint64 BigUnused = 2796202;

BankMap EveryThirdUsed(qint64 banks) {
    BankMap map(banks);
    for (qint64 bank = 0; bank < banks; bank += 3)
        map.markUsed(bank);
    return map;
}

// Labels of the count banks from bank on that have bank's verdict, joined by line feeds.
QString LabelsFrom(const BankMap& map, qint64 bank, int count) {
    QStringList labels;
    for (qint64 each = bank; labels.size() < count; ++each) {
        if (map.isUsed(each) == map.isUsed(bank))
            labels.append(QString::fromStdString(BankLabel(each)));
    }
    return labels.join(QLatin1Char('\n'));
}

class ReportViewTest : public WindowTest {
    Q_OBJECT

private:
    std::unique_ptr<ReportDialog> dialog_;
    ReportView* view_ = nullptr;

    void open(BankMap banks) {
        dialog_ = std::make_unique<ReportDialog>(std::move(banks));
        dialog_->setPresenter(&presenter); // a long copy asks first: yes
        dialog_->show();
        QApplication::setActiveWindow(dialog_.get());
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
        view_ = LinesOf(*dialog_);
        QVERIFY(view_);
    }

    void click(qint64 row, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, modifiers,
                          view_->rowRect(row).center());
    }

    // What Ctrl+C in the lines puts on the clipboard, once the copy has ended.
    QString copied() {
        QApplication::clipboard()->clear();
        QSignalSpy ended(&dialog_->copier(), &ReportCopy::ended);
        QTest::keyClick(view_, Qt::Key_C, Qt::ControlModifier);
        if (ended.isEmpty() && !ended.wait(60000))
            return QStringLiteral("(the copy did not end)");
        return QApplication::clipboard()->text();
    }

    void release() override { dialog_.reset(); }

private Q_SLOTS:
    // The line of a bank at the top, the middle and the end of a 4-million-line report is made
    // current and shown; a click selects it alone, a shift click stretches the selection.
    void bigReportShowsAndCopiesAnyBank_data() {
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<qint64>("row");
        QTest::newRow("first line") << qint64{1} << qint64{1};
        QTest::newRow("middle line") << qint64{3145727} << qint64{2097152};
        QTest::newRow("first used") << qint64{0} << BigUnused + 2;
        QTest::newRow("last line") << BigBanks - 1 << BigBanks + 1;
    }

    void bigReportShowsAndCopiesAnyBank() {
        QFETCH(qint64, bank);
        QFETCH(qint64, row);
        const BankMap map = EveryThirdUsed(BigBanks);
        open(map);
        QCOMPARE(view_->rowCount(), BigBanks + 2);
        dialog_->showBank(bank);
        QCOMPARE(view_->currentRow(), row);
        QVERIFY(IsOnScreen(*view_, row));
        QCOMPARE(view_->rows().line(row), QString::fromStdString(BankLabel(bank)));
        QVERIFY(view_->selection().isEmpty());
        view_->setFocus();
        click(row);
        QCOMPARE(view_->selection().runs(), (Runs{{row, row}}));
        QCOMPARE(copied(), QString::fromStdString(BankLabel(bank)));

        // Stretch from the line up or down to the line three below or above, whichever is there.
        const qint64 other = row + 3 < view_->rowCount() ? row + 3 : row - 3;
        view_->scrollToRow(other, ReportView::ScrollHint::EnsureVisible);
        click(other, Qt::ShiftModifier);
        QCOMPARE(view_->selection().runs(), (Runs{{std::min(row, other), std::max(row, other)}}));
        QCOMPARE(copied(), LabelsFrom(map, other < row ? bankOfRow(other, map) : bank, 4));
    }

    // Nothing selected copies the whole report; everything selected copies the same.
    void bigReportCopiesWhole() {
        open(EveryThirdUsed(BigBanks));
        view_->setFocus();
        const QString whole = copied();
        QCOMPARE(whole, dialog_->text());
        QCOMPARE(whole.count(QLatin1Char('\n')), BigBanks + 1);
        QVERIFY(whole.startsWith(QStringLiteral("Unused banks detected:\n01\n02\n04\n05\n07\n")));
        QVERIFY(whole.contains(QStringLiteral("\n3FFFFE\nUsed banks:\n00\n03\n")));
        QVERIFY(whole.endsWith(QStringLiteral("\n3FFFF9\n3FFFFC\n3FFFFF")));
        QTest::keyClick(view_, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(view_->selection().runs(), (Runs{{0, BigBanks + 1}}));
        QCOMPARE(copied(), whole);
    }

    // Rows 0 to 9 of ten banks of which 0 to 7 are unused: the keys move the current line and
    // the selection as in a list of lines.
    void keysMoveCurrentLine_data() {
        QTest::addColumn<QList<int>>("keys"); // key and modifiers combined
        QTest::addColumn<qint64>("current");
        QTest::addColumn<QList<qint64>>("selected"); // runs, first and last row of each
        const int shift = Qt::ShiftModifier;
        const int control = Qt::ControlModifier;
        QTest::newRow("focus alone selects nothing")
            << QList<int>{} << qint64{0} << QList<qint64>{};
        QTest::newRow("down") << QList<int>{Qt::Key_Down} << qint64{1} << QList<qint64>{1, 1};
        QTest::newRow("up at the top stays")
            << QList<int>{Qt::Key_Up} << qint64{0} << QList<qint64>{0, 0};
        QTest::newRow("end") << QList<int>{Qt::Key_End} << qint64{11} << QList<qint64>{11, 11};
        QTest::newRow("down at the end stays")
            << QList<int>{Qt::Key_End, Qt::Key_Down} << qint64{11} << QList<qint64>{11, 11};
        QTest::newRow("home after end")
            << QList<int>{Qt::Key_End, Qt::Key_Home} << qint64{0} << QList<qint64>{0, 0};
        QTest::newRow("shift stretches")
            << QList<int>{Qt::Key_Down, shift | Qt::Key_Down, shift | Qt::Key_Down} << qint64{3}
            << QList<qint64>{1, 3};
        QTest::newRow("shift stretches back past the anchor")
            << QList<int>{Qt::Key_Down, Qt::Key_Down, shift | Qt::Key_Up, shift | Qt::Key_Up}
            << qint64{0} << QList<qint64>{0, 2};
        QTest::newRow("control moves, control space adds")
            << QList<int>{Qt::Key_Down, control | Qt::Key_Down, control | Qt::Key_Down,
                          control | Qt::Key_Space}
            << qint64{3} << QList<qint64>{1, 1, 3, 3};
        QTest::newRow("control space takes a line off")
            << QList<int>{Qt::Key_Down, shift | Qt::Key_End, control | Qt::Key_Up,
                          control | Qt::Key_Up, control | Qt::Key_Space}
            << qint64{9} << QList<qint64>{1, 8, 10, 11};
        QTest::newRow("shift end stretches to the last line")
            << QList<int>{Qt::Key_Down, shift | Qt::Key_End} << qint64{11} << QList<qint64>{1, 11};
    }

    void keysMoveCurrentLine() {
        QFETCH(QList<int>, keys);
        QFETCH(qint64, current);
        QFETCH(QList<qint64>, selected);
        BankMap map(10);
        map.markUsed(8);
        map.markUsed(9);
        open(std::move(map));
        view_->setFocus();
        QTRY_VERIFY(view_->hasFocus());
        for (const int key : keys) {
            const QKeyCombination combination = QKeyCombination::fromCombined(key);
            QTest::keyClick(view_, combination.key(), combination.keyboardModifiers());
        }
        QCOMPARE(view_->currentRow(), current);
        Runs runs;
        for (qsizetype i = 0; i + 1 < selected.size(); i += 2)
            runs.emplace_back(selected[i], selected[i + 1]);
        QCOMPARE(view_->selection().runs(), runs);
        QVERIFY(IsOnScreen(*view_, current));
    }

    // Page keys move by a screenful less a line and keep the current line in view.
    void pageKeysMoveByScreenful() {
        open(BankMap(1000));
        view_->setFocus();
        const qint64 page = view_->viewport()->height() / view_->rowHeight() - 1;
        QVERIFY(page >= 2);
        QTest::keyClick(view_, Qt::Key_PageDown);
        QTest::keyClick(view_, Qt::Key_PageDown);
        QCOMPARE(view_->currentRow(), 2 * page);
        QVERIFY(IsOnScreen(*view_, 2 * page));
        QTest::keyClick(view_, Qt::Key_PageUp);
        QCOMPARE(view_->currentRow(), page);
        QVERIFY(IsOnScreen(*view_, page));
        QCOMPARE(view_->selection().runs(), (Runs{{page, page}}));
    }

    // A screen reader reads a list: each line an item, the headings as headings, the current
    // line as the focused one; lines off screen say so.
    void screenReaderReadsLines() {
        open(MapOf3000());
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
        QVERIFY(list && list->isValid());
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->childCount(), view_->rowCount());
        const struct {
            int row;
            QAccessible::Role role;
            const char* text;
        } lines[] = {{0, QAccessible::Heading, "Unused banks detected:"},
                     {1, QAccessible::ListItem, "01"},
                     {1501, QAccessible::Heading, "Used banks:"},
                     {1502, QAccessible::ListItem, "00"},
                     {3001, QAccessible::ListItem, "BB6"}};
        for (const auto& line : lines) {
            QAccessibleInterface* item = list->child(line.row);
            QVERIFY(item && item->isValid());
            QCOMPARE(item->role(), line.role);
            QCOMPARE(item->text(QAccessible::Name), QString::fromLatin1(line.text));
            QCOMPARE(list->indexOfChild(item), line.row);
            QCOMPARE(item->parent(), list);
            QCOMPARE(item->state().offscreen, !IsOnScreen(*view_, line.row));
        }
        const QRect first = list->child(1)->rect();
        QVERIFY(!first.isEmpty());
        QVERIFY(list->rect().contains(first));
        QCOMPARE(list->childAt(first.center().x(), first.center().y()), list->child(1));

        view_->setFocus();
        QTest::keyClick(view_, Qt::Key_End);
        QAccessibleInterface* focused = list->focusChild();
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("BB6"));
        QVERIFY(focused->state().focused);
        QVERIFY(focused->state().selected);
        QVERIFY(!focused->state().offscreen);
        QVERIFY(!focused->rect().isEmpty());
        QVERIFY(!list->child(1)->state().selected);
    }

    void screenReaderReadsStatement() {
        BankMap map(2);
        map.markUsed(0);
        map.markUsed(1);
        open(std::move(map));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view_);
        QCOMPARE(list->childCount(), 1);
        QCOMPARE(list->child(0)->role(), QAccessible::ListItem);
        QCOMPARE(list->child(0)->text(QAccessible::Name),
                 QStringLiteral("No unused banks detected"));
    }

    // A report of tens of millions of lines shows under a limit on the process's address space
    // (run once more under one): the view keeps nothing per line.
    void hugeReportUnderAddressLimit_data() {
        QTest::addColumn<qint64>("banks");
        QTest::newRow("64 GiB") << (qint64{64} << 18);
        QTest::newRow("256 GiB") << (qint64{256} << 18);
    }

    void hugeReportUnderAddressLimit() {
        QFETCH(qint64, banks);
        BankMap map(banks);
        for (qint64 bank = 0; bank < banks; bank += 5)
            map.markUsed(bank);
        const qint64 lastUsed = (banks - 1) / 5 * 5;
        open(std::move(map));
        QCOMPARE(view_->rowCount(), banks + 2);
        view_->scrollToBottom();
        QTest::qWait(0);
        QCOMPARE(view_->rows().line(view_->rowCount() - 1),
                 QString::fromStdString(BankLabel(lastUsed)));
        QVERIFY(IsOnScreen(*view_, view_->rowCount() - 1));

        auto* bankMap = dialog_->findChild<BankMapView*>(QStringLiteral("bankMap"));
        const QRect lastCell = bankMap->cellRect(banks - 1);
        QTest::mouseClick(bankMap, Qt::LeftButton, {}, lastCell.center());
        const qint64 row = view_->currentRow();
        QVERIFY(row > 0);
        QVERIFY(IsOnScreen(*view_, row));
        view_->setFocus();
        click(row);
        QCOMPARE(copied(), view_->rows().line(row));
    }

private:
    // 3000 banks, bank k used when k is a multiple of 2: 1500 unused, 1500 used; the last is
    // bank BB6 among the used.
    static BankMap MapOf3000() {
        BankMap map(3000);
        for (qint64 bank = 0; bank < 3000; bank += 2)
            map.markUsed(bank);
        return map;
    }

    static qint64 bankOfRow(qint64 row, const BankMap& map) {
        // Walks the banks of the row's list; used only for rows near a known bank of a test.
        const bool used = row > BigUnused + 1;
        qint64 rank = used ? row - BigUnused - 2 : row - 1;
        for (qint64 bank = 0;; ++bank) {
            if (map.isUsed(bank) == used && rank-- == 0)
                return bank;
        }
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::ReportViewTest)
#include "ReportViewTest.moc"
