#pragma once

#include "window/map/BankMapLayout.h"

#include <QWidget>
#include <functional>

namespace banksift {

class BankMap;

// A picture of a log's verdicts: a summary line with a legend, then one cell a bank (or a run of
// banks, shaded by the share that is unused) under column headings and beside row labels.
class BankMapView : public QWidget {
    Q_OBJECT

public:
    // The map is read, never copied, and must outlive the view; the view never reads it after the
    // owner's destructor has begun.
    explicit BankMapView(const BankMap& banks, QWidget* parent = nullptr);

    // Whether the ROM holds padding at the banks first to last, all unused: such cells carry a
    // dot, and the legend says so.
    using PaddingTest = std::function<bool(qint64 first, qint64 last)>;
    void setPadding(PaddingTest isPadding);
    // Whether any of the banks first to last became used while the map was shown: such cells
    // carry a frame.
    void setNewlyUsed(std::function<bool(qint64 first, qint64 last)> isNewlyUsed);

    // The most room the cells may take; a smaller limit makes them smaller or stand for more banks.
    void setGridLimit(QSize limit);

    const BankGrid& grid() const { return grid_; }
    QString summary() const { return summary_; }

    // The coloured square that shows bank, in the view's coordinates; empty past the last bank.
    QRect cellRect(qint64 bank) const;
    // What hovering at position shows; empty off the cells.
    QString toolTipAt(QPoint position) const;
    // The cell under position, lines included; -1 off the cells.
    qint64 cellAt(QPoint position) const;
    // "Bank 0A: unused", or "Banks 100–1FF: 37 unused of 256" for a cell of several banks; a bank
    // read in its tail names its read bytes. The note, when set, follows.
    QString cellText(qint64 cell) const;

    // Says more of a used bank than "used" ("used in saga-2.cdl"), in its cell's text and
    // announcement; unset, or empty for a bank, says "used".
    void setUsedText(std::function<QString(qint64 bank)> usedText) {
        usedText_ = std::move(usedText);
    }

    // What the view shown says of a cell's banks beside their verdicts; none when empty.
    void setCellNote(std::function<QString(qint64 firstBank, qint64 banks)> note);

    // The cell that the keyboard's cursor is on: arrows, Home, End, Page Up and Page Down move it,
    // and Enter shows its first bank as a click does.
    int cursorCell() const { return cursor_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    // The first bank of the cell clicked, or of the cursor's cell when Enter is pressed.
    void bankClicked(qint64 firstBank);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void placeParts();
    void moveCursor(qint64 cell);
    void announceCursor();
    QRect cursorArea() const;
    QRect focusFrame() const;
    QRect gridRect() const { return {gridOrigin_, grid_.size()}; }
    void paintLegend(QPainter& painter) const;
    void paintHeadings(QPainter& painter) const;
    void paintCells(QPainter& painter, const QRect& exposed) const;
    void paintFocus(QPainter& painter) const;

    const BankMap& banks_;
    std::function<QString(qint64)> usedText_;
    QString summary_;
    PaddingTest padding_;
    std::function<bool(qint64, qint64)> newlyUsed_;
    QSize limit_ = DefaultGridLimit;
    BankGrid grid_;
    QPoint gridOrigin_;
    int legendHeight_ = 0;
    int labelWidth_ = 0;
    int columnStep_ = 1;
    int rowStep_ = 1;
    QSize size_;
    qint64 pressedCell_ = -1;
    int cursor_ = 0;
    std::function<QString(qint64, qint64)> cellNote_;
};

} // namespace banksift
