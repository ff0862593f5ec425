/*
 * Presents a ViewTabs bar to assistive technology as a tab list with one item a tab. Constructing
 * the first bar installs the factory through which Qt gets the list; the list makes a tab's item
 * when it is first asked for, registers it with Qt and keeps its id by index. Items hold no state
 * of the tab, just the bar and an index, and read the bar when asked. Pressing an item goes back
 * to the bar as a change of its current tab.
 */
#include "window/report/ViewTabs.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <unordered_map>

namespace banksift {

namespace {

// One tab, read from the bar whenever it is asked.
class TabAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(ViewTabs* tabs, int index) : tabs_(tabs), index_(index) {}

    int index() const noexcept { return index_; }

    // Items are tied to a position: after a tab is removed, one past the new end turns invalid,
    // and the others describe the tab now at their index.
    bool isValid() const override { return tabs_ && index_ < tabs_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return tabs_ ? tabs_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return tabs_ ? QAccessible::queryAccessibleInterface(tabs_.data()) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        QString text = tabs_->tabText(index_);
        // The mark for a shortcut letter is not part of the spoken name: "&Map" is given as "Map".
        return text.remove(QLatin1Char('&'));
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect place = tabs_->tabRect(index_);
        return {tabs_->mapToGlobal(place.topLeft()), place.size()};
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = tabs_->currentIndex() == index_;
        state.focusable = true;
        // Keyboard focus lies on the bar, so just its current tab can report it.
        state.focused = tabs_->hasFocus() && state.selected;
        state.invisible = !tabs_->isVisible();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast comes before the turn to void*, as the action base may lie at another address
        // than the object's start.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        // A client may still hold the item after its tab went, so the index is tested before it is
        // used.
        if (action == pressAction() && isValid())
            tabs_->setCurrentIndex(index_);
    }
    QStringList keyBindingsForAction(const QString& /*action*/) const override { return {}; }

private:
    QPointer<ViewTabs> tabs_;
    int index_;
};

class ViewTabsAccessible final : public QAccessibleWidget {
public:
    explicit ViewTabsAccessible(ViewTabs* tabs)
        : QAccessibleWidget(tabs, QAccessible::PageTabList) {}
    ~ViewTabsAccessible() override {
        // Tab items have no QObject, so Qt would not drop them along with the bar.
        for (const auto& [index, id] : tabs_)
            QAccessible::deleteAccessibleInterface(id);
    }
    ViewTabsAccessible(const ViewTabsAccessible&) = delete;
    ViewTabsAccessible& operator=(const ViewTabsAccessible&) = delete;

    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = tabs_.find(index); known != tabs_.end())
            if (QAccessibleInterface* tab = QAccessible::accessibleInterface(known->second))
                return tab;
        auto* tab = new TabAccessible(bar(), index);
        // Overwrites an entry whose id no longer leads to an item.
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* tab = dynamic_cast<const TabAccessible*>(child);
        return tab && tab->parent() == this ? tab->index() : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int index = bar()->tabAt(bar()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // With no current tab the index is -1, which child answers with null.
        return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
    }

private:
    ViewTabs* bar() const { return static_cast<ViewTabs*>(widget()); }

    mutable std::unordered_map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    // Qt offers the class names from the object's own up through its bases, so a match makes the
    // cast below valid.
    if (className == QLatin1String(ViewTabs::staticMetaObject.className()))
        return new ViewTabsAccessible(static_cast<ViewTabs*>(object));
    return nullptr;
}

} // namespace

ViewTabs::ViewTabs(QWidget* parent) : QTabBar(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
}

} // namespace banksift
