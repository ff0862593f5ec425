/*
 * Blocks user input to one window while its paints, timers and close events go through. setActive
 * puts the filter on the application object, so eventFilter sees events before their receivers do
 * and swallows the input types listed in IsUserInput.
 */
#include "window/app/BusyInputFilter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace banksift {

namespace {

// What a user does with mouse, keys or touch; a close or a paint is none of it.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyInputFilter::BusyInputFilter(QWidget* window) : window_(window) {}

BusyInputFilter::~BusyInputFilter() {
    setActive(false);
}

void BusyInputFilter::setActive(bool active) {
    if (active == active_)
        return;
    active_ = active;
    if (active)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool BusyInputFilter::eventFilter(QObject* watched, QEvent* event) {
    if (active_ && IsUserInput(event->type()) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // isAncestorOf is false across a window boundary, so a dialog that is a child of window_
        // keeps its input, and its buttons still work while the filter is on.
        if (widget == window_ || window_->isAncestorOf(widget))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace banksift
