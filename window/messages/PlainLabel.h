#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace banksift {

// A label that shows text as it stands: names and paths may look like markup but never are.
QLabel* MakePlainLabel(const QString& text, QWidget* parent = nullptr);

} // namespace banksift
