#include "window/navigation/DirectoryList.h"

#include "window/navigation/NativeName.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <filesystem>

namespace banksift {

namespace {

namespace fs = std::filesystem;

constexpr int LevelRole = NativeNameRole + 1;
constexpr int IndentPerLevel = 8;

constexpr int FocusWidth = 2;

// Moves each entry right by its depth in the tree, and frames the entry that has the focus plainly:
// in the highlight colour, or in the highlighted text's colour on an entry that the highlight
// fills.
class IndentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.setLeft(option.rect.left() + indent(index));
        indented.state &= ~QStyle::State_HasFocus; // the style's own faint frame gives way
        QStyledItemDelegate::paint(painter, indented, index);
        if (!(option.state & QStyle::State_HasFocus))
            return;
        const QColor frame =
            option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                       : QPalette::Highlight);
        const QRect& r = option.rect;
        painter->fillRect(QRect(r.left(), r.top(), r.width(), FocusWidth), frame);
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

// Absolute when it can be made so, without "." or ".." and without a trailing separator.
fs::path NormalizeNativePath(const fs::path& path) {
    std::error_code ignored; // a path that cannot be made absolute stays as it is
    fs::path cleaned = path.is_absolute() ? path : fs::absolute(path, ignored);
    if (cleaned.empty())
        cleaned = path;
    cleaned = cleaned.lexically_normal();
    if (cleaned.has_relative_path() && !cleaned.has_filename())
        cleaned = cleaned.parent_path();
    return cleaned;
}

// The folders from the root down to path, the root first; ends for every path, relative too.
std::vector<fs::path> Chain(fs::path path) {
    std::vector<fs::path> chain{path};
    for (fs::path parent = path.parent_path(); !parent.empty() && parent != path;
         parent = path.parent_path()) {
        chain.insert(chain.begin(), parent);
        path = parent;
    }
    return chain;
}

QString OpenFolderRole() {
    return QStringLiteral("open folder");
}
QString FolderAboveRole() {
    return QStringLiteral("folder above the open folder");
}
QString SubfolderRole() {
    return QStringLiteral("subfolder");
}

QString EntryText(const fs::path& path) {
    const fs::path name = path.filename();
    fs::path shown = name.empty() ? path : name;
    return ShownText(NativeString(shown.make_preferred()));
}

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
    const std::string absolute = NativeString(NormalizeNativePath(FileSystemPath(path)));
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
    const std::vector<fs::path> chain = Chain(FileSystemPath(absolute));
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // Screen readers hear what the icons and the indent show: which entry is the open folder.
    const auto add = [this](const QIcon& icon, const QString& text, const fs::path& entryPath,
                            std::size_t level, const QString& role) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(NativeNameRole, QByteArray::fromStdString(NativeString(entryPath)));
        item->setData(LevelRole, static_cast<int>(level));
        item->setData(Qt::AccessibleDescriptionRole, role);
        return item;
    };
    for (std::size_t level = 0; level < chain.size(); ++level)
        shownItem_ = add(openIcon, EntryText(chain[level]), chain[level], level,
                         level + 1 == chain.size() ? OpenFolderRole() : FolderAboveRole());
    const fs::path& directory = chain.back();
    for (const ListedName& name : subdirectories)
        add(closedIcon, name.text, directory / FileSystemPath(name.native), chain.size(),
            SubfolderRole());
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
