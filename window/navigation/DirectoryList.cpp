/*
 * Shows a folder as an indented chain from the root down to it, followed by its subfolders, and
 * moves to another folder when an entry is opened. Double clicks, Return and outside callers all
 * arrive at setPath, which reads the folder first and rebuilds the entries when that succeeds, or
 * when nothing has been shown yet. Moving by an entry uses the native path stored on it, not its
 * displayed text.
 */
#include "window/navigation/DirectoryList.h"

#include "window/navigation/FolderPath.h"
#include "window/navigation/NativeName.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace banksift {

namespace {

// One past NativeNameRole, as both are stored on the same item.
constexpr int LevelRole = NativeNameRole + 1;
constexpr int IndentPerLevel = 8;

constexpr int FocusWidth = 2;

// Moves each entry right by its depth in the tree, and frames the entry that has the focus plainly:
// in the highlight colour, or in the text's colour around an entry that the highlight fills.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        // Only the left edge moves: an entry at level 3 starts 24 pixels in and still ends at the
        // right edge.
        indented.rect.setLeft(option.rect.left() + indent(index));
        indented.state &= ~QStyle::State_HasFocus; // the style's own faint frame gives way
        QStyledItemDelegate::paint(painter, indented, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        const QColor frame = option.palette.color(
            option.state & QStyle::State_Selected ? QPalette::Text : QPalette::Highlight);
        // The frame goes round the whole row, not the indented part.
        const QRect& r = option.rect;
        painter->fillRect(QRect(r.left(), r.top(), r.width(), FocusWidth), frame);
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: in an entry from 0
        // to 19 this strip covers 18 and 19.
        painter->fillRect(QRect(r.left(), r.bottom() - FocusWidth + 1, r.width(), FocusWidth),
                          frame);
        painter->fillRect(QRect(r.left(), r.top(), FocusWidth, r.height()), frame);
        painter->fillRect(QRect(r.right() - FocusWidth + 1, r.top(), FocusWidth, r.height()),
                          frame);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QStyledItemDelegate::sizeHint(option, index) + QSize(indent(index), 0);
    }

private:
    static int indent(const QModelIndex& index) {
        return index.data(LevelRole).toInt() * IndentPerLevel;
    }
};

QString OpenFolderRole() {
    return QStringLiteral("open folder");
}
QString FolderAboveRole() {
    return QStringLiteral("folder above the open folder");
}
QString SubfolderRole() {
    return QStringLiteral("subfolder");
}

FolderReader& ListingSource() {
    static FolderReader source;
    return source;
}

} // namespace

void DirectoryList::setListingSource(FolderReader listing) {
    ListingSource() = std::move(listing);
}

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent) {
    // An empty source leaves listing_ with the reader it already has.
    if (ListingSource())
        listing_.setReader(ListingSource());
    setItemDelegate(new IndentDelegate(this));
    setUniformItemSizes(true);
    connect(this, &QListWidget::itemDoubleClicked, this, &DirectoryList::openItem);
}

QString DirectoryList::path() const {
    return ShownText(path_);
}

void DirectoryList::setListingFunction(FolderReader listing) {
    listing_.setReader(std::move(listing));
}

bool DirectoryList::setPath(const std::string& path) {
    const std::string absolute = NormalizeFolderPath(path);
    // The path alone does not settle it: after a failed start path_ is set though nothing was
    // listed, and asking for the same folder again must read it again.
    if (listed_ && absolute == path_) {
        highlightShown();
        return true;
    }
    FolderContents listing = listing_.read(absolute);
    if (!listing.error.isEmpty()) {
        // With nothing shown yet, the chain alone still leads to the folders above.
        if (path_.empty()) {
            showDirectory(absolute, {});
            listed_ = false;
        } else {
            highlightShown();
        }
        // A folder that answered with an error is no stall, so only a missing answer is kept here.
        lastStall_ = listing.answered ? QString() : listing.error;
        Q_EMIT error(listing.error);
        return false;
    }
    lastStall_.clear();
    showDirectory(absolute, listing.directories);
    // Stored after showDirectory, which empties files_. The signal comes last, when path, entries
    // and files all belong to the new folder.
    files_ = std::move(listing.files);
    listed_ = true;
    Q_EMIT change();
    return true;
}

void DirectoryList::showDirectory(const std::string& absolute,
                                  const std::vector<ListedName>& subdirectories) {
    // Deletes the items, so shownItem_ must not be used until the loop over the chain sets it
    // again. That needs a chain of at least one folder, as does chain.back().
    clear();
    const std::vector<std::string> chain = ListFolderChain(absolute);
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Screen readers hear what the icons and the indent show: which entry is the open folder.
    const auto add = [this](const QIcon& icon, const QString& text, const std::string& entryPath,
                            std::size_t level, const QString& role) {
        // Its data set before it joins the list: set after, each item costs a pass over the list.
        auto* item = new QListWidgetItem(icon, text);
        item->setData(NativeNameRole, QByteArray::fromStdString(entryPath));
        item->setData(LevelRole, static_cast<int>(level));
        item->setData(Qt::AccessibleDescriptionRole, role);
        addItem(item);
        return item;
    };
    // Each pass overwrites shownItem_, which so ends on the open folder. A chain of three folders
    // takes levels 0, 1 and 2, and the subfolders then share level 3.
    for (std::size_t level = 0; level < chain.size(); ++level)
        shownItem_ = add(openIcon, ShownText(NameFolder(chain[level])), chain[level], level,
                         level + 1 == chain.size() ? OpenFolderRole() : FolderAboveRole());
    const std::string& directory = chain.back();
    for (const ListedName& name : subdirectories)
        add(closedIcon, name.text, JoinFolderPath(directory, name.native), chain.size(),
            SubfolderRole());
    path_ = absolute;
    files_.clear();
    highlightShown();
}

// Brings the current entry back to the open folder, also after a move that failed and left the
// selection on a subfolder.
void DirectoryList::highlightShown() {
    setCurrentItem(shownItem_);
    scrollToItem(shownItem_);
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
    // Returning without the base class leaves the event accepted, so the key does not travel on to
    // a dialog that would press its default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
        openItem(currentItem());
        return;
    }
    QListWidget::keyPressEvent(event);
}

void DirectoryList::openItem(const QListWidgetItem* item) {
    // The path is copied out of the item before the call, because setPath may delete the item with
    // the rest of the list.
    if (item)
        setPath(item->data(NativeNameRole).toByteArray().toStdString());
}

} // namespace banksift
