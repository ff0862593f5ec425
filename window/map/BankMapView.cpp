#include "window/map/BankMapView.h"

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/Hex.h"
#include "scan/HexOffset.h"
#include "window/map/BankMapAccessible.h"
#include "window/map/BankSummary.h"
#include "window/map/LineContrast.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace banksift {

namespace {

constexpr int LineSpacing = 6; // between the summary line and the column headings
constexpr int LabelGap = 4;    // between a label and the cells it names
constexpr int LegendGap = 16;  // between the summary and the legend, and between its entries
constexpr int SwatchTextGap = 4;
constexpr int FocusRoom = 3; // around the cells, for the focus frame and a gap inside it
constexpr int FocusWidth = 2;
constexpr int PageRows = 16; // how far Page Up and Page Down move the cursor

// The hexadecimal label of a bank, as the row labels and tooltips show it.
QString FormatBankLabel(qint64 bank) {
    return QString::fromStdString(BankLabel(bank));
}

QString HexText(qint64 value) {
    return QString::fromStdString(Hex(static_cast<std::uint64_t>(value)));
}

// The smallest power of two of steps that gives each label at least room pixels.
int StepFor(int room, int pitch) {
    int step = 1;
    while (step * pitch < room)
        step *= 2;
    return step;
}

// Unused cells in the highlight and used ones in the base colour keep apart in light and dark
// palettes alike; the active group, so that they do not fade when the window loses focus.
QRgb UsedColour(const QPalette& palette) {
    return palette.color(QPalette::Active, QPalette::Base).rgb();
}
// The highlight, or a colour of its hue that stands 3:1 apart from used cells where it does not.
QRgb UnusedColour(const QPalette& palette) {
    return ColourApartFrom(UsedColour(palette),
                           palette.color(QPalette::Active, QPalette::Highlight).rgb());
}
// Lines that stand apart from both kinds of cell, so that cells can be told apart and counted.
QColor LineColour(const QPalette& palette) {
    return {LineColourBetween(UsedColour(palette), UnusedColour(palette),
                              palette.color(QPalette::Active, QPalette::Mid).rgb())};
}

const QString TailReadName = QStringLiteral("Tail read");

// The marks that tell cells apart without colour, in the used colour, which stands apart from the
// unused one: a dot in a wholly unused cell, a bar along the foot of one whose tail was read.
void PaintMark(QPainter& painter, const QRect& cell, bool tailRead, QRgb colour) {
    const int side = std::min(cell.width(), cell.height());
    if (side < 3)
        return;
    const int mark = side >= 8 ? side / 4 : 1;
    if (tailRead) {
        painter.fillRect(QRect(cell.left(), cell.bottom() - mark + 1, cell.width(), mark),
                         QColor(colour));
        return;
    }
    // In the top left corner, clear of the middle, where the cell's own colour shows.
    const int inset = side >= 8 ? side / 8 : 0;
    painter.fillRect(QRect(cell.left() + inset, cell.top() + inset, mark, mark), QColor(colour));
}

QString ShadeNote() {
    return QStringLiteral("Shade: share unused");
}

// A band of width pixels just inside the edge of rect.
void FillFrame(QPainter& painter, const QRect& rect, int width, const QColor& colour) {
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width), colour);
    painter.fillRect(QRect(rect.left(), rect.top(), width, rect.height()), colour);
    painter.fillRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()), colour);
}

QString PaddingNote() {
    return QStringLiteral("Dot: unused, and padding in the ROM");
}

// A square in the middle of a cell, a third of its size and at least two pixels.
QRect PaddingDot(const QRect& cell) {
    const int side = std::max(2, cell.width() / 3);
    return {cell.center().x() - side / 2 + (cell.width() % 2 == 0 ? 1 : 0),
            cell.center().y() - side / 2 + (cell.height() % 2 == 0 ? 1 : 0), side, side};
}

QString CellNote(qint64 banksPerCell) {
    return QStringLiteral("Each cell: %1 banks").arg(banksPerCell);
}

} // namespace

BankMapView::BankMapView(const BankMap& banks, QWidget* parent)
    : QWidget(parent), banks_(banks),
      summary_(DescribeBanks(banks.size(), banks.countUnused(), banks.unreadBytesOfUnusedBanks())) {
    InstallBankMapAccessibility(); // before anything asks for the map's accessible interface
    setObjectName(QStringLiteral("bankMap"));
    setAccessibleName(QStringLiteral("Bank map"));
    setAccessibleDescription(summary_);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (!banks_.empty())
        setFocusPolicy(Qt::TabFocus); // a click shows a line and leaves the focus where it was
    grid_ = ChooseGrid(banks_.size(), limit_);
    placeParts();
}

void BankMapView::setNewlyUsed(std::function<bool(qint64 first, qint64 last)> isNewlyUsed) {
    newlyUsed_ = std::move(isNewlyUsed);
    update();
}

void BankMapView::setPadding(PaddingTest isPadding) {
    padding_ = std::move(isPadding);
    placeParts();
    updateGeometry();
    update();
}

void BankMapView::setGridLimit(QSize limit) {
    const qint64 cursorBank = grid_.firstBank(cursor_);
    limit_ = limit;
    grid_ = ChooseGrid(banks_.size(), limit_);
    cursor_ = static_cast<int>(
        std::clamp<qint64>(grid_.cellOf(cursorBank), 0, std::max<qint64>(0, grid_.cells() - 1)));
    placeParts();
    updateGeometry();
    update();
}

void BankMapView::placeParts() {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    int legendWidth = metrics.horizontalAdvance(summary_);
    if (banks_.empty()) {
        size_ = {legendWidth, line};
        return;
    }
    const int swatch = line * 2 / 3;
    legendWidth += LegendGap + swatch + SwatchTextGap +
                   metrics.horizontalAdvance(QStringLiteral("Used")) + LegendGap + swatch +
                   SwatchTextGap + metrics.horizontalAdvance(QStringLiteral("Unused"));
    if (!banks_.tailReads().empty())
        legendWidth += LegendGap + swatch + SwatchTextGap + metrics.horizontalAdvance(TailReadName);
    // Cells of several banks explain their shade on a second line, so the first stays short.
    legendHeight_ = line;
    if (grid_.banksPerCell > 1) {
        legendHeight_ = 2 * line;
        legendWidth = std::max(
            legendWidth, 2 * swatch + SwatchTextGap + metrics.horizontalAdvance(ShadeNote()) +
                             LegendGap + metrics.horizontalAdvance(CellNote(grid_.banksPerCell)));
    }
    if (padding_) {
        legendHeight_ += line;
        legendWidth = std::max(legendWidth,
                               swatch + SwatchTextGap + metrics.horizontalAdvance(PaddingNote()));
    }

    const int widestHeading =
        metrics.horizontalAdvance(HexText((grid_.columns - 1) * grid_.banksPerCell));
    columnStep_ = StepFor(widestHeading + LabelGap, grid_.pitch);
    rowStep_ = StepFor(line, grid_.pitch);
    labelWidth_ = 0;
    const qint64 banksPerRow = qint64{grid_.columns} * grid_.banksPerCell;
    for (int row = 0; row < grid_.rows; row += rowStep_)
        labelWidth_ =
            std::max(labelWidth_, metrics.horizontalAdvance(FormatBankLabel(row * banksPerRow)));

    gridOrigin_ = {labelWidth_ + LabelGap + FocusRoom,
                   legendHeight_ + LineSpacing + line + LabelGap / 2 + FocusRoom};
    // Sparse headings start at their column or row and may reach past the cells.
    const int lastHeading = (grid_.columns - 1) / columnStep_ * columnStep_;
    const int headingsRight =
        columnStep_ == 1 ? 0
                         : gridOrigin_.x() + 1 + lastHeading * grid_.pitch +
                               metrics.horizontalAdvance(HexText(lastHeading * grid_.banksPerCell));
    const int lastLabel = (grid_.rows - 1) / rowStep_ * rowStep_;
    const int labelsBottom =
        rowStep_ == 1 ? 0 : gridOrigin_.y() + 1 + lastLabel * grid_.pitch + line;
    const QSize gridSize = grid_.size();
    size_ = {std::max({legendWidth, gridOrigin_.x() + gridSize.width() + FocusRoom, headingsRight}),
             std::max(gridOrigin_.y() + gridSize.height() + FocusRoom, labelsBottom)};
}

QSize BankMapView::sizeHint() const {
    return size_;
}

qint64 BankMapView::cellAt(QPoint position) const {
    if (banks_.empty())
        return -1;
    return grid_.cellAt(position - gridOrigin_);
}

QRect BankMapView::cellRect(qint64 bank) const {
    if (bank < 0 || bank >= banks_.size())
        return {};
    return grid_.cellRect(grid_.cellOf(bank)).translated(gridOrigin_);
}

QString BankMapView::toolTipAt(QPoint position) const {
    return cellText(cellAt(position));
}

QString BankMapView::cellText(qint64 cell) const {
    if (cell < 0 || cell >= grid_.cells())
        return {};
    const qint64 first = grid_.firstBank(cell);
    const qint64 count = grid_.bankCount(cell);
    const qint64 unused = count - banks_.countUsed(first, count);
    QString text;
    if (count == 1) {
        QString used = unused || !usedText_ ? QString() : usedText_(first);
        if (used.isEmpty())
            used = unused ? QStringLiteral("unused") : QStringLiteral("used");
        text = QStringLiteral("Bank %1: %2").arg(FormatBankLabel(first), used);
        if (const BankMap::TailRead* read = banks_.tailRead(first)) {
            // The read bytes by their offsets, as the Ranges view names them.
            std::string bytes = ", tail read at ";
            const int digits = OffsetDigits(banks_.length());
            AppendOffset(bytes, first * BankSize + read->first, digits);
            bytes += '-';
            AppendOffset(bytes, first * BankSize + read->last, digits);
            text += QString::fromStdString(bytes);
        }
    } else {
        text = QStringLiteral("Banks %1\u2013%2: %3 unused of %4")
                   .arg(FormatBankLabel(first), FormatBankLabel(first + count - 1))
                   .arg(unused)
                   .arg(count);
        if (const qint64 tails = banks_.countTailRead(first, count); tails > 0)
            text += (tails == 1 ? QStringLiteral(", 1 read in its tail")
                                : QStringLiteral(", %1 read in their tails").arg(tails));
    }
    if (cellNote_) {
        const QString note = cellNote_(first, count);
        if (!note.isEmpty())
            text += QStringLiteral("; ") + note;
    }
    return text;
}

void BankMapView::setCellNote(std::function<QString(qint64 firstBank, qint64 banks)> note) {
    cellNote_ = std::move(note);
}

bool BankMapView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            const qint64 cell = cellAt(help->pos());
            QToolTip::showText(help->globalPos(), text, this,
                               grid_.cellRect(cell).translated(gridOrigin_));
        }
        return true;
    }
    return QWidget::event(event);
}

void BankMapView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        placeParts();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void BankMapView::mousePressEvent(QMouseEvent* event) {
    pressedCell_ = event->button() == Qt::LeftButton ? cellAt(event->position().toPoint()) : -1;
    QWidget::mousePressEvent(event);
}

void BankMapView::mouseReleaseEvent(QMouseEvent* event) {
    const qint64 cell = cellAt(event->position().toPoint());
    const bool clicked = event->button() == Qt::LeftButton && cell >= 0 && cell == pressedCell_;
    pressedCell_ = -1;
    if (clicked)
        Q_EMIT bankClicked(grid_.firstBank(cell));
    QWidget::mouseReleaseEvent(event);
}

void BankMapView::keyPressEvent(QKeyEvent* event) {
    const qint64 cells = grid_.cells();
    if (cells == 0 || event->modifiers() & ~(Qt::KeypadModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    const qint64 columns = grid_.columns;
    const qint64 column = cursor_ % columns;
    const qint64 lastRowStart = (cells - 1) / columns * columns;
    // Up and down keep to the column, and stop at the first or last row that has it.
    const auto vertical = [&](qint64 rows) {
        const qint64 to = cursor_ + rows * columns;
        if (to < 0)
            return column;
        if (to < cells)
            return to;
        const qint64 inLastRow = lastRowStart + column;
        return std::max<qint64>(cursor_, inLastRow < cells ? inLastRow : inLastRow - columns);
    };
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT bankClicked(grid_.firstBank(cursor_));
        return;
    }
    const std::optional<qint64> to = [&]() -> std::optional<qint64> {
        switch (event->key()) {
        case Qt::Key_Left:
            return cursor_ - 1;
        case Qt::Key_Right:
            return cursor_ + 1;
        case Qt::Key_Up:
            return vertical(-1);
        case Qt::Key_Down:
            return vertical(1);
        case Qt::Key_PageUp:
            return vertical(-PageRows);
        case Qt::Key_PageDown:
            return vertical(PageRows);
        case Qt::Key_Home:
            return 0;
        case Qt::Key_End:
            return cells - 1;
        default:
            return std::nullopt;
        }
    }();
    if (!to) {
        QWidget::keyPressEvent(event);
        return;
    }
    moveCursor(std::clamp<qint64>(*to, 0, cells - 1));
}

void BankMapView::moveCursor(qint64 cell) {
    update(cursorArea());
    cursor_ = static_cast<int>(cell);
    update(cursorArea());
    announceCursor();
}

// Screen readers hear the cursor's cell as the focused item of the map.
void BankMapView::announceCursor() {
    if (!hasFocus() || grid_.cells() == 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(cursor_);
    AnnounceBankMapEvent(&focus);
}

void BankMapView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update(focusFrame());
    announceCursor();
}

void BankMapView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update(focusFrame());
}

QRect BankMapView::cursorArea() const {
    return cellRect(grid_.firstBank(cursor_)).adjusted(-2, -2, 2, 2);
}

QRect BankMapView::focusFrame() const {
    return gridRect().adjusted(-FocusRoom, -FocusRoom, FocusRoom, FocusRoom);
}

void BankMapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintLegend(painter);
    if (banks_.empty())
        return;
    paintHeadings(painter);
    const QRect exposed = event->rect() & gridRect();
    if (!exposed.isEmpty())
        paintCells(painter, exposed);
    if (hasFocus()) {
        painter.setClipRect(event->rect());
        paintFocus(painter);
    }
}

// A frame in the highlight colour around the cells, and a ring around the cursor's cell in the
// text colour with one in the window's colour inside it, which stands apart from any cell.
void BankMapView::paintFocus(QPainter& painter) const {
    FillFrame(painter, focusFrame(), FocusWidth, palette().color(QPalette::Highlight));
    const QRect ring = cursorArea();
    FillFrame(painter, ring, 1, palette().color(QPalette::WindowText));
    FillFrame(painter, ring.adjusted(1, 1, -1, -1), 1, palette().color(QPalette::Window));
}

void BankMapView::paintLegend(QPainter& painter) const {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const auto text = [&](int x, const QString& words, int top = 0) {
        const int width = metrics.horizontalAdvance(words);
        painter.drawText(QRect(x, top, width, line), Qt::AlignLeft | Qt::AlignVCenter, words);
        return x + width;
    };
    int x = text(0, summary_);
    if (banks_.empty())
        return;
    const int swatch = line * 2 / 3;
    const QColor outline = LineColour(palette());
    enum class Mark { None, Unused, TailRead };
    std::vector<std::tuple<QRgb, QString, Mark>> entries = {
        {UsedColour(palette()), QStringLiteral("Used"), Mark::None},
        {UnusedColour(palette()), QStringLiteral("Unused"), Mark::Unused}};
    if (!banks_.tailReads().empty())
        entries.emplace_back(UnusedColour(palette()), TailReadName, Mark::TailRead);
    for (const auto& [colour, name, mark] : entries) {
        x += LegendGap;
        const QRect box(x, (line - swatch) / 2, swatch, swatch);
        painter.fillRect(box, outline);
        painter.fillRect(box.adjusted(1, 1, -1, -1), QColor(colour));
        if (mark != Mark::None)
            PaintMark(painter, box.adjusted(1, 1, -1, -1), mark == Mark::TailRead,
                      UsedColour(palette()));
        x = text(x + swatch + SwatchTextGap, name);
    }
    if (grid_.banksPerCell > 1) {
        // Three steps from mostly used to all unused, as partly used cells are shaded.
        x = 0;
        const QRect box(x, line + (line - swatch) / 2, 2 * swatch, swatch);
        painter.fillRect(box, outline);
        const QRect inside = box.adjusted(1, 1, -1, -1);
        for (int step = 0; step < 3; ++step) {
            const int left = inside.left() + inside.width() * step / 3;
            const int right = inside.left() + inside.width() * (step + 1) / 3;
            painter.fillRect(
                QRect(left, inside.top(), right - left, inside.height()),
                QColor(CellShade(UsedColour(palette()), UnusedColour(palette()), step + 1, 3)));
        }
        x = text(x + 2 * swatch + SwatchTextGap, ShadeNote(), line);
        text(x + LegendGap, CellNote(grid_.banksPerCell), line);
    }
    if (padding_) {
        const int top = legendHeight_ - line;
        const QRect box(0, top + (line - swatch) / 2, swatch, swatch);
        painter.fillRect(box, outline);
        painter.fillRect(box.adjusted(1, 1, -1, -1), QColor(UnusedColour(palette())));
        painter.fillRect(PaddingDot(box), palette().color(QPalette::WindowText));
        text(swatch + SwatchTextGap, PaddingNote(), top);
    }
}

void BankMapView::paintHeadings(QPainter& painter) const {
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    const int top = legendHeight_ + LineSpacing;
    for (int column = 0; column < grid_.columns; column += columnStep_) {
        const int left = gridOrigin_.x() + 1 + column * grid_.pitch;
        const QString heading = HexText(column * grid_.banksPerCell);
        // One heading a column sits over its middle; sparser ones mark where their column starts.
        if (columnStep_ == 1)
            painter.drawText(QRect(left, top, grid_.pitch, line),
                             Qt::AlignHCenter | Qt::AlignVCenter, heading);
        else
            painter.drawText(QRect(left, top, metrics.horizontalAdvance(heading), line),
                             Qt::AlignLeft | Qt::AlignVCenter, heading);
    }
    const qint64 banksPerRow = qint64{grid_.columns} * grid_.banksPerCell;
    for (int row = 0; row < grid_.rows; row += rowStep_) {
        const int rowTop = gridOrigin_.y() + 1 + row * grid_.pitch;
        const QRect room = rowStep_ == 1
                               ? QRect(0, rowTop + (grid_.pitch - line) / 2, labelWidth_, line)
                               : QRect(0, rowTop, labelWidth_, line);
        painter.drawText(room, Qt::AlignRight | Qt::AlignVCenter,
                         FormatBankLabel(row * banksPerRow));
    }
}

void BankMapView::paintCells(QPainter& painter, const QRect& exposed) const {
    const QRgb used = UsedColour(palette());
    const QRgb unused = UnusedColour(palette());
    const QColor lines = LineColour(palette());
    const QColor dot = palette().color(QPalette::WindowText);
    const QRect area = exposed.translated(-gridOrigin_);
    const int pitch = grid_.pitch;
    // A line between two cells is painted with either of them; the one before it is taken.
    const int firstRow = std::max(0, (area.top() - 1) / pitch);
    const int lastRow = std::min(grid_.rows - 1, (area.bottom() - 1) / pitch);
    const int firstColumn = std::max(0, (area.left() - 1) / pitch);
    const int lastColumn = std::min(grid_.columns - 1, (area.right() - 1) / pitch);
    const qint64 cells = grid_.cells();

    painter.save();
    painter.setClipRect(exposed);
    painter.translate(gridOrigin_);
    if (!grid_.separated()) {
        painter.setPen(lines);
        painter.drawRect(QRect(QPoint(0, 0), grid_.size()).adjusted(0, 0, -1, -1));
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const qint64 rowStart = qint64{row} * grid_.columns;
        const int columnEnd = static_cast<int>(std::min<qint64>(lastColumn + 1, cells - rowStart));
        if (columnEnd <= firstColumn)
            break;
        if (grid_.separated())
            painter.fillRect(QRect(firstColumn * pitch, row * pitch,
                                   (columnEnd - firstColumn) * pitch + 1, pitch + 1),
                             lines);
        for (int column = firstColumn; column < columnEnd; ++column) {
            const qint64 cell = rowStart + column;
            const qint64 first = grid_.firstBank(cell);
            const qint64 count = grid_.bankCount(cell);
            const qint64 unusedBanks = count - banks_.countUsed(first, count);
            const QRect place = grid_.cellRect(cell);
            painter.fillRect(place, QColor(CellShade(used, unused, unusedBanks, count)));
            const bool tailRead = banks_.countTailRead(first, count) > 0;
            if (unusedBanks == count || tailRead)
                PaintMark(painter, place, tailRead, used);
            if (padding_ && unusedBanks == count && padding_(first, first + count - 1))
                painter.fillRect(PaddingDot(place), dot);
            if (newlyUsed_ && unusedBanks < count && newlyUsed_(first, first + count - 1) &&
                place.width() >= 4) {
                painter.setPen(dot);
                painter.drawRect(place.adjusted(0, 0, -1, -1));
            }
        }
    }
    painter.restore();
}

} // namespace banksift
