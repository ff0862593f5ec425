/*
 * Shows a report as a list, one row a line, in a dialog sized to its text. The constructor splits
 * the text into lines, gives them to a string list model, and measures font, buttons and screen to
 * choose the size. From then on the model holds the lines, and text() and copying read them back
 * from it. The copy key reaches copyToClipboard through the view when that has the focus, or
 * through the dialog's shortcut.
 */
#include "window/ReportDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStringListModel>
#include <QVBoxLayout>

#include <algorithm>

namespace banksift {

namespace {

// One row a line keeps a report of half a million lines instant to show and to scroll.
class ReportView : public QListView {
public:
    ReportView(const QStringList& lines, ReportDialog* dialog) : QListView(dialog), dialog_(dialog) {
        setModel(new QStringListModel(lines, this));
        // Lets the view measure one row and take its height for the others.
        setUniformItemSizes(true);
        setSelectionMode(ExtendedSelection);
        setEditTriggers(NoEditTriggers);
        setFrameShape(NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QListView's own handling would copy the current row alone, not the whole selection or
        // report.
        if (event->matches(QKeySequence::Copy)) {
            dialog_->copyToClipboard();
            return;
        }
        QListView::keyPressEvent(event); // passes Enter on to the dialog's default button
    }

private:
    ReportDialog* dialog_;
};

QStringList Lines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A closing CR LF leaves an empty last piece, dropped here: "a\r\nb\r\n" gives "a" and "b".
    // Empty text still gives one empty line, so the list is never empty and the constructor can
    // dereference its longest line.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

ReportDialog::ReportDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    const QStringList lines = Lines(text);
    view_ = new ReportView(lines, this);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addWidget(buttons);

    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &ReportDialog::copyToClipboard);

    // As big as the text, never bigger than the screen; the longest line sets the width.
    const QFontMetrics metrics(view_->font());
    const auto longest = std::max_element(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.size() < b.size();
    });
    const int rowHeight = std::max(view_->sizeHintForRow(0), metrics.height());
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QMargins margins = layout->contentsMargins();
    const int chrome = buttons->sizeHint().height() + layout->spacing() + margins.top() + margins.bottom();
    const int maxTextHeight = available.height() * 4 / 5 - chrome;
    // With 1000 pixels of available height, a chrome of 60 and rows of 20, 800 - 60 = 740 leaves
    // 37 rows: a report of 100 lines scrolls, and one of 5 gets 5 * 20 + 2 pixels. At least one
    // row is kept on a tiny screen.
    const qsizetype fitting = std::max(1, maxTextHeight / rowHeight);
    const bool scrolls = lines.size() > fitting;
    const int textHeight = static_cast<int>(std::min(lines.size(), fitting)) * rowHeight + 2;
    const int scrollBar = scrolls ? view_->verticalScrollBar()->sizeHint().width() : 0;
    const int textWidth = metrics.horizontalAdvance(*longest) + 4 * metrics.averageCharWidth() + scrollBar;
    const int width = std::clamp(textWidth + margins.left() + margins.right(), 240, available.width() * 4 / 5);
    resize(width, textHeight + chrome);
    ok->setFocus();
}

QStringList ReportDialog::lines() const {
    return static_cast<const QStringListModel*>(view_->model())->stringList();
}

QString ReportDialog::text() const { return lines().join(QLatin1Char('\n')); }

void ReportDialog::copyToClipboard() const {
    const QStringList all = lines();
    QModelIndexList selected = view_->selectionModel()->selectedRows();
    QStringList copied;
    if (selected.isEmpty()) {
        copied = all;
    } else {
        // The selection lists rows in the order they were picked; sorting restores the report's
        // order.
        std::sort(selected.begin(), selected.end());
        for (const QModelIndex& index : selected)
            copied.append(all.at(index.row()));
    }
    QGuiApplication::clipboard()->setText(copied.join(QLatin1Char('\n')));
}

} // namespace banksift
