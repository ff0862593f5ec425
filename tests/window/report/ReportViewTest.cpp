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
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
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

// One thing a user does to the list.
struct Step {
    enum class Kind { Key, Click, Scroll, TabIn };
    Kind kind = Kind::Key;
    int key = 0;    // a key and its modifiers combined
    qint64 row = 0; // the row clicked, or the top row scrolled to (-1: to the bottom)
    Qt::KeyboardModifiers modifiers;
};

Step Press(int key) {
    return {Step::Kind::Key, key, 0, {}};
}

Step Click(qint64 row, Qt::KeyboardModifiers modifiers = {}) {
    return {Step::Kind::Click, 0, row, modifiers};
}

// As dragging the scroll bar does: the current line stays where it was.
Step ScrollTo(qint64 top) {
    return {Step::Kind::Scroll, 0, top, {}};
}

// Tab from the dialog's other widgets until the list has the focus.
Step TabIn() {
    return {Step::Kind::TabIn, 0, 0, {}};
}

// Records the lines the list asks the style to draw: where, what text, and with the focus frame
// (the cursor) or not. Fusion draws them on every system, with the palette's selection colour.
class LinePaintProbe : public QProxyStyle {
public:
    struct Line {
        QRect rect;
        QString text;
        bool cursor = false;
    };

    LinePaintProbe() : QProxyStyle(QStringLiteral("Fusion")) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
            item && element == CE_ItemViewItem)
            lines.push_back({item->rect, item->text, item->state.testFlag(State_HasFocus)});
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    mutable std::vector<Line> lines;
};

} // namespace banksift::test

Q_DECLARE_METATYPE(banksift::test::Step)

namespace banksift::test {

class ReportViewTest : public WindowTest {
    Q_OBJECT

private:
    LinePaintProbe probe_; // outlives the dialog, which goes in release()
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

    // The selection's colour, which no text or frame of the style uses.
    static QColor selectionColour() { return {0xd0, 0x10, 0x60}; }

    // The style may shade the selection a little, as for the line with the focus.
    static bool IsSelectionColour(QColor colour) {
        const QColor selection = selectionColour();
        return std::abs(colour.red() - selection.red()) +
                   std::abs(colour.green() - selection.green()) +
                   std::abs(colour.blue() - selection.blue()) <
               64;
    }

    // Opens a report of 1000 unused banks in a list five and a half lines high, painted through
    // probe_ in the selection's colour.
    void openScreenful() {
        open(BankMap(1000));
        QPalette palette = view_->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::Highlight, selectionColour());
        view_->setPalette(palette);
        view_->setStyle(&probe_);
        const int height = view_->rowHeight() * 11 / 2;
        view_->setFixedHeight(height);
        QTRY_COMPARE(view_->viewport()->height(), height);
    }

    void take(const Step& step) {
        switch (step.kind) {
        case Step::Kind::Key: {
            const QKeyCombination combination = QKeyCombination::fromCombined(step.key);
            QTest::keyClick(view_, combination.key(), combination.keyboardModifiers());
            break;
        }
        case Step::Kind::Click:
            click(step.row, step.modifiers);
            break;
        case Step::Kind::Scroll: {
            QScrollBar* bar = view_->verticalScrollBar();
            bar->setValue(step.row < 0 ? bar->maximum() : static_cast<int>(step.row));
            break;
        }
        case Step::Kind::TabIn:
            dialog_->findChild<QPushButton*>()->setFocus();
            for (int press = 0; press < 10 && !view_->hasFocus(); ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(view_->hasFocus());
            break;
        }
    }

    // The lines the list paints, top to bottom: each line's row, then '*' when it is painted in
    // the selection's colour, '>' when it bears the cursor, '~' when the list shows only part of
    // it.
    QString painted() {
        probe_.lines.clear();
        const QImage image = view_->viewport()->grab().toImage();
        const QRect viewport = view_->viewport()->rect();
        QStringList lines;
        for (const LinePaintProbe::Line& line : probe_.lines) {
            const QRect shown = line.rect & viewport;
            qint64 row = 0;
            while (row < view_->rowCount() && view_->rows().line(row) != line.text)
                ++row;
            QString entry = row < view_->rowCount() ? QString::number(row) : line.text;
            // Off the text and inside any frame the style draws around the line.
            const QPoint sample(shown.right() - 4, shown.center().y());
            const qreal scale = image.devicePixelRatio();
            if (!shown.isEmpty() && IsSelectionColour(image.pixelColor(sample * scale)))
                entry += QLatin1Char('*');
            if (line.cursor)
                entry += QLatin1Char('>');
            if (shown != line.rect)
                entry += QLatin1Char('~');
            lines.append(entry);
        }
        return lines.join(QLatin1Char(' '));
    }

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

    // What the list shows after what a user does in a list five and a half lines high (rows 0 to
    // 1001), and what Ctrl+C then copies: the selected lines, or the whole view when none is.
    void listShowsAndCopiesWhatIsSelected_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("painted");
        QTest::addColumn<QList<qint64>>("copied"); // rows; none for the whole view
        const int shift = Qt::ShiftModifier;
        const int control = Qt::ControlModifier;
        const Step down = Press(Qt::Key_Down);

        // The cursor at the edges: a line that would be hidden scrolls into view whole.
        QTest::newRow("down to the last whole line")
            << QList<Step>{TabIn(), down, down, down, down} << "0 1 2 3 4*> 5~" << QList<qint64>{4};
        QTest::newRow("down past the last whole line scrolls")
            << QList<Step>{TabIn(), down, down, down, down, down} << "1 2 3 4 5*> 6~"
            << QList<qint64>{5};
        const Step controlDown = Press(control | Qt::Key_Down);
        QTest::newRow("control down moves the cursor alone and scrolls")
            << QList<Step>{TabIn(), controlDown, controlDown, controlDown, controlDown, controlDown}
            << "1 2 3 4 5> 6~" << QList<qint64>{};
        QTest::newRow("page down twice")
            << QList<Step>{TabIn(), Press(Qt::Key_PageDown), Press(Qt::Key_PageDown)}
            << "4 5 6 7 8*> 9~" << QList<qint64>{8};
        QTest::newRow("up from the first line after scrolling")
            << QList<Step>{ScrollTo(100), Click(100), Press(Qt::Key_Up)}
            << "99*> 100 101 102 103 104~" << QList<qint64>{99};
        QTest::newRow("end") << QList<Step>{TabIn(), Press(Qt::Key_End)}
                             << "997 998 999 1000 1001*>" << QList<qint64>{1001};
        QTest::newRow("home after scrolling")
            << QList<Step>{ScrollTo(100), TabIn(), Press(Qt::Key_Home)} << "0*> 1 2 3 4 5~"
            << QList<qint64>{0};

        // Tab into a scrolled list: the cursor is on the top line on screen, and keys go on
        // from it, Shift ones stretching from it as in any list.
        QTest::newRow("tab after scrolling") << QList<Step>{ScrollTo(100), TabIn()}
                                             << "100> 101 102 103 104 105~" << QList<qint64>{};
        QTest::newRow("down after tab") << QList<Step>{ScrollTo(100), TabIn(), down}
                                        << "100 101*> 102 103 104 105~" << QList<qint64>{101};
        QTest::newRow("space after tab")
            << QList<Step>{ScrollTo(100), TabIn(), Press(Qt::Key_Space)}
            << "100*> 101 102 103 104 105~" << QList<qint64>{100};
        QTest::newRow("shift down after tab selects two lines")
            << QList<Step>{ScrollTo(100), TabIn(), Press(shift | Qt::Key_Down)}
            << "100* 101*> 102 103 104 105~" << QList<qint64>{100, 101};
        QTest::newRow("shift up after tab")
            << QList<Step>{ScrollTo(100), TabIn(), Press(shift | Qt::Key_Up)}
            << "99*> 100* 101 102 103 104~" << QList<qint64>{99, 100};
        QTest::newRow("shift down twice after tab at the top")
            << QList<Step>{TabIn(), Press(shift | Qt::Key_Down), Press(shift | Qt::Key_Down)}
            << "0* 1* 2*> 3 4 5~" << QList<qint64>{0, 1, 2};

        // What is painted selected, the partly shown last line and the report's last line too.
        QTest::newRow("select all") << QList<Step>{TabIn(), Press(control | Qt::Key_A)}
                                    << "0*> 1* 2* 3* 4* 5*~" << QList<qint64>{};
        QTest::newRow("select all, then scroll to the last line")
            << QList<Step>{TabIn(), Press(control | Qt::Key_A), ScrollTo(-1)}
            << "997* 998* 999* 1000* 1001*" << QList<qint64>{};
        QTest::newRow("shift click from the first line")
            << QList<Step>{Click(0), Click(3, Qt::ShiftModifier)} << "0* 1* 2* 3*> 4 5~"
            << QList<qint64>{0, 1, 2, 3};
        QTest::newRow("shift click up to the first line")
            << QList<Step>{Click(3), Click(0, Qt::ShiftModifier)} << "0*> 1* 2* 3* 4 5~"
            << QList<qint64>{0, 1, 2, 3};
        QTest::newRow("control click adds a line")
            << QList<Step>{Click(1), Click(3, Qt::ControlModifier)} << "0 1* 2 3*> 4 5~"
            << QList<qint64>{1, 3};
        QTest::newRow("shift click stretches from the control click")
            << QList<Step>{Click(1), Click(3, Qt::ControlModifier), Click(4, Qt::ShiftModifier)}
            << "0 1* 2 3* 4*> 5~" << QList<qint64>{1, 3, 4};
        QTest::newRow("control click off the only selected line")
            << QList<Step>{Click(1), Click(1, Qt::ControlModifier)} << "0 1> 2 3 4 5~"
            << QList<qint64>{};
        QTest::newRow("control space off the only selected line")
            << QList<Step>{TabIn(), down, Press(control | Qt::Key_Space)} << "0 1> 2 3 4 5~"
            << QList<qint64>{};
    }

    void listShowsAndCopiesWhatIsSelected() {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, painted);
        QFETCH(QList<qint64>, copied);
        openScreenful();
        for (const Step& step : steps) {
            take(step);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(this->painted(), painted);
        QStringList lines;
        for (const qint64 row : copied)
            lines.append(view_->rows().line(row));
        QCOMPARE(this->copied(), copied.isEmpty() ? dialog_->text() : lines.join(u'\n'));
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
