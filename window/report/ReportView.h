#pragma once

#include "window/report/RowSelection.h"

#include <QAbstractScrollArea>
#include <functional>

namespace banksift {

class ReportRows;

// The report's lines, one a row, painted from its rows for just the rows on screen: nothing is
// kept per row, so a report of tens of millions of lines costs what a short one does. Selection
// is kept as runs of rows; the keys and the mouse work as in a list of several selectable lines.
class ReportView : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ScrollHint { EnsureVisible, PositionAtCenter };

    // rows outlives the view.
    explicit ReportView(const ReportRows& rows, QWidget* parent = nullptr);

    const ReportRows& rows() const noexcept { return rows_; }
    qint64 rowCount() const;
    int rowHeight() const noexcept { return rowHeight_; }

    // The first row on screen, and how many rows the viewport shows at least in part.
    qint64 topRow() const;
    qint64 visibleRowCount() const;

    // The row at y in the viewport, or -1 where there is none.
    qint64 rowAt(int y) const;

    // The row's place in the viewport; empty when it is not on screen.
    QRect rowRect(qint64 row) const;

    // -1 before the view first has a current row.
    qint64 currentRow() const noexcept { return current_; }

    // Makes row current and, when select is set, the only selected row; scrolls it into view.
    void setCurrentRow(qint64 row, bool select, ScrollHint hint = ScrollHint::EnsureVisible);

    void scrollToRow(qint64 row, ScrollHint hint);
    void scrollToBottom();

    const RowSelection& selection() const noexcept { return selection_; }
    bool isSelected(qint64 row) const noexcept { return selection_.contains(row); }
    void selectAll();
    void clearSelection();
    // The rows of selection that this view has, selected as they were there; said to no one, as
    // the view's lines were made anew under the user.
    void keepSelection(const RowSelection& selection);

    // What the view says of a row beside its line: painted after it, read with it by a screen
    // reader and shown as its tooltip, never copied, since a copy is the rows' own text.
    using RowNote = std::function<QString(qint64 row)>;
    void setRowNote(RowNote note);
    QString rowNote(qint64 row) const;
    // The notes may say something else now: repaints them, and tells a screen reader of each row
    // it read whose note changed since.
    void notesChanged();
    // The row's line as the user meets it: its text, then its note after a dash.
    QString shownLine(qint64 row) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Ctrl+C, or the platform's copy key, while the view has the focus.
    void copyRequested();

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void measureRows();
    void updateScrollBar();
    qint64 fullyVisibleRows() const;
    // Moves the current row to row (clamped) as a key or the mouse does, with its modifiers.
    void moveCurrent(qint64 row, Qt::KeyboardModifiers modifiers);
    void announceCurrent();
    void announceSelection();

    const ReportRows& rows_;
    RowNote note_;
    int rowHeight_ = 1;
    qint64 current_ = -1;
    RowSelection selection_;
};

} // namespace banksift
