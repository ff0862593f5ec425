#pragma once

#include <QObject>

class QWidget;

namespace banksift {

// While on, swallows the user's input to the window and its controls, application-wide, so that
// nothing changes the folder or the log under a running scan before its modal dialog is up.
class BusyInputFilter : public QObject {
    Q_OBJECT

public:
    explicit BusyInputFilter(QWidget* window);
    ~BusyInputFilter() override;
    BusyInputFilter(const BusyInputFilter&) = delete;
    BusyInputFilter& operator=(const BusyInputFilter&) = delete;

    void setActive(bool active);
    bool isActive() const noexcept { return active_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    bool active_ = false;
};

} // namespace banksift
