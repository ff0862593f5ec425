/*
 * Shows a folder as an indented list: its ancestors from the root down, then its subfolders. A
 * double click or Enter goes through openItem to setPath, which reads the folder first and
 * rebuilds the list only from a good listing. Each row carries its full path and depth as item
 * data, the path for opening it and the depth for the delegate that draws it.
 */
#include "window/DirectoryList.h"

#include "window/DirectoryListing.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace banksift {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int LevelRole = Qt::UserRole + 1;
constexpr int IndentPerLevel = 8;

// Moves each entry right by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Just the left edge moves, so the row still ends at the same right edge. A row at level 2
        // starts 16 pixels in.
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index) { return index.data(LevelRole).toInt() * IndentPerLevel; }
};

// The directories from the root down to path, the root first.
QStringList Chain(const QString& path) {
    QStringList chain;
    QDir directory(path);
    chain.prepend(directory.absolutePath());
    // For /srv/logs the chain is /, /srv, /srv/logs. It ends early when cdUp finds that the parent
    // does not exist.
    while (!directory.isRoot() && directory.cdUp())
        chain.prepend(directory.absolutePath());
    return chain;
}

QString EntryText(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // A root has no file name, so its whole path is shown instead of an empty row.
    return name.isEmpty() ? QDir::toNativeSeparators(path) : name;
}

} // namespace

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryList::openItem);
}

bool DirectoryList::setPath(const QString& path) {
    // The path is made absolute and freed of dot segments, so /a/../b is kept and shown as /b.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const DirectoryListing listing = ListDirectory(absolute, ListDirectories);
    if (!listing.error.isEmpty()) {
        // With nothing shown yet, the chain alone still leads to the folders above.
        if (path_.isEmpty())
            showDirectory(absolute, {});
        Q_EMIT error(listing.error);
        return false;
    }
    showDirectory(absolute, listing.directories);
    Q_EMIT change();
    return true;
}

void DirectoryList::showDirectory(const QString& absolute, const QStringList& subdirectories) {
    clear();
    const QStringList chain = Chain(absolute);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto add = [this](const QIcon& icon, const QString& entryPath, qsizetype level) {
        auto* item = new QListWidgetItem(icon, EntryText(entryPath), this);
        item->setData(PathRole, entryPath);
        item->setData(LevelRole, static_cast<int>(level));
        return item;
    };
    QListWidgetItem* current = nullptr;
    // The chain holds at least the folder itself, so current is set when the loop ends. For
    // /srv/logs the chain takes levels 0 to 2 and the subfolders get level 3.
    for (qsizetype level = 0; level < chain.size(); ++level)
        current = add(openIcon, chain[level], level);
    const QDir directory(absolute);
    for (const QString& name : subdirectories)
        add(closedIcon, directory.filePath(name), chain.size());
    setCurrentItem(current);
    scrollToItem(current);
    path_ = absolute;
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        // Enter is used up here and does not reach the base class, which handles all other keys.
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryList::openItem(const QListWidgetItem* item) {
    // toString() gives a path of its own, which outlives the item when setPath clears the list.
    if (item)
        setPath(item->data(PathRole).toString());
}

} // namespace banksift
