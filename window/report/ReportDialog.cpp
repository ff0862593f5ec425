#include "window/report/ReportDialog.h"

#include "scan/ReportText.h"
#include "window/map/BankMapLayout.h"
#include "window/map/BankMapView.h"
#include "window/report/ReportModel.h"
#include "window/report/ReportView.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace banksift {

namespace {

// Takes the map's excess over room off its grid's limit, in a few passes: the text around the grid
// keeps its size. A legend wider than room stays as it is.
void FitMap(BankMapView& map, QSize room) {
    QSize limit = DefaultGridLimit;
    map.setGridLimit(limit);
    for (int pass = 0; pass < 3 && map.grid().cells() > 0; ++pass) {
        const int gridRight = map.cellRect(0).left() - 1 + map.grid().size().width();
        const QSize excess(gridRight - room.width(), map.sizeHint().height() - room.height());
        if (excess.width() <= 0 && excess.height() <= 0)
            return;
        limit -= QSize(std::max(0, excess.width()), std::max(0, excess.height()));
        map.setGridLimit(limit.expandedTo(QSize(0, 0)));
    }
}

} // namespace

ReportDialog::ReportDialog(BankMap banks, QWidget* parent)
    : QDialog(parent), banks_(std::make_shared<const BankMap>(std::move(banks))),
      model_(std::make_unique<const ReportModel>(banks_)), map_(new BankMapView(*banks_, this)),
      view_(new ReportView(*model_, this)) {
    view_->setObjectName(QStringLiteral("reportLines"));
    setWindowTitle(model_->title());
    connect(map_, &BankMapView::bankClicked, this, &ReportDialog::showBank);
    connect(view_, &ReportView::copyRequested, this, &ReportDialog::copyToClipboard);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons_ = buttons;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(map_);
    layout->addWidget(view_);
    layout->addWidget(buttons);

    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &ReportDialog::copyToClipboard);

    fitToScreen();
    ok->setFocus();
}

ReportDialog::~ReportDialog() {
    delete view_;
    delete map_;
}

// As big as the map and the text, never bigger than the screen: the map's grid gives way first, so
// that a few lines of the list always show; the widest line or the map sets the width.
void ReportDialog::fitToScreen() {
    constexpr int FewestLines = 4;
    const QFontMetrics metrics(view_->font());
    int widest = 0;
    for (const QString& line : model_->widestCandidates())
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int rowHeight = view_->rowHeight();
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int maxHeight = available.height() * 4 / 5;
    const int maxWidth = available.width() * 4 / 5;
    const int chrome = buttons_->sizeHint().height() + spacing + margins.top() + margins.bottom();

    // The map may take the height that the chrome and a few lines leave, and the width inside the
    // margins.
    const int fewLines = std::max(FewestLines * rowHeight + 2, view_->minimumSizeHint().height());
    const QSize mapRoom(maxWidth - margins.left() - margins.right(),
                        maxHeight - chrome - spacing - fewLines);
    FitMap(*map_, mapRoom);
    const QSize mapSize = map_->sizeHint();

    const int maxTextHeight = maxHeight - chrome - mapSize.height() - spacing - 2;
    const qint64 fitting = std::max(FewestLines, maxTextHeight / rowHeight);
    const qint64 rows = model_->lineCount();
    const bool scrolls = rows > fitting;
    const int textHeight = static_cast<int>(std::min(rows, fitting)) * rowHeight + 2;
    const int scrollBar = scrolls ? view_->verticalScrollBar()->sizeHint().width() : 0;
    const int textWidth = widest + 4 * metrics.averageCharWidth() + scrollBar;
    const int contentWidth = std::max(textWidth, mapSize.width());
    const int width = std::clamp(contentWidth + margins.left() + margins.right(), 240, maxWidth);
    resize(width, mapSize.height() + spacing + textHeight + chrome);
}

QString ReportDialog::text() const {
    return model_->joinedLines(0, model_->lineCount() - 1);
}

QString ReportDialog::reportText() const {
    return QString::fromStdString(model_->lines().reportText(ReportText::LineBreak));
}

void ReportDialog::copyToClipboard() const {
    // Runs, not rows: a selection of every line of a long report is one run.
    const std::vector<RowSelection::Run> runs = view_->selection().runs();
    if (runs.empty()) {
        QGuiApplication::clipboard()->setText(text());
        return;
    }
    QString copied;
    for (const auto& [first, last] : runs) {
        if (!copied.isEmpty())
            copied += QLatin1Char('\n');
        copied += model_->joinedLines(first, last);
    }
    QGuiApplication::clipboard()->setText(copied);
}

void ReportDialog::showBank(qint64 bank) {
    const qint64 row = model_->rowOfBank(bank);
    if (row < 0)
        return;
    view_->setCurrentRow(row, true, ReportView::ScrollHint::PositionAtCenter);
}

} // namespace banksift
