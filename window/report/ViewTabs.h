#pragma once

#include <QTabBar>

namespace banksift {

// The tabs that choose a report's view. Assistive technology reads them as a list of tabs under
// the bar's own accessible name, with the current tab as the selected one; the plain tab bar
// would give its current tab's text as its name, so that the chooser never says what it is.
class ViewTabs : public QTabBar {
    Q_OBJECT

public:
    explicit ViewTabs(QWidget* parent = nullptr);
};

} // namespace banksift
