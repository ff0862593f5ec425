/*
 * Builds a warning box whose size is settled in the constructor: the message is laid out at a
 * fixed width, its height is measured and capped, and the dialog is then fixed around it. A
 * message taller than the cap scrolls inside the box.
 */
#include "window/messages/ErrorBox.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace banksift {

namespace {

constexpr int MessageWidth = 420;

} // namespace

ErrorBox::ErrorBox(const QString& message, QWidget* parent)
    : QDialog(parent), message_(new QTextEdit(this)) {
    setObjectName(QStringLiteral("errorBox"));
    setWindowTitle(QStringLiteral("BankSift"));
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    message_->setObjectName(QStringLiteral("message"));
    message_->setAcceptRichText(false);
    message_->setPlainText(message);
    message_->setReadOnly(true);
    // Comes after setReadOnly, which sets these flags itself; the keyboard flag lets the text be
    // selected without a mouse.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    message_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    message_->setFrameShape(QFrame::NoFrame);
    message_->viewport()->setAutoFillBackground(false);
    message_->setAccessibleName(message);
    // A fixed wrap width, so that the height the text needs is known before the box is shown.
    message_->setLineWrapMode(QTextEdit::FixedPixelWidth);
    message_->setLineWrapColumnOrWidth(MessageWidth);
    message_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The box has not been placed yet, so the parent's screen decides. Half its free height is the
    // cap: 500 pixels where 1000 are free.
    const QScreen* screen = parent ? parent->screen() : this->screen();
    const int tallest = screen ? screen->availableGeometry().height() / 2 : 400;
    // The document's height follows from its text, wrap mode and width, so those must be set
    // before this line. Rounding up keeps a fraction of a pixel from making the text scroll.
    const int height = static_cast<int>(std::ceil(message_->document()->size().height()));
    // The bar gets room of its own beside the wrap width, so it does not cover text. With a cap of
    // 500, a message 700 high becomes 500 high and wider by the bar, while one 60 high stays 420
    // by 60.
    const int scrollBar = height > tallest ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    message_->setFixedSize(MessageWidth + scrollBar, std::min(height, tallest));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0);
    layout->addWidget(message_, 0, 1);
    layout->addWidget(buttons, 1, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ErrorBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Screen readers announce it as a warning, as they would a message box.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

} // namespace banksift
