/*
 * Checks a widget that draws a log as a grid of cells, each standing for one or more 4 KiB banks,
 * along with the layout, contrast and summary helpers it relies on. Many tests build a map with
 * chosen unused banks, render a view of it off screen and compare pixels, found through the view's
 * own cell rectangles, with expected colours. Others send keys, clicks, hover events or
 * accessibility queries and compare the text or signal that comes back. Palette and grid limit
 * must be set before the picture is taken, because its colours and size follow from them.
 */
#include "window/map/BankMapView.h"

#include "WindowTest.h"
#include "scan/BankMap.h"
#include "window/map/BankMapAccessible.h"
#include "window/map/BankMapLayout.h"
#include "window/map/BankSummary.h"
#include "window/map/LineContrast.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace banksift::test {

// A log of banks banks, all used but those listed.
BankMap MapOf(qint64 banks, const QList<qint64>& unused = {}) {
    // A new map counts its banks as unused, so only the others need marking. Entries of unused at
    // or past the end are never looked up: with 300 banks, a listed bank 0x1000 has no effect,
    // which lets one list serve maps of different sizes.
    BankMap map(banks);
    for (qint64 bank = 0; bank < banks; ++bank)
        if (!unused.contains(bank))
            map.markUsed(bank);
    return map;
}

// The range is half open: Run(4, 3) gives 4, 5 and 6, and a count of 0 gives an empty list.
// Results can be joined with + to describe several separate stretches.
QList<qint64> Run(qint64 first, qint64 count) {
    QList<qint64> banks;
    for (qint64 bank = first; bank < first + count; ++bank)
        banks.append(bank);
    return banks;
}

// Far from the usual light palette, so that colours taken from anywhere else show.
QPalette DarkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x20, 0x18, 0x10));
    palette.setColor(QPalette::Highlight, QColor(0xE0, 0x80, 0x00));
    palette.setColor(QPalette::Mid, QColor(0x60, 0x60, 0x60));
    return palette;
}

// The Active group is named outright here and in Unused, so the expected colour does not depend on
// whether the view's window happens to be active when the test asks.
QRgb Used(const QWidget& view) {
    return view.palette().color(QPalette::Active, QPalette::Base).rgb();
}
QRgb Unused(const QWidget& view) {
    return view.palette().color(QPalette::Active, QPalette::Highlight).rgb();
}

// How far colour lies on the way from used to unused: 0 at used, 1 at unused.
double ShareOfWay(QRgb colour, QRgb used, QRgb unused) {
    // This projects colour onto the line from used to unused: the dot product of the two
    // differences over the squared length of the line. With used (0, 0, 0), unused (200, 100, 0)
    // and colour (100, 50, 0) it is 25000 / 50000 = 0.5. The two end colours must differ, or the
    // divisor is zero.
    const double dr = qRed(unused) - qRed(used), dg = qGreen(unused) - qGreen(used),
                 db = qBlue(unused) - qBlue(used);
    return ((qRed(colour) - qRed(used)) * dr + (qGreen(colour) - qGreen(used)) * dg +
            (qBlue(colour) - qBlue(used)) * db) /
           (dr * dr + dg * dg + db * db);
}

// The view as it shows in a layout: at its size hint, where a window left to itself would be cut
// to the screen.
QImage Picture(BankMapView& view) {
    // The hint follows the grid, so a test that changes the grid limit has to do so before calling
    // this. Cell rectangles read afterwards match the pixels of the returned image.
    view.resize(view.sizeHint());
    return view.grab().toImage();
}

// Qt Test runs each slot once per row of the slot with the same name and a _data suffix, or once
// if there is none. A failed check returns from the slot at once, so clean-up that must happen
// belongs in a destructor or in release().
class BankMapViewTest : public WindowTest {
    Q_OBJECT

    void release() override { QToolTip::hideText(); }

private Q_SLOTS:
    // Used and unused cells stay 3:1 apart in any palette, unused ones carry a mark that is not
    // colour, and a bank read in its tail is marked apart and named by its read bytes.
    void cellsKeepApartInAnyPalette_data() {
        // The rows pair palettes whose base and highlight already stand well apart with ones where
        // they nearly merge. Only the palette varies; the map stays the same.
        QTest::addColumn<QPalette>("palette");
        QPalette light;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        QPalette darker; // qt6ct's "darker": base and highlight only 1.59:1 apart
        darker.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
        darker.setColor(QPalette::WindowText, Qt::white);
        darker.setColor(QPalette::Base, QColor(0x3D, 0x3D, 0x3D));
        darker.setColor(QPalette::Highlight, QColor(0x12, 0x60, 0x8A));
        darker.setColor(QPalette::Mid, QColor(0x4A, 0x49, 0x47));
        QPalette muddy = darker; // a dark palette whose highlight is nearly its base
        muddy.setColor(QPalette::Base, QColor(0x2B, 0x2B, 0x2B));
        muddy.setColor(QPalette::Highlight, QColor(0x4A, 0x55, 0x6A));
        QPalette pale = light; // a light palette whose highlight is nearly its base
        pale.setColor(QPalette::Highlight, QColor(0xA0, 0xC8, 0xF0));
        QTest::newRow("light") << light;
        QTest::newRow("light, highlight near base") << pale;
        QTest::newRow("qt6ct darker") << darker;
        QTest::newRow("dark, highlight near base") << muddy;
    }

    void cellsKeepApartInAnyPalette() {
        QFETCH(QPalette, palette);
        BankMap map = MapOf(20, {3, 4, 17});
        // Both ends of the read are inclusive offsets within the bank. Bank 4 starts at 4 * 4096 =
        // 0x4000, so 4090 to 4095 become 0x4FFA to 0x4FFF in the text checked below. The bank
        // still counts as unused.
        map.setTailReads({{4, 4090, 4095}});
        BankMapView view(map);
        view.setPalette(palette);
        const QImage image = Picture(view);
        // Both colours are taken from the picture, not from the palette: where base and highlight
        // are too close, the painted pair cannot be the palette's own and still reach 3:1.
        const QRgb used = image.pixel(view.cellRect(2).center());
        const QRgb unused = image.pixel(view.cellRect(3).center());
        QVERIFY2(ContrastRatio(used, unused) >= 3.0,
                 qPrintable(QString::number(ContrastRatio(used, unused))));
        QCOMPARE(image.pixel(view.cellRect(4).center()), unused);
        // The marks, in the used colour: a dot in an unused cell, a bar at the foot of one whose
        // tail was read; a used cell has neither.
        const auto dot = [](const QRect& cell) {
            // The probe for the dot sits an eighth of the shorter side in from the top left
            // corner, so it scales with the cell and stays clear of the centre, where the plain
            // fill is read.
            const int side = std::min(cell.width(), cell.height());
            return cell.topLeft() + QPoint(side / 8, side / 8);
        };
        const auto foot = [](const QRect& cell) {
            return QPoint(cell.center().x(), cell.bottom());
        };
        // Cell 3 has the dot without the bar and cell 4 the bar without the dot, so the two marks
        // exclude each other. In the used cell 2 both probes hit plain fill, which has the same
        // colour as the marks.
        QCOMPARE(image.pixel(dot(view.cellRect(3))), used);
        QCOMPARE(image.pixel(foot(view.cellRect(3))), unused);
        QCOMPARE(image.pixel(foot(view.cellRect(4))), used);
        QCOMPARE(image.pixel(dot(view.cellRect(4))), unused);
        QCOMPARE(image.pixel(dot(view.cellRect(2))), used);
        QCOMPARE(image.pixel(foot(view.cellRect(2))), used);
        QCOMPARE(view.cellText(4),
                 QStringLiteral("Bank 04: unused, tail read at 0x004FFA-0x004FFF"));
        QCOMPARE(view.cellText(3), QStringLiteral("Bank 03: unused"));
        // The size leaves out the tail bytes that were read: 3 * 4096 - 6 = 12282 bytes, or 11.99
        // KiB, which is cut to 11.9 and not rounded to 12.
        QCOMPARE(view.summary(), QStringLiteral("20 banks: 3 unused (11.9 KiB), 17 used"));
    }

    void gridFitsLimit_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<QSize>("limit");
        QTest::addColumn<qint64>("banksPerCell");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("pitch");
        QTest::addColumn<int>("rows");
        const QSize usual = DefaultGridLimit;
        // With no banks only the row count drops to 0. Banks per cell and columns keep usable
        // values, so code that divides by them needs no special case.
        QTest::newRow("empty") << qint64{0} << usual << qint64{1} << 16 << 16 << 0;
        QTest::newRow("one bank") << qint64{1} << usual << qint64{1} << 16 << 16 << 1;
        QTest::newRow("one short of 16 rows")
            << qint64{255} << usual << qint64{1} << 16 << 16 << 16;
        QTest::newRow("16 rows of 16") << qint64{256} << usual << qint64{1} << 16 << 16 << 16;
        // Sixteen columns would need 17 rows and so a smaller pitch. Doubling to 32 columns gives
        // 257 / 32, rounded up to 9 rows, and keeps the full pitch of 16.
        QTest::newRow("one over: rows of 32") << qint64{257} << usual << qint64{1} << 32 << 16 << 9;
        QTest::newRow("cells shrink") << qint64{513} << usual << qint64{1} << 32 << 15 << 17;
        // 128 columns and 64 rows at pitch 4 take 512 by 256 pixels and hold exactly 8192 cells.
        // One bank more cannot get a cell of its own, so cells double up: 8193 banks make 4097
        // cells, which fill 32 rows and start a 33rd.
        QTest::newRow("smallest cells, one a bank")
            << qint64{8192} << usual << qint64{1} << 128 << 4 << 64;
        QTest::newRow("one over: two a cell")
            << qint64{8193} << usual << qint64{2} << 128 << 4 << 33;
        QTest::newRow("16 GiB") << qint64{4194304} << usual << qint64{512} << 128 << 4 << 64;
        // Sixteen rows in 128 pixels leave a pitch of 8. Thirty-two columns in 256 pixels would
        // also come to 8, and with equal pitch the grid with fewer columns is expected.
        QTest::newRow("half the room")
            << qint64{256} << QSize(256, 128) << qint64{1} << 16 << 8 << 16;
    }

    void gridFitsLimit() {
        QFETCH(qint64, banks);
        QFETCH(QSize, limit);
        const BankGrid grid = ChooseGrid(banks, limit);
        QTEST(grid.banksPerCell, "banksPerCell");
        QTEST(grid.columns, "columns");
        QTEST(grid.pitch, "pitch");
        QTEST(grid.rows, "rows");
        // The last row may be short but the rows must have room for every cell: 257 cells in 9
        // rows of 32 have 288 places.
        QVERIFY(grid.cells() <= qint64{grid.columns} * grid.rows);
        // The grid may exceed the limit by two pixels each way, because the cells alone can use
        // all of it: 16 rows at pitch 8 already fill 128.
        QVERIFY(grid.size().width() <= limit.width() + 2 &&
                grid.size().height() <= limit.height() + 2);
    }

    void paintsEachBank_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<QList<qint64>>("unused");
        QTest::addColumn<bool>("dark");
        QTest::newRow("three unused") << qint64{20} << QList<qint64>{3, 4, 17} << false;
        QTest::newRow("three unused, dark palette")
            << qint64{20} << QList<qint64>{3, 4, 17} << true;
        QTest::newRow("none unused") << qint64{20} << QList<qint64>{} << false;
        // Bank counts here are chosen so that the last row is never full: 15 and 20 in rows of 16,
        // 300 in rows of 32. The check past the last bank needs that empty place beside it.
        QTest::newRow("one short of a row") << qint64{15} << QList<qint64>{0, 14} << false;
        QTest::newRow("rows of 32") << qint64{300} << QList<qint64>{31, 32, 299} << false;
    }

    void paintsEachBank() {
        QFETCH(qint64, banks);
        QFETCH(QList<qint64>, unused);
        QFETCH(bool, dark);
        const BankMap map = MapOf(banks, unused);
        BankMapView view(map);
        if (dark)
            view.setPalette(DarkPalette());
        const QImage image = Picture(view);
        // These sizes give one bank a cell, so a bank's number divided by the columns is its row
        // and the remainder its column.
        const int columns = view.grid().columns;
        for (qint64 bank = 0; bank < banks; ++bank) {
            const QRect cell = view.cellRect(bank);
            QVERIFY(image.rect().contains(cell));
            const QRgb expected = unused.contains(bank) ? Unused(view) : Used(view);
            QVERIFY2(image.pixel(cell.center()) == expected,
                     qPrintable(QStringLiteral("bank %1").arg(bank)));
            // Rows of `columns` banks, filled left to right, top to bottom.
            const QRect inFirstRow = view.cellRect(bank % columns);
            // Bank 40 in rows of 32 must sit exactly one pitch below bank 8, since 40 % 32 = 8 and
            // 40 / 32 = 1.
            QCOMPARE(cell.topLeft(),
                     inFirstRow.topLeft() +
                         QPoint(0, static_cast<int>(bank / columns) * view.grid().pitch));
            // The first bank of a row is let through before its predecessor is asked for, so bank
            // 0 never looks up bank -1.
            QVERIFY(bank % columns == 0 || cell.left() > view.cellRect(bank - 1).left());
        }
        // Nothing is painted as a bank past the last one.
        const QPoint pastLast = view.cellRect(banks - 1).center() + QPoint(view.grid().pitch, 0);
        // One past the end is a valid question with an empty rectangle as its answer. The pixel
        // where that cell would be must have neither cell colour.
        QVERIFY(view.cellRect(banks).isEmpty());
        QVERIFY(image.pixel(pastLast) != Used(view) && image.pixel(pastLast) != Unused(view));
    }

    void repaintsPartAsWhole_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<qint64>("bank"); // parts start at every pixel of this bank's cell
        QTest::newRow("inside the grid") << qint64{300} << qint64{40};
        QTest::newRow("end of a row") << qint64{300} << qint64{31};
        QTest::newRow("last bank") << qint64{300} << qint64{299};
        // 16384 banks go two to a cell at the smallest pitch, where no line separates the cells.
        // Banks 0x1000 and 0x1001 share one cell and are both unused in the map below.
        QTest::newRow("touching cells") << qint64{16384} << qint64{0x1000};
    }

    void repaintsPartAsWhole() {
        QFETCH(qint64, banks);
        QFETCH(qint64, bank);
        // The list covers all rows: 33 to 232 and 299 matter for 300 banks, and the pair at 0x1000
        // only exists in the larger map.
        const BankMap map = MapOf(banks, Run(33, 200) + Run(299, 1) + Run(0x1000, 2));
        BankMapView view(map);
        const QImage whole = Picture(view);
        const int pitch = view.grid().pitch;
        // Starting one pixel above and left of the cell brings in the line or neighbour before it.
        // The offsets then run a full pitch along the diagonal, so parts begin on lines, on edges
        // and inside cells.
        const QPoint cell = view.cellRect(bank).topLeft() - QPoint(1, 1);
        for (const int side : {1, 3, pitch}) {
            for (int offset = 0; offset <= pitch; ++offset) {
                const QRect part(cell + QPoint(offset, offset), QSize(side, side));
                QImage partly(whole.size(), whole.format());
                partly.fill(Qt::black);
                // The offset given to render is where the region's top left corner lands, so
                // passing the part's own corner keeps its pixels at the same coordinates as in the
                // whole picture. Anything the view fails to paint stays black and shows up as a
                // difference.
                view.render(&partly, part.topLeft(), QRegion(part));
                for (int y = part.top(); y <= part.bottom(); ++y)
                    for (int x = part.left(); x <= part.right(); ++x)
                        QVERIFY2(partly.pixel(x, y) == whole.pixel(x, y),
                                 qPrintable(QStringLiteral("at %1, %2").arg(x).arg(y)));
            }
        }
    }

    void shadesCellsByUnusedShare() {
        // Four banks a cell: all unused, three, two, one and none of them.
        const qint64 banks = 32768;
        // Cells start at multiples of four, so banks 0, 4, 8, 12 and 16 each lead a cell. Banks 4
        // to 6 are unused and 7 is used, for instance, which makes the second cell three quarters
        // unused.
        QList<qint64> unused = Run(0, 4) + Run(4, 3) + Run(8, 2) + Run(12, 1);
        const BankMap map = MapOf(banks, unused);
        BankMapView view(map);
        QCOMPARE(view.grid().banksPerCell, qint64{4});
        const QImage image = Picture(view);
        const auto shareAt = [&](qint64 bank) {
            return ShareOfWay(image.pixel(view.cellRect(bank).center()), Used(view), Unused(view));
        };
        QCOMPARE(image.pixel(view.cellRect(0).center()), Unused(view));
        QCOMPARE(image.pixel(view.cellRect(16).center()), Used(view));
        // Only a cell that is wholly unused may have the full unused colour; one with three of
        // four must be visibly short of it. The shares then fall strictly as the unused count
        // falls.
        QVERIFY(shareAt(4) < 1.0 && shareAt(4) > shareAt(8));
        QVERIFY(shareAt(8) > shareAt(12));
        QVERIFY(shareAt(12) > 0.1); // one unused bank of four can still be seen
        // Banks 1 and 3 lie in the same cell, so asking for either gives the same rectangle.
        QCOMPARE(view.cellRect(1), view.cellRect(3));
    }

    // One unused bank shows at least a fifth of the way to unused, however many banks a cell holds.
    void oneUnusedBankShowsInEveryCellSize_data() {
        QTest::addColumn<qint64>("banksPerCell");
        for (const qint64 banksPerCell : {4, 64, 512, 4096})
            QTest::addRow("%lld banks a cell", static_cast<long long>(banksPerCell))
                << banksPerCell;
    }

    void oneUnusedBankShowsInEveryCellSize() {
        QFETCH(qint64, banksPerCell);
        // With four banks a cell this is bank 23, the last of 20 to 23. Taking the last one checks
        // that the whole range of the cell is counted, and bank 24 starts the next cell.
        const qint64 lonely = 5 * banksPerCell + banksPerCell - 1; // the last bank of cell 5
        const BankMap map = MapOf(banksPerCell * 64, {lonely});
        BankMapView view(map);
        // The map holds exactly 64 times the wanted banks per cell, so these 64 places force that
        // number. The limit has to be set before the picture, which takes its size from the
        // resulting grid.
        view.setGridLimit(QSize(64, 16)); // 16 columns of 4 rows at the smallest pitch: 64 cells
        QCOMPARE(view.grid().banksPerCell, banksPerCell);
        const QImage image = Picture(view);
        const QRgb shade = image.pixel(view.cellRect(lonely).center());
        QVERIFY(shade != Used(view));
        // A shade in plain proportion would be 1/4096 of the way in the largest cells, too little
        // to see. The bound lies just under a fifth because colour channels are whole numbers and
        // the painted shade can fall slightly short.
        QVERIFY2(ShareOfWay(shade, Used(view), Unused(view)) > 0.19,
                 qPrintable(QString::number(ShareOfWay(shade, Used(view), Unused(view)))));
        // The neighbouring cell starts right after the unused bank and must keep the plain used
        // colour.
        QCOMPARE(image.pixel(view.cellRect(lonely + 1).center()), Used(view));
    }

    void showsSummaryOnlyForEmptyLog() {
        const BankMap map(0);
        BankMapView view(map);
        QCOMPARE(view.summary(), QStringLiteral("0 banks"));
        // Without banks the view is one line of text high, with no room kept for a legend or grid.
        // Lookups by bank and by point must still answer, with empty results, and painting must
        // work.
        QCOMPARE(view.sizeHint().height(), view.fontMetrics().height());
        QVERIFY(view.cellRect(0).isEmpty());
        QVERIFY(view.toolTipAt(QPoint(40, 40)).isEmpty());
        QVERIFY(!view.grab().isNull());
    }

    void describesItselfToAssistiveTools() {
        const BankMap map = MapOf(64, Run(10, 12));
        BankMapView view(map);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Bank map"));
        // The description is the same sentence as the visible summary: 12 unused banks of 4 KiB
        // are 48 KiB.
        QCOMPARE(accessible->text(QAccessible::Description),
                 QStringLiteral("64 banks: 12 unused (48 KiB), 52 used"));
    }

    // The cursor as a keyboard moves it in a map of 40 banks (rows of 16, the last of 8), and what
    // a screen reader hears at each step; the map takes the focus by Tab.
    void keyboardCursorMovesAndIsAnnounced_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("heard");
        using K = QList<int>;
        // Each row starts with the cursor on cell 0, where focus puts it. Bank names are
        // hexadecimal, so cell 16 is heard as 10 and cell 39 as 27.
        QTest::newRow("focus") << K{} << 0 << "Bank 00: used";
        QTest::newRow("right") << K{Qt::Key_Right} << 1 << "Bank 01: used";
        QTest::newRow("left at the start") << K{Qt::Key_Left} << 0 << "Bank 00: used";
        QTest::newRow("up at the top") << K{Qt::Key_Right, Qt::Key_Up} << 1 << "Bank 01: used";
        QTest::newRow("down") << K{Qt::Key_Down} << 16 << "Bank 10: used";
        // End goes to 39, Up to 39 - 16 = 23 and Right to 24, which is 0x18.
        QTest::newRow("right along a row into the next")
            << K{Qt::Key_End, Qt::Key_Up, Qt::Key_Right} << 24 << "Bank 18: used";
        QTest::newRow("end") << K{Qt::Key_End} << 39 << "Bank 27: unused";
        QTest::newRow("home") << K{Qt::Key_End, Qt::Key_Home} << 0 << "Bank 00: used";
        // Below cell 24 would be cell 40, which does not exist, so the cursor stays where it is
        // and does not jump to the last cell.
        QTest::newRow("down where the last row is short")
            << K{Qt::Key_End, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down} << 24 << "Bank 18: used";
        // Paging keeps the column: from 0 down to 32, the first cell of the last row, and from 39
        // up to 39 % 16 = 7.
        QTest::newRow("page down to the last row") << K{Qt::Key_PageDown} << 32 << "Bank 20: used";
        QTest::newRow("page up to the first row")
            << K{Qt::Key_End, Qt::Key_PageUp} << 7 << "Bank 07: used";
        QTest::newRow("down to bank 0A")
            << K{Qt::Key_End,   Qt::Key_Home,  Qt::Key_Right, Qt::Key_Right,
                 Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                 Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}
            << 10 << "Bank 0A: unused";
    }

    void keyboardCursorMovesAndIsAnnounced() {
        QFETCH(QList<int>, keys);
        QFETCH(int, cell);
        QFETCH(QString, heard);
        const BankMap map = MapOf(40, {10, 39});
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("before"), &window);
        auto* view = new BankMapView(map, &window);
        view->move(0, before->sizeHint().height());
        window.resize(view->sizeHint() + QSize(0, before->sizeHint().height()));
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QStringList announced;
        // Focus events for the map itself carry a negative child index and are dropped, which
        // leaves the ones that name a cell. The name is read inside the callback, while the event
        // is still alive.
        SetBankMapAnnouncer([&](QAccessibleEvent* event) {
            if (event->type() == QAccessible::Focus && event->child() >= 0)
                announced.append(event->accessibleInterface()->text(QAccessible::Name));
        });
        // The announcer is global and captures a local list by reference. This guard removes it on
        // every way out, including a failed check, and as it is declared after the list and the
        // window it runs before either is destroyed.
        const struct Restore {
            ~Restore() { SetBankMapAnnouncer({}); }
        } restore;
        before->setFocus();
        // The focus arrives by a real Tab from the button, which also proves that the map takes
        // part in the tab order.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view);
        for (const int key : keys)
            QTest::keyClick(view, static_cast<Qt::Key>(key));
        QCOMPARE(view->cursorCell(), cell);
        QVERIFY(!announced.isEmpty());
        QCOMPARE(announced.last(), heard);
        // A key that cannot move the cursor, such as Left on cell 0, must still be announced, so
        // the count depends only on the number of keys.
        QCOMPARE(announced.size(), keys.size() + 1); // once on focus, once a key

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
        QCOMPARE(accessible->childCount(), 40);
        QAccessibleInterface* focused = accessible->focusChild();
        QVERIFY(focused);
        QCOMPARE(accessible->indexOfChild(focused), cell);
        QCOMPARE(focused->text(QAccessible::Name), heard);
        QVERIFY(focused->state().focused);
        QCOMPARE(focused->role(), QAccessible::ListItem);
        QCOMPARE(focused->parent(), accessible);

        // The spy starts after the cursor keys, so exactly one signal can be put down to Return.
        // It carries a bank number, which equals the cell number here because each cell holds one
        // bank.
        QSignalSpy shown(view, &BankMapView::bankClicked);
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.at(0).at(0).toLongLong(), qint64{cell});
    }

    // A cell of many banks is heard as its range; the focus frame and the cursor show only while
    // the map has the focus.
    void cellsOfManyBanksAndTheFocusShow() {
        // The 37 unused banks run from 0x100 to 0x124, all within cell 1, which covers 0x100 to
        // 0x1FF.
        const BankMap map = MapOf(2097152, Run(0x100, 37)); // 256 banks a cell
        BankMapView view(map);
        QCOMPARE(view.grid().banksPerCell, qint64{256});
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
        QCOMPARE(accessible->child(1)->text(QAccessible::Name),
                 QStringLiteral("Banks 100\u2013"
                                "1FF: 37 unused of 256"));
        // childAt takes screen coordinates, hence the mapping. The point is found through the
        // cell's last bank, which must lead to the same child as its first.
        QCOMPARE(accessible->childAt(view.mapToGlobal(view.cellRect(0x1FF).center()).x(),
                                     view.mapToGlobal(view.cellRect(0x1FF).center()).y()),
                 accessible->child(1));

        const QRect first = view.cellRect(0);
        // The cursor starts on the first cell. Its ring is looked for two pixels outside that cell
        // and the focus frame of the map three pixels outside, so the two are told apart by
        // position as well as by colour.
        const QPoint frameCorner = first.topLeft() - QPoint(3, 3);
        const QPoint ring = first.topLeft() - QPoint(2, 2);
        const QImage unfocused = Picture(view);
        QVERIFY(!view.hasFocus());
        view.show();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        view.setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(view.hasFocus());
        const QImage focused = view.grab().toImage();
        // These colours are read once the view is active, since no group is named and the palette
        // then answers for the view's current state.
        const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
        const QRgb text = view.palette().color(QPalette::WindowText).rgb();
        QCOMPARE(focused.pixel(frameCorner), highlight);
        QCOMPARE(focused.pixel(ring), text);
        QVERIFY(unfocused.pixel(frameCorner) != highlight);
        QVERIFY(unfocused.pixel(ring) != text);
    }

    void contrastRatio_data() {
        QTest::addColumn<QColor>("one");
        QTest::addColumn<QColor>("other");
        QTest::addColumn<double>("ratio");
        // Equal colours give the lowest ratio, 1, and black on white the highest: (1 + 0.05) / (0
        // + 0.05) = 21.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("the same") << QColor(0x80, 0x40, 0x20) << QColor(0x80, 0x40, 0x20) << 1.0;
        QTest::newRow("the grey that just reads on white")
            << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        // These two greys come back as Mid and Base of the dark palette in the grid line test,
        // which shows how far short of 3:1 its own lines fall.
        QTest::newRow("the dark theme's lines on its used cells")
            << QColor(0x26, 0x26, 0x26) << QColor(0x24, 0x24, 0x24) << 1.02;
    }

    void contrastRatio() {
        QFETCH(QColor, one);
        QFETCH(QColor, other);
        QFETCH(double, ratio);
        // The expected ratios are written to two decimals, hence the tolerance. The order of the
        // two colours must not matter.
        QVERIFY(qAbs(ContrastRatio(one.rgb(), other.rgb()) - ratio) < 0.01);
        QCOMPARE(ContrastRatio(one.rgb(), other.rgb()), ContrastRatio(other.rgb(), one.rgb()));
    }

    // Lines between cells, and the frame of touching cells, stand 3:1 apart from both kinds of
    // cell; a palette whose own lines do so keeps them.
    void gridLinesStandApartFromCells_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<qint64>("banks");
        // Set only where the palette's own line colour already holds against both kinds of cell.
        // False makes no claim that the colour was changed, only that the painted one has enough
        // contrast.
        QTest::addColumn<bool>("keepsMid");
        QPalette light;
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
        // This grey is only about 2:1 against the white base, so the view has to find another line
        // colour. The near-white Mid of the last dark palette does pass, at about 3.3:1 against
        // its highlight.
        light.setColor(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
        QPalette gtkDark; // lines nearly the colour of used cells
        gtkDark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
        gtkDark.setColor(QPalette::WindowText, Qt::white);
        gtkDark.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
        gtkDark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
        gtkDark.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
        QPalette darkThatHolds = gtkDark;
        darkThatHolds.setColor(QPalette::Mid, QColor(0xF0, 0xF0, 0xF0));
        QTest::newRow("light") << light << qint64{20} << false;
        QTest::newRow("light, touching cells") << light << qint64{8192} << false;
        QTest::newRow("dark") << gtkDark << qint64{20} << false;
        QTest::newRow("dark, touching cells") << gtkDark << qint64{8192} << false;
        QTest::newRow("dark with lines that hold") << darkThatHolds << qint64{20} << true;
        QTest::newRow("usual palette") << QPalette() << qint64{20} << false;
    }

    void gridLinesStandApartFromCells() {
        QFETCH(QPalette, palette);
        QFETCH(qint64, banks);
        QFETCH(bool, keepsMid);
        const BankMap map = MapOf(banks, {3, 4, 17});
        BankMapView view(map);
        view.setPalette(palette);
        const QImage image = Picture(view);
        QCOMPARE(view.grid().banksPerCell, qint64{1});
        // At 8192 banks the pitch is down to 4 and cells touch, so there is no line between them
        // to probe and only the frame is left.
        QCOMPARE(view.grid().separated(), banks < 8192);
        const QRgb used = Used(view);
        const QRgb unused = Unused(view);
        QCOMPARE(image.pixel(view.cellRect(2).center()), used);
        QCOMPARE(image.pixel(view.cellRect(3).center()), unused);
        const QRect cell = view.cellRect(2);
        // Bank 2 is used and bank 3 unused, so the line between them borders both colours at once.
        QList<QPoint> onLines{cell.topLeft() - QPoint(0, 1)}; // the frame above the first row
        if (view.grid().separated())
            onLines.append({cell.right() + 1, cell.center().y()}); // between banks 2 and 3
        for (const QPoint& at : onLines) {
            const QRgb line = image.pixel(at);
            QVERIFY2(ContrastRatio(line, used) >= 3.0 && ContrastRatio(line, unused) >= 3.0,
                     qPrintable(QStringLiteral("%1 against %2 and %3")
                                    .arg(QColor(line).name(), QColor(used).name(),
                                         QColor(unused).name())));
            if (keepsMid)
                QCOMPARE(line, view.palette().color(QPalette::Mid).rgb());
        }
    }

    // Cells of several banks are shaded, and only then does the legend show the shade.
    void legendShowsShadeWhenCellsHoldSeveralBanks_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<bool>("shade");
        QTest::newRow("a bank a cell") << qint64{300} << false;
        QTest::newRow("four banks a cell") << qint64{32768} << true;
    }

    void legendShowsShadeWhenCellsHoldSeveralBanks() {
        QFETCH(qint64, banks);
        QFETCH(bool, shade);
        const BankMap map = MapOf(banks, Run(0, 3));
        BankMapView view(map);
        const QImage image = Picture(view);
        // The expected legend shade is that of one part unused in three. It comes from the same
        // function that shades cells, so the test does not fix an exact colour.
        const QRgb partly = CellShade(Used(view), Unused(view), 1, 3);
        // The search stops short of the frame above the first row. Cells hold shades of their own,
        // and one of those must not pass for the legend.
        const int legendBottom = view.cellRect(0).top() - 1;
        bool found = false;
        for (int y = 0; y < legendBottom && !found; ++y)
            for (int x = 0; x < image.width() && !found; ++x)
                found = image.pixel(x, y) == partly;
        QCOMPARE(found, shade);
    }

    void summaryText_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<qint64>("unused");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty log") << qint64{0} << qint64{0} << QStringLiteral("0 banks");
        QTest::newRow("one unused bank")
            << qint64{1} << qint64{1} << QStringLiteral("1 bank: 1 unused (4 KiB), 0 used");
        // With nothing unused the size in brackets is left out altogether.
        QTest::newRow("one used bank")
            << qint64{1} << qint64{0} << QStringLiteral("1 bank: 0 unused, 1 used");
        QTest::newRow("many") << qint64{64} << qint64{12}
                              << QStringLiteral("64 banks: 12 unused (48 KiB), 52 used");
        // 255 banks are 1020 KiB and stay in KiB; the next bank makes 1024 KiB and moves the text
        // to 1 MiB.
        QTest::newRow("one bank short of a MiB")
            << qint64{256} << qint64{255}
            << QStringLiteral("256 banks: 255 unused (1020 KiB), 1 used");
        QTest::newRow("a MiB") << qint64{256} << qint64{256}
                               << QStringLiteral("256 banks: 256 unused (1 MiB), 0 used");
        QTest::newRow("a MiB and a half")
            << qint64{1000} << qint64{384}
            << QStringLiteral("1000 banks: 384 unused (1.5 MiB), 616 used");
        // 262143 * 4 KiB is 1023.996 MiB. Rounding would show 1024 MiB, so the decimal is cut.
        QTest::newRow("a bank short of a GiB is not rounded up")
            << qint64{262143} << qint64{262143}
            << QStringLiteral("262143 banks: 262143 unused (1023.9 MiB), 0 used");
        QTest::newRow("one decimal")
            << qint64{4194304} << qint64{294912}
            << QStringLiteral("4194304 banks: 294912 unused (1.1 GiB), 3899392 used");
        // 287744 banks are 1.098 GiB, cut to 1.0, and a zero decimal is not written. The row
        // before has 1.125 GiB and shows 1.1.
        QTest::newRow("a decimal cut, not rounded up")
            << qint64{4194304} << qint64{287744}
            << QStringLiteral("4194304 banks: 287744 unused (1 GiB), 3906560 used");
        QTest::newRow("16 GiB") << qint64{4194304} << qint64{4194304}
                                << QStringLiteral("4194304 banks: 4194304 unused (16 GiB), 0 used");
    }

    void summaryText() {
        QFETCH(qint64, banks);
        QFETCH(qint64, unused);
        QTEST(DescribeBanks(banks, unused), "text");
    }

    void toolTipNamesBankOrRange_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<QList<qint64>>("unused");
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<int>("cellsRight"); // how far right of bank's cell to point
        QTest::addColumn<QString>("text");
        const QList<qint64> few = {3, 4, 17};
        QTest::newRow("used bank")
            << qint64{20} << few << qint64{0} << 0 << QStringLiteral("Bank 00: used");
        QTest::newRow("unused bank")
            << qint64{20} << few << qint64{17} << 0 << QStringLiteral("Bank 11: unused");
        QTest::newRow("past the last bank") << qint64{20} << few << qint64{19} << 1 << QString();
        // 8 GiB: 256 banks a cell.
        const qint64 big = 2097152;
        // The bank pointed at, 0x1A42, is itself used: the unused ones end at 0x1A34. The text
        // describes the whole cell whichever of its banks was looked up.
        QTest::newRow("range") << big << Run(0x1A10, 37) << qint64{0x1A42} << 0
                               << QStringLiteral("Banks 1A00\u20131AFF: 37 unused of 256");
        // The log ends at bank 0x1FFF9B, so the last cell holds 0x9C = 156 banks, and both the
        // range and the total must stop there.
        QTest::newRow("short last range")
            << big - 100 << Run(big - 101, 1) << big - 101 << 0
            << QStringLiteral("Banks 1FFF00\u20131FFF9B: 1 unused of 156");
        // One bank is left over in the last cell, which is then named as a single bank although
        // the other cells stand for ranges.
        QTest::newRow("last range of one bank") << big - 255 << QList<qint64>{} << big - 256 << 0
                                                << QStringLiteral("Bank 1FFF00: used");
    }

    void toolTipNamesBankOrRange() {
        QFETCH(qint64, banks);
        QFETCH(QList<qint64>, unused);
        QFETCH(qint64, bank);
        QFETCH(int, cellsRight);
        const BankMap map = MapOf(banks, unused);
        BankMapView view(map);
        // The offset is in whole cells, so one step right of the last bank lands where no cell is,
        // and the expected text is empty.
        const QPoint point =
            view.cellRect(bank).center() + QPoint(cellsRight * view.grid().pitch, 0);
        QTEST(view.toolTipAt(point), "text");
    }

    void hoverShowsToolTip() {
        const BankMap map = MapOf(20, {3, 4, 17});
        BankMapView view(map);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QPoint onCell = view.cellRect(17).center();
        // The event is sent directly, so the test need not wait for the hover delay. It carries
        // the point in view coordinates for finding the cell and in screen coordinates for placing
        // the tip.
        QHelpEvent hover(QEvent::ToolTip, onCell, view.mapToGlobal(onCell));
        QApplication::sendEvent(&view, &hover);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Bank 11: unused"));

        // The view's corner lies outside the grid. Moving there must take the tip away, and the
        // check polls because hiding need not be immediate.
        const QPoint offCells(1, 1);
        QHelpEvent away(QEvent::ToolTip, offCells, view.mapToGlobal(offCells));
        QApplication::sendEvent(&view, &away);
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    void clickNamesFirstBankOfCell_data() {
        QTest::addColumn<qint64>("banks");
        QTest::addColumn<qint64>("bank");
        QTest::addColumn<int>("cellsRight");
        QTest::addColumn<QList<qint64>>("emitted");
        QTest::newRow("bank 17") << qint64{20} << qint64{17} << 0 << QList<qint64>{17};
        // Bank 6 lies in the cell of banks 4 to 7, so the signal carries 4.
        QTest::newRow("inside a run of four")
            << qint64{32768} << qint64{6} << 0 << QList<qint64>{4};
        QTest::newRow("past the last bank") << qint64{20} << qint64{19} << 1 << QList<qint64>{};
    }

    void clickNamesFirstBankOfCell() {
        QFETCH(qint64, banks);
        QFETCH(qint64, bank);
        QFETCH(int, cellsRight);
        const BankMap map = MapOf(banks);
        BankMapView view(map);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &BankMapView::bankClicked);
        const QPoint point =
            view.cellRect(bank).center() + QPoint(cellsRight * view.grid().pitch, 0);
        QTest::mouseClick(&view, Qt::LeftButton, {}, point);
        // The emitted values are collected as a list, so a click that gives no signal and one that
        // gives two would both be told apart from the single expected bank.
        QList<qint64> emitted;
        for (const QList<QVariant>& arguments : clicked)
            emitted.append(arguments.at(0).toLongLong());
        QTEST(emitted, "emitted");
    }
};

} // namespace banksift::test

// The test class is declared in this source file, so the code that moc generates for it has to be
// included here, after the class is complete.
QTEST_MAIN(banksift::test::BankMapViewTest)
#include "BankMapViewTest.moc"
