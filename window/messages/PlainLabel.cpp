/*
 * Sets the plain format before the text, so the label never interprets it.
 */
#include "window/messages/PlainLabel.h"

#include <QLabel>

namespace banksift {

QLabel* MakePlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace banksift
