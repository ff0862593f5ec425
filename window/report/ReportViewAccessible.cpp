/*
 * Gives a ReportView an accessible list whose items are made when asked for. Qt reaches the list
 * through the installed factory; the list hands out row items, registers them with Qt and keeps
 * their ids by row number, while the items hold no line text and ask the view afresh. The note an
 * item last gave out is what a later change is measured against. Events go through one function,
 * which picks the listener or Qt. Unless the factory is installed before a view is first queried,
 * the announcing functions find no list and do nothing.
 */
#include "window/report/ReportViewAccessible.h"

#include "window/report/ReportRows.h"
#include "window/report/ReportView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <vector>

namespace banksift {

namespace {

// One line of the view, read from the view's rows whenever it is asked.
class ReportRowAccessible final : public QAccessibleInterface {
public:
    ReportRowAccessible(ReportView* view, qint64 row) : view_(view), row_(row) {}

    qint64 row() const noexcept { return row_; }

    // An item stands for a row number, not for a line: it turns invalid when the view is gone or
    // has fewer rows, and otherwise describes whatever line now has that number.
    bool isValid() const override { return view_ && row_ < view_->rowCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface* child(int /*index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*child*/) const override { return -1; }
    QAccessibleInterface* childAt(int /*x*/, int /*y*/) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Description))
            return {};
        // Remembered for the name as well as the description, since the name holds the note too;
        // takeChangedNote compares against it.
        read_ = view_->rowNote(row_);
        return kind == QAccessible::Name ? view_->shownLine(row_) : *read_;
    }
    void setText(QAccessible::Text /*kind*/, const QString& /*text*/) override {}

    QRect rect() const override {
        if (!view_)
            return {};
        const QRect place = view_->rowRect(row_);
        if (place.isEmpty())
            return {};
        // Screen coordinates are what accessibility clients expect, so the place in the viewport
        // is mapped.
        return {view_->viewport()->mapToGlobal(place.topLeft()), place.size()};
    }

    QAccessible::Role role() const override {
        return isValid() && view_->rows().isHeading(row_) ? QAccessible::Heading
                                                          : QAccessible::ListItem;
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = view_->isSelected(row_);
        // The view holds the keyboard focus, so a row counts as focused only while it is also the
        // current one.
        state.focused = view_->hasFocus() && view_->currentRow() == row_;
        state.offscreen = view_->rowRect(row_).isEmpty();
        return state;
    }

    // Whether the row's note is another than the one last read, which it then becomes; a row
    // never read has nothing to correct.
    bool takeChangedNote() {
        if (!read_ || !isValid())
            return false;
        QString note = view_->rowNote(row_);
        if (note == *read_)
            return false;
        read_ = std::move(note);
        return true;
    }

private:
    QPointer<ReportView> view_;
    qint64 row_;
    mutable std::optional<QString> read_; // the note as last read out
};

// The view as a list whose items are its lines.
class ReportViewAccessible final : public QAccessibleWidget {
public:
    explicit ReportViewAccessible(ReportView* view) : QAccessibleWidget(view, QAccessible::List) {}

    ~ReportViewAccessible() override {
        // Row items have no QObject whose end would remove them from Qt's registry, so the list
        // takes them out itself.
        for (const auto& [row, id] : rows_)
            QAccessible::deleteAccessibleInterface(id);
    }

    ReportViewAccessible(const ReportViewAccessible&) = delete;
    ReportViewAccessible& operator=(const ReportViewAccessible&) = delete;

    int childCount() const override {
        // Qt counts children in int: 3,000,000,000 rows are given as 2,147,483,647.
        return static_cast<int>(
            std::min<qint64>(view()->rowCount(), std::numeric_limits<int>::max()));
    }

    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? rowInterface(index) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* row = dynamic_cast<const ReportRowAccessible*>(child);
        // The parent test turns away an item of another view, whose row number would mean nothing
        // here.
        return row && row->parent() == this && row->isValid() ? static_cast<int>(row->row()) : -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        // rowAt looks at y alone, so a point beside the viewport has to be ruled out first.
        if (!view()->viewport()->rect().contains(at))
            return nullptr;
        const qint64 row = view()->rowAt(at.y());
        return row >= 0 ? rowInterface(row) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        if (!view()->hasFocus() || view()->currentRow() < 0)
            return nullptr;
        return rowInterface(view()->currentRow());
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiSelectable = true;
        state.extSelectable = true;
        return state;
    }

    // The item of row, made on first use; items far from the screen are let go.
    QAccessibleInterface* rowInterface(qint64 row) const {
        if (const auto known = rows_.find(row); known != rows_.end()) {
            // An id kept here may no longer lead to an item; then the entry is dropped and a new
            // item made.
            if (QAccessibleInterface* item = QAccessible::accessibleInterface(known->second))
                return item;
            rows_.erase(known);
        }
        // Sweeping before the new item is added keeps the pointer returned below from being
        // deleted by its own request.
        forgetFarRows();
        auto* item = new ReportRowAccessible(view(), row);
        rows_.emplace(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    // The rows read before whose notes changed say so, each once.
    void announceNotes() const {
        std::vector<QAccessible::Id> changed;
        for (const auto& [row, id] : rows_) {
            auto* item = dynamic_cast<ReportRowAccessible*>(QAccessible::accessibleInterface(id));
            if (item && item->takeChangedNote())
                changed.push_back(id);
        }
        // Told after the walk: a reader that asks about other rows meanwhile may let items go.
        for (const QAccessible::Id id : changed)
            for (const QAccessible::Event kind :
                 {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
                // Looked up again for each event, as the handler of the first may have let the
                // item go. Both kinds are sent because the note is the description and also part
                // of the name.
                QAccessibleInterface* item = QAccessible::accessibleInterface(id);
                if (!item)
                    break;
                QAccessibleEvent event(item, kind);
                TellReportViewEvent(event);
            }
    }

private:
    static constexpr std::size_t KeptRows = 256;

    ReportView* view() const { return static_cast<ReportView*>(widget()); }

    // Keeps the items on screen, a screenful either side and the current row's.
    void forgetFarRows() const {
        // The sweep starts at 256 entries and is no hard limit: rows within the kept range stay,
        // however many they are.
        if (rows_.size() < KeptRows)
            return;
        const qint64 shown = std::max<qint64>(view()->visibleRowCount(), 1);
        // With top row 1000 and 40 rows shown, rows 960 to 1079 stay, and the current row wherever
        // it is.
        const qint64 from = view()->topRow() - shown;
        const qint64 to = view()->topRow() + 2 * shown;
        for (auto item = rows_.begin(); item != rows_.end();) {
            const qint64 row = item->first;
            if ((row >= from && row < to) || row == view()->currentRow()) {
                ++item;
                continue;
            }
            QAccessible::deleteAccessibleInterface(item->second);
            item = rows_.erase(item);
        }
    }

    mutable std::map<qint64, QAccessible::Id> rows_;
};

ReportViewListener& Listener() {
    static ReportViewListener listener;
    return listener;
}

// A null answer leaves the object to Qt's other factories.
QAccessibleInterface* MakeInterface(const QString& /*className*/, QObject* object) {
    if (auto* view = qobject_cast<ReportView*>(object))
        return new ReportViewAccessible(view);
    return nullptr;
}

} // namespace

void InstallReportViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&MakeInterface);
        return true;
    }();
    (void)installed;
}

bool ReportViewsHeard() {
    return Listener() || QAccessible::isActive();
}

void TellReportViewEvent(QAccessibleEvent& event) {
    if (Listener())
        Listener()(event);
    else
        QAccessible::updateAccessibility(&event);
}

void ListenToReportViews(ReportViewListener listener) {
    Listener() = std::move(listener);
}

void AnnounceReportRowNotes(ReportView& view) {
    // With no one to hear, the walk is skipped and the remembered notes stay, so a later call
    // still finds the change.
    if (!ReportViewsHeard())
        return;
    if (auto* list =
            dynamic_cast<ReportViewAccessible*>(QAccessible::queryAccessibleInterface(&view)))
        list->announceNotes();
}

// Makes the row's item when it has none yet, and builds the event from it, since a row has no
// QObject to name.
void AnnounceReportRowFocus(ReportView& view, qint64 row) {
    auto* list = dynamic_cast<ReportViewAccessible*>(QAccessible::queryAccessibleInterface(&view));
    if (!list)
        return;
    // The item belongs to the accessibility registry, which deletes it.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
    QAccessibleEvent event(list->rowInterface(row), QAccessible::Focus);
    TellReportViewEvent(event);
}

} // namespace banksift
