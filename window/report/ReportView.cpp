/*
 * Paints a scrolling list of text rows fetched from ReportRows on demand, and keeps its own
 * current row, selection and row notes. The scroll bar's value is a row index, not a pixel offset,
 * so topRow() and rowHeight_ together turn rows into rectangles and mouse positions back into
 * rows. Key and mouse handlers change current_ and selection_, scroll the row into view, repaint
 * the viewport and then tell accessibility clients. Row height must be measured before anything is
 * laid out, since the visible row counts divide by it.
 */
#include "window/report/ReportView.h"

#include "window/report/ReportRows.h"
#include "window/report/ReportViewAccessible.h"

#include <QAccessible>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <limits>

namespace banksift {

namespace {

// The look of a line of an item view: the style's own item, without decoration.
QStyleOptionViewItem LineOption(const QWidget& widget) {
    QStyleOptionViewItem option;
    option.initFrom(&widget);
    // initFrom() copies the widget's own focus and hover state, which would otherwise show on each
    // row; paintEvent() sets the focus state again for the current row alone.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.font = widget.font();
    option.fontMetrics = widget.fontMetrics();
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.showDecorationSelected =
        widget.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &widget);
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    option.widget = &widget;
    return option;
}

const QString NoteDash = QStringLiteral(" \u2014 ");

} // namespace

ReportView::ReportView(const ReportRows& rows, QWidget* parent)
    : QAbstractScrollArea(parent), rows_(rows) {
    InstallReportViewAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    measureRows();
}

qint64 ReportView::rowCount() const {
    return rows_.lineCount();
}

// Rows take the height that the style gives an item view's line of text, at least the font's.
void ReportView::measureRows() {
    QStyleOptionViewItem option = LineOption(*this);
    // The first line serves as the sample for all rows, which share one height; an empty list is
    // measured with an empty text.
    option.text = rowCount() > 0 ? rows_.line(0) : QString();
    const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
    // The floor of 1 keeps the divisions by rowHeight_ from dividing by zero.
    rowHeight_ = std::max({1, size.height(), fontMetrics().height()});
    updateScrollBar();
}

qint64 ReportView::fullyVisibleRows() const {
    // Counts whole rows only: 105 pixels with rows of 20 give 5. A viewport lower than one row
    // still counts as 1, so paging and scrolling keep moving.
    return std::max(1, viewport()->height() / rowHeight_);
}

void ReportView::updateScrollBar() {
    const qint64 fully = fullyVisibleRows();
    const qint64 limit = std::numeric_limits<int>::max();
    // The largest value is the top row at which the last page is full: 100 rows with 10 fully
    // visible give 90. QScrollBar works in int, so the 64-bit count is clamped before the cast.
    verticalScrollBar()->setRange(
        0, static_cast<int>(std::clamp<qint64>(rowCount() - fully, 0, limit)));
    verticalScrollBar()->setPageStep(static_cast<int>(std::min(fully, limit)));
    verticalScrollBar()->setSingleStep(1);
}

qint64 ReportView::topRow() const {
    return verticalScrollBar()->value();
}

qint64 ReportView::visibleRowCount() const {
    // Rounds up to include a row cut off at the bottom: 105 pixels with rows of 20 give 6, where
    // fullyVisibleRows() gives 5. The clamp then limits this to the rows left from the top one.
    const qint64 onScreen = (viewport()->height() + rowHeight_ - 1) / rowHeight_;
    return std::clamp<qint64>(rowCount() - topRow(), 0, onScreen);
}

qint64 ReportView::rowAt(int y) const {
    // Integer division rounds toward zero, so without this test a y of -5 would land on the top
    // row.
    if (y < 0)
        return -1;
    const qint64 row = topRow() + y / rowHeight_;
    return row < rowCount() && y < viewport()->height() ? row : -1;
}

QRect ReportView::rowRect(qint64 row) const {
    const qint64 offset = row - topRow();
    // A row off the screen gets a null rectangle. The test also bounds offset before it is
    // narrowed to int.
    if (offset < 0 || offset >= visibleRowCount())
        return {};
    return {0, static_cast<int>(offset) * rowHeight_, viewport()->width(), rowHeight_};
}

void ReportView::setCurrentRow(qint64 row, bool select, ScrollHint hint) {
    // A row out of range, such as -1, changes nothing.
    if (row < 0 || row >= rowCount())
        return;
    current_ = row;
    if (select) {
        selection_.selectOnly(row);
        announceSelection();
    } else {
        // The anchor moves even without selecting, so that a later Shift stretch starts at this
        // row.
        selection_.setAnchor(row);
    }
    scrollToRow(row, hint);
    viewport()->update();
    announceCurrent();
}

// EnsureVisible scrolls as little as it can: with top at 10 and 5 rows fully visible, row 14 moves
// nothing and row 15 makes the top 11. Centring row 50 in the same view gives a top of 48. The
// last step clamps the result to the scroll bar's range, so rows near either end may sit off
// centre.
void ReportView::scrollToRow(qint64 row, ScrollHint hint) {
    const qint64 fully = fullyVisibleRows();
    qint64 top = topRow();
    if (hint == ScrollHint::PositionAtCenter)
        top = row - fully / 2;
    else if (row < top)
        top = row;
    else if (row >= top + fully)
        top = row - fully + 1;
    verticalScrollBar()->setValue(
        static_cast<int>(std::clamp<qint64>(top, 0, verticalScrollBar()->maximum())));
}

void ReportView::scrollToBottom() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ReportView::selectAll() {
    selection_.selectAll(rowCount());
    viewport()->update();
    announceSelection();
}

// Replays another selection's runs on the rows that exist now. With 10 rows, a run from 8 to 12
// becomes 8 to 9, and one starting at 10 or later is dropped; stopping there relies on the runs
// being in ascending order. No selection event is announced from here.
void ReportView::keepSelection(const RowSelection& selection) {
    selection_.clear();
    for (const auto& [first, last] : selection.runs()) {
        if (first >= rowCount())
            break;
        selection_.setAnchor(first);
        selection_.stretchTo(std::min(last, rowCount() - 1));
    }
    // The replay left the anchor at the last run's start; Shift should stretch from the current
    // row.
    if (current_ >= 0)
        selection_.setAnchor(current_);
    viewport()->update();
}

void ReportView::clearSelection() {
    selection_.clear();
    if (current_ >= 0)
        selection_.setAnchor(current_);
    viewport()->update();
    announceSelection();
}

void ReportView::setRowNote(RowNote note) {
    note_ = std::move(note);
    viewport()->update();
}

void ReportView::notesChanged() {
    // Notes are asked for again at each paint, so a repaint is enough to show changed ones.
    viewport()->update();
    AnnounceReportRowNotes(*this);
}

QString ReportView::rowNote(qint64 row) const {
    // Accepts rowAt()'s -1 and an unset note function, giving an empty note for both.
    return note_ && row >= 0 && row < rowCount() ? note_(row) : QString();
}

QString ReportView::shownLine(qint64 row) const {
    const QString note = rowNote(row);
    return note.isEmpty() ? rows_.line(row) : rows_.line(row) + NoteDash + note;
}

QSize ReportView::sizeHint() const {
    // Asks for at most 12 rows of height; longer lists scroll.
    const qint64 rows = std::min<qint64>(rowCount(), 12);
    return {fontMetrics().averageCharWidth() * 24, static_cast<int>(rows) * rowHeight_ + 2};
}

QSize ReportView::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, rowHeight_ + 2};
}

// The view takes the copy and select-all keys before the dialog's shortcuts see them.
bool ReportView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent() then handles.
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ReportView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    QStyleOptionViewItem option = LineOption(*this);
    const bool focused = hasFocus();
    const qint64 top = topRow();
    const qint64 shown = visibleRowCount();
    for (qint64 row = top; row < top + shown; ++row) {
        QStyleOptionViewItem line = option;
        line.rect = rowRect(row);
        line.text = rows_.line(row);
        if (selection_.contains(row))
            line.state |= QStyle::State_Selected;
        if (focused && row == current_)
            line.state |= QStyle::State_HasFocus;
        style()->drawControl(QStyle::CE_ItemViewItem, &line, &painter, this);
        const QString note = rowNote(row);
        if (note.isEmpty())
            continue;
        // After the line's own text, in italics, in the line's colour: set apart, as legible.
        const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &line, this);
        const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
        const int left = text.left() + margin + fontMetrics().horizontalAdvance(line.text);
        const QRect room(left, text.top(), text.right() - margin - left, text.height());
        // The line's text has used up the width; the tooltip still gives the note.
        if (room.width() <= 0)
            continue;
        QFont italic = font();
        italic.setItalic(true);
        painter.setFont(italic);
        painter.setPen(
            palette().color(selection_.contains(row) ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(
            room, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(italic).elidedText(NoteDash + note, Qt::ElideRight, room.width()));
        // The same painter draws the following rows, so the italic font must not carry over.
        painter.setFont(font());
    }
}

// A row's note as its tooltip: the whole of it, where the painted one may be cut.
bool ReportView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // Below the last row this is -1, whose note is empty, so an old tooltip is hidden there.
        const qint64 row = rowAt(help->pos().y());
        const QString note = rowNote(row);
        if (note.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), note, viewport(), rowRect(row));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The height decides how many rows fit, and so the scroll range and the page step.
    updateScrollBar();
}

void ReportView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        measureRows();
}

// Shared by the movement keys, which may pass a row beyond either end, since it is clamped here.
// Shift stretches the selection, Control moves the current row and the anchor, and a plain key
// selects the row alone.
void ReportView::moveCurrent(qint64 row, Qt::KeyboardModifiers modifiers) {
    if (rowCount() == 0)
        return;
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
    current_ = row;
    if (modifiers & Qt::ShiftModifier)
        selection_.stretchTo(row);
    else if (modifiers & Qt::ControlModifier)
        selection_.setAnchor(row);
    else
        selection_.selectOnly(row);
    scrollToRow(row, ScrollHint::EnsureVisible);
    viewport()->update();
    // Control by itself doesn't select, so there is no selection to announce. With Shift held too,
    // the stretch above took precedence and is announced.
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::ShiftModifier))
        announceSelection();
    announceCurrent();
}

void ReportView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Q_EMIT copyRequested();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // One row less than a page keeps a row of context: with 10 fully visible, the step is 9.
    const qint64 page = std::max<qint64>(1, fullyVisibleRows() - 1);
    // current_ is negative while there is no current row. Paging then counts from row 0, while Up
    // and Down go to row 0 itself.
    const qint64 from = std::max<qint64>(current_, 0);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(current_ < 0 ? 0 : from - 1, modifiers);
        return;
    case Qt::Key_Down:
        moveCurrent(current_ < 0 ? 0 : from + 1, modifiers);
        return;
    case Qt::Key_PageUp:
        moveCurrent(from - page, modifiers);
        return;
    case Qt::Key_PageDown:
        moveCurrent(from + page, modifiers);
        return;
    case Qt::Key_Home:
        moveCurrent(0, modifiers);
        return;
    case Qt::Key_End:
        moveCurrent(rowCount() - 1, modifiers);
        return;
    case Qt::Key_Space:
        if (current_ >= 0) {
            if (modifiers & Qt::ControlModifier)
                selection_.toggle(current_);
            else
                selection_.selectOnly(current_);
            viewport()->update();
            announceSelection();
        }
        return;
    default:
        event->ignore(); // Enter and Escape go on to the dialog
    }
}

void ReportView::mousePressEvent(QMouseEvent* event) {
    const qint64 row = rowAt(event->position().toPoint().y());
    // Other buttons, and clicks below the last row, leave the selection and current row alone.
    if (event->button() != Qt::LeftButton || row < 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ShiftModifier)
        selection_.stretchTo(row);
    else if (modifiers & Qt::ControlModifier)
        selection_.toggle(row);
    else
        selection_.selectOnly(row);
    current_ = row;
    // A click on the row cut off at the bottom scrolls it fully into view.
    scrollToRow(row, ScrollHint::EnsureVisible);
    viewport()->update();
    announceSelection();
    announceCurrent();
}

// Dragging stretches the selection from where the press was, scrolling at the edges.
void ReportView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || current_ < 0 || rowCount() == 0)
        return;
    const int y = event->position().toPoint().y();
    // This default holds when the pointer is inside the viewport but under the last row. Past an
    // edge, the row just outside is taken, so each such move event scrolls one row: with top at 10
    // and 5 fully visible, dragging below picks row 15 and the top becomes 11. The clamp stops
    // this at the list's ends.
    qint64 row = rowCount() - 1; // below the last row
    if (y < 0)
        row = topRow() - 1;
    else if (y >= viewport()->height())
        row = topRow() + fullyVisibleRows();
    else if (rowAt(y) >= 0)
        row = rowAt(y);
    row = std::clamp<qint64>(row, 0, rowCount() - 1);
    // Moves within the same row need no repaint or announcement.
    if (row == current_)
        return;
    current_ = row;
    selection_.stretchTo(row);
    scrollToRow(row, ScrollHint::EnsureVisible);
    viewport()->update();
    announceSelection();
}

// As in an item view, the focus brings a current row, without selecting it; a Shift key then
// stretches from it.
void ReportView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    if (current_ < 0 && rowCount() > 0) {
        current_ = topRow();
        selection_.setAnchor(current_);
    }
    viewport()->update();
    announceCurrent();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    // The current row's focus look depends on hasFocus(), so it must be redrawn.
    viewport()->update();
}

void ReportView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The deltas count rows here, not pixels, so the viewport is repainted rather than shifted.
    viewport()->update();
}

void ReportView::announceCurrent() {
    // The current row is announced only while the view has the focus, so changing it from
    // elsewhere doesn't draw a screen reader here.
    if (!ReportViewsHeard() || !hasFocus() || current_ < 0)
        return;
    AnnounceReportRowFocus(*this, current_);
}

void ReportView::announceSelection() {
    if (!ReportViewsHeard())
        return;
    QAccessibleEvent event(this, QAccessible::SelectionWithin);
    TellReportViewEvent(event);
}

} // namespace banksift
