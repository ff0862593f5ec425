/*
 * Makes labels that show their text literally, so markup in it stays visible characters.
 */
#include "window/PlainLabel.h"

#include <QLabel>

namespace banksift {

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

} // namespace banksift
