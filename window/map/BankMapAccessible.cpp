/*
 * Presents the bank map to assistive technology as a list with one item for each cell. Qt asks the
 * installed factory for an interface, and a BankMapView gets a BankMapAccessible, which makes and
 * registers a cell's interface when that cell is first asked for. Cells read their text, place and
 * focus from the view at each question. Events about the map go through AnnounceBankMapEvent, to a
 * replacement announcer if one is set, else to Qt.
 */
#include "window/map/BankMapAccessible.h"

#include "window/map/BankMapView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <limits>
#include <unordered_map>

namespace banksift {

namespace {

// Qt counts children in int while the grid counts in 64 bits, so the count is capped:
// 3,000,000,000 cells would be reported as 2,147,483,647.
int CellCount(const BankMapView& view) {
    return static_cast<int>(std::min<qint64>(view.grid().cells(), std::numeric_limits<int>::max()));
}

// One cell of the map; it asks the view for everything, so it holds no copy that could go stale.
class BankCellAccessible : public QAccessibleInterface {
public:
    BankCellAccessible(BankMapView* view, int cell) : view_(view), cell_(cell) {}

    int cell() const { return cell_; }

    // A cell can outlast its view or its place in the grid: cell 20 turns invalid when the grid
    // shrinks to 16 cells, and valid again once it grows past 20.
    bool isValid() const override { return view_ && cell_ < CellCount(*view_); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation /*match*/) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }

    QString text(QAccessible::Text type) const override {
        if (!isValid() || type != QAccessible::Name)
            return {};
        return view_->cellText(cell_);
    }
    void setText(QAccessible::Text /*type*/, const QString& /*text*/) override {}

    QRect rect() const override {
        if (!isValid())
            return {};
        // The view finds a cell's rectangle by bank, so the cell is named by its first one; Qt
        // wants the result in screen coordinates.
        const QRect cell = view_->cellRect(view_->grid().firstBank(cell_));
        return {view_->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.focused = isValid() && view_->hasFocus() && view_->cursorCell() == cell_;
        state.invisible = !view_ || !view_->isVisible();
        return state;
    }

private:
    // Becomes null when the view is destroyed, which the tests of view_ above rely on.
    QPointer<BankMapView> view_;
    int cell_;
};

// The map as a list of its cells, made as they are asked for and kept until the map goes.
class BankMapAccessible : public QAccessibleWidget {
public:
    explicit BankMapAccessible(BankMapView* view) : QAccessibleWidget(view, QAccessible::List) {}
    // Registered interfaces are held by Qt under their ids, so they are deleted through it and not
    // directly.
    ~BankMapAccessible() override {
        for (const auto& [cell, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }
    BankMapAccessible(const BankMapAccessible&) = delete;
    BankMapAccessible& operator=(const BankMapAccessible&) = delete;

    int childCount() const override { return CellCount(*view()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The same index gives the same interface each time, so a client's earlier reference still
        // matches.
        if (const auto found = cells_.find(index); found != cells_.end())
            return QAccessible::accessibleInterface(found->second);
        auto* cell = new BankCellAccessible(view(), index);
        // From here Qt owns the cell; only its id is kept.
        cells_.emplace(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Null or a foreign interface fails the cast, and a cell of another map fails the parent
        // test; both give -1.
        const auto* cell = dynamic_cast<const BankCellAccessible*>(child);
        return cell && cell->parent() == this ? cell->cell() : -1;
    }
    QAccessibleInterface* focusChild() const override {
        return view()->hasFocus() ? child(view()->cursorCell()) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const qint64 cell = view()->cellAt(view()->mapFromGlobal(QPoint(x, y)));
        return cell >= 0 ? child(static_cast<int>(cell)) : nullptr;
    }

private:
    BankMapView* view() const { return static_cast<BankMapView*>(widget()); }

    // Mutable because child() is const but fills it on demand.
    mutable std::unordered_map<int, QAccessible::Id> cells_;
};

// While this holds an empty announcer, events go to Qt.
AccessibleAnnouncer& Announcer() {
    static AccessibleAnnouncer announcer;
    return announcer;
}

QAccessibleInterface* MakeAccessible(const QString& key, QObject* object) {
    // Qt tries the class names up the inheritance chain, so a subclass of the view gets here too;
    // null leaves other classes to other factories.
    if (key == QLatin1String(BankMapView::staticMetaObject.className()))
        return new BankMapAccessible(static_cast<BankMapView*>(object));
    return nullptr;
}

} // namespace

void SetBankMapAnnouncer(AccessibleAnnouncer announcer) {
    Announcer() = std::move(announcer);
}

void AnnounceBankMapEvent(QAccessibleEvent* event) {
    if (Announcer())
        Announcer()(event);
    else
        QAccessible::updateAccessibility(event);
}

void InstallBankMapAccessibility() {
    // The static's initializer runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace banksift
