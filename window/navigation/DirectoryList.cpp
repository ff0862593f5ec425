#include "window/navigation/DirectoryList.h"

#include "window/navigation/FolderPath.h"
#include "window/navigation/NativeName.h"

#include <QKeyEvent>
#include <QStyledItemDelegate>

namespace banksift {

namespace {

constexpr int LevelRole = NativeNameRole + 1;
constexpr int IndentPerLevel = 8;

// Moves each entry right by its depth in the tree.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        QStyledItemDelegate::paint(painter, indented, index);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index) {
        return index.data(LevelRole).toInt() * IndentPerLevel;
    }
};

} // namespace

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent), listing_(&ReadFolder) {
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryList::openItem);
}

QString DirectoryList::path() const {
    return ShownText(path_);
}

void DirectoryList::setListingFunction(FolderReader listing) {
    listing_ = std::move(listing);
}

bool DirectoryList::setPath(const std::string& path) {
    const std::string absolute = NormalizeFolderPath(path);
    if (listed_ && absolute == path_) {
        highlightShown();
        return true;
    }
    FolderContents listing = listing_(absolute);
    if (!listing.error.isEmpty()) {
        // With nothing shown yet, the chain alone still leads to the folders above.
        if (path_.empty()) {
            showDirectory(absolute, {});
            listed_ = false;
        } else {
            highlightShown();
        }
        Q_EMIT error(listing.error);
        return false;
    }
    showDirectory(absolute, listing.directories);
    files_ = std::move(listing.files);
    listed_ = true;
    Q_EMIT change();
    return true;
}

void DirectoryList::showDirectory(const std::string& absolute,
                                  const std::vector<ListedName>& subdirectories) {
    clear();
    const std::vector<std::string> chain = ListFolderChain(absolute);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto add = [this](const QIcon& icon, const QString& text, const std::string& entryPath,
                            std::size_t level) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(NativeNameRole, QByteArray::fromStdString(entryPath));
        item->setData(LevelRole, static_cast<int>(level));
        return item;
    };
    for (std::size_t level = 0; level < chain.size(); ++level)
        shownItem_ = add(openIcon, ShownText(NameFolder(chain[level])), chain[level], level);
    const std::string& directory = chain.back();
    for (const ListedName& name : subdirectories)
        add(closedIcon, name.text, JoinFolderPath(directory, name.native), chain.size());
    path_ = absolute;
    files_.clear();
    highlightShown();
}

void DirectoryList::highlightShown() {
    setCurrentItem(shownItem_);
    scrollToItem(shownItem_);
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryList::openItem(const QListWidgetItem* item) {
    if (item)
        setPath(item->data(NativeNameRole).toByteArray().toStdString());
}

} // namespace banksift
