#include "window/ReportDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace banksift {

namespace {

// Read-only text whose Copy key goes to the dialog, which copies everything when nothing is selected.
class ReportView : public QPlainTextEdit {
public:
    ReportView(const QString& text, ReportDialog* dialog) : QPlainTextEdit(dialog), dialog_(dialog) {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setLineWrapMode(NoWrap);
        setFrameShape(NoFrame);
        setBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setPlainText(text);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            dialog_->copyToClipboard();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->ignore(); // let the dialog's default button take it
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    ReportDialog* dialog_;
};

QStringList Lines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

ReportDialog::ReportDialog(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    const QStringList lines = Lines(text);
    view_ = new ReportView(lines.join(QLatin1Char('\n')), this);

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
    const auto longest = std::max_element(lines.begin(), lines.end(),
                                          [](const QString& a, const QString& b) { return a.size() < b.size(); });
    const int textWidth = metrics.horizontalAdvance(*longest) + 2 * metrics.averageCharWidth();
    const int textHeight = static_cast<int>(std::min<qsizetype>(lines.size() + 1, 10000)) * metrics.lineSpacing();
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const int chrome = buttons->sizeHint().height() + layout->contentsMargins().top() +
                       layout->contentsMargins().bottom() + layout->spacing() + 2 * view_->frameWidth();
    const int maxHeight = available.height() * 4 / 5;
    const bool scrolls = textHeight + chrome > maxHeight;
    const int scrollBar = scrolls ? view_->verticalScrollBar()->sizeHint().width() : 0;
    const int width = std::clamp(textWidth + scrollBar + layout->contentsMargins().left() +
                                     layout->contentsMargins().right(),
                                 240, available.width() * 4 / 5);
    resize(width, std::min(textHeight + chrome, maxHeight));
    ok->setFocus();
}

QString ReportDialog::text() const { return view_->toPlainText(); }

void ReportDialog::copyToClipboard() const {
    const QTextCursor cursor = view_->textCursor();
    QString copied = cursor.hasSelection() ? cursor.selection().toPlainText() : view_->toPlainText();
    QGuiApplication::clipboard()->setText(copied);
}

} // namespace banksift
