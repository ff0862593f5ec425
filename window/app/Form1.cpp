#include "window/app/Form1.h"

#include "scan/PathJoin.h"
#include "scan/ReportLines.h"
#include "scan/Rom.h"
#include "scan/ScanError.h"
#include "window/app/OpenedPath.h"
#include "window/app/StartFolder.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/DriveSelector.h"
#include "window/navigation/FileList.h"
#include "window/navigation/FolderWatcher.h"
#include "window/navigation/LogDetails.h"
#include "window/navigation/LogName.h"
#include "window/navigation/NativeName.h"
#include "window/navigation/TimedListing.h"
#include "window/report/FreeSpacePage.h"
#include "window/threads/BlockingCall.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <algorithm>
#include <limits>
#include <new>
#include <variant>

namespace banksift {

namespace {

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The installed theme icon when there is one, else the copies built into the program.
QIcon AppIcon() {
    QIcon builtIn;
    for (const int size : {16, 32, 48, 64, 128, 256})
        builtIn.addFile(QStringLiteral(":/icons/banksift-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("org.banksift.BankSift"), builtIn);
}

// The handlers of a std::visit, one for each alternative.
template <typename... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::function<OpenedPath(std::string_view)>& PathResolver() {
    static std::function<OpenedPath(std::string_view)> resolver;
    return resolver;
}

} // namespace

void Form1::setPathResolver(std::function<OpenedPath(std::string_view)> resolver) {
    PathResolver() = std::move(resolver);
}

Form1::~Form1() = default;

Form1::Form1(MessagePresenter* presenter, QWidget* parent)
    : Form1(presenter, ScanBanksWithRom, ProgressDialogDelay, parent) {}

Form1::Form1(MessagePresenter* presenter, ScanFunction scan, std::chrono::milliseconds dialogDelay,
             QWidget* parent)
    : QWidget(parent), presenter_(presenter ? presenter : &dialogs_),
      runner_(this, std::move(scan), dialogDelay), inputFilter_(this),
      watcher_(new FolderWatcher(this)),
      resolver_(PathResolver() ? PathResolver()
                               : [](std::string_view path) { return ResolveOpenedPath(path); }) {
    setObjectName(QStringLiteral("Form1"));
    openingWait_.setSingleShot(true);
    openingWait_.setInterval(FolderQuietLimit);
    connect(&openingWait_, &QTimer::timeout, this, &Form1::giveUpOpening);
    setWindowTitle(QStringLiteral("BankSift"));
    setWindowIcon(AppIcon());
    setFixedSize(320, 346);

    label1 = Place(new QLabel(QStringLiteral("CDL File"), this), "label1", 16, 200, 97, 17);
    cmbCDL = Place(new QComboBox(this), "cmbCDL", 24, 224, 273, 21);
    Label2 = Place(new QLabel(QStringLiteral("NSF File"), this), "Label2", 16, 248, 97, 17);
    cmbNSF = Place(new QComboBox(this), "cmbNSF", 24, 272, 273, 21);
    const std::string fallback = StartFolderFallback();
    Drive1 = Place(new DriveSelector(fallback, this), "Drive1", 24, 8, 273, 21);
    Dir1 = Place(new DirectoryList(this), "Dir1", 24, 40, 273, 156);
    File1 = Place(new FileList(this), "File1", 280, 304, 17, 19);
    cmdGetUnused = Place(new QPushButton(QStringLiteral("Get Unused Banks"), this), "cmdGetUnused",
                         96, 312, 121, 25);

    label1->setBuddy(cmbCDL);
    Label2->setBuddy(cmbNSF);
    Label2->hide();
    cmbNSF->hide();
    File1->hide();
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    setAcceptDrops(true);
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    setTabOrder(cmbCDL, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdGetUnused);

    connect(Drive1, &DriveSelector::change, this, &Form1::Drive1Change);
    connect(Dir1, &DirectoryList::change, this,
            [this] { Drive1->followDirectory(Dir1->nativePath()); });
    connect(Dir1, &DirectoryList::change, this, &Form1::Dir1Change);
    connect(Dir1, &DirectoryList::change, this, [this] { watcher_->watch(Dir1->nativePath()); });
    connect(Dir1, &DirectoryList::change, this, &Form1::dropStartFolder); // shown another way
    connect(watcher_, &FolderWatcher::filesChanged, this, &Form1::takeFolderChange);
    connect(watcher_, &FolderWatcher::listingFailed, this, &Form1::takeFolderFailure);
    connect(Dir1, &DirectoryList::error, this, &Form1::showError);
    connect(cmdGetUnused, &QPushButton::clicked, this, &Form1::cmdGetUnusedClick);
    connect(cmbCDL, &QComboBox::currentIndexChanged, this, &Form1::showChosenDetails);
    connect(&runner_, &ScanRunner::cancelled, this, [this] { setBusy(false); });

    // The start folder is looked at off this thread, and shown once the look answers; one that
    // has not answered within the quiet limit, or failed, gives way to the fallback.
    startWait_.setSingleShot(true);
    connect(&startWait_, &QTimer::timeout, this, [this, fallback] { showStartFolder(fallback); });
    try {
        startLook_ = std::make_unique<BlockingCall<std::string>>(
            StartFolderLook(), this, [this, fallback] { takeStartFolder(fallback); });
    } catch (...) {
        StartRefusal(); // no thread to spare: the fallback, once the window is up
    }
    startWait_.start(startLook_ ? FolderQuietLimit : std::chrono::milliseconds(0));
}

void Form1::takeStartFolder(const std::string& fallback) {
    std::string start;
    try {
        start = startLook_->take();
    } catch (const std::exception&) {
        start = fallback; // no memory for the answer
    }
    showStartFolder(start);
}

// Dir1 shows the start directory without a Change or an error box: Load lists its logs, once.
// A start folder that does not answer is the exception, said as the window shows it.
void Form1::showStartFolder(const std::string& start) {
    const bool pressed = pressedEarly_;
    dropStartFolder();
    Drive1->startIn(start);
    {
        const QSignalBlocker quiet(Dir1);
        if (!Dir1->setPath(start) && !Dir1->lastStall().isEmpty())
            showError(Dir1->lastStall());
    }
    Load();
    watcher_->watch(Dir1->nativePath());
    if (pressed)
        cmdGetUnusedClick();
}

// The start folder is no longer waited for: shown, or another folder shown first, which a press
// before was not meant for.
void Form1::dropStartFolder() {
    pressedEarly_ = false;
    startWait_.stop();
    startLook_.reset(); // joined when it has returned, else left to end alone
}

void Form1::Load() {
    RefreshLogList();
}

void Form1::Drive1Change() {
    if (!Dir1->setPath(Drive1->currentDirectory()))
        Drive1->followDirectory(Dir1->nativePath()); // stay on the volume still shown
}

void Form1::Dir1Change() {
    RefreshLogList();
}

void Form1::cmdGetUnusedClick() {
    // A press by any way in, an accessibility action too, while a scan runs or its report is up.
    if (busy())
        return;
    if (startWait_.isActive()) { // before the start folder is shown: done once it is
        pressedEarly_ = true;
        return;
    }
    if (cmbCDL->count() == 0)
        return;
    const ShownLog log{displayLogPath(), displayLogName(), nativeLogPath()};
    setBusy(true);
    runner_.start({nativeDirectory(), nativeLogName(), log.path, log.name,
                   std::exchange(moreLogs_, {}), FreeSpacePage::SessionChoice().size},
                  [this, log](ScanOutcome outcome) { showOutcome(std::move(outcome), log); });
}

std::string Form1::nativeDirectory() const {
    return Dir1->nativePath();
}

std::string Form1::nativeLogName() const {
    return cmbCDL->itemData(cmbCDL->currentIndex(), NativeNameRole).toByteArray().toStdString();
}

QString Form1::displayLogName() const {
    return cmbCDL->itemText(cmbCDL->currentIndex());
}

std::string Form1::nativeLogPath() const {
    try {
        return JoinPath(nativeDirectory(), nativeLogName());
    } catch (const ScanError&) {
        return {};
    }
}

// The log's path as a failed scan's message shows it.
QString Form1::displayLogPath() const {
    try {
        return ShownText(JoinPath(nativeDirectory(), nativeLogName()));
    } catch (const ScanError& error) {
        return ShownText(error.path());
    }
}

void Form1::showOutcome(ScanOutcome outcome, const ShownLog& log) {
    presenting_ = true;
    std::visit(Overloaded{
                   [&](BankMap& banks) { showReport(std::move(banks), log); },
                   [&](LogsRead& read) { showReport(std::move(read), log); },
                   [&](const ScanFailure& failure) { showError(failure.message); },
                   [&](const ScanStopped&) {
                       showError(QStringLiteral("Cannot scan %1: the scan stopped before its end")
                                     .arg(log.path));
                   },
               },
               outcome);
    presenting_ = false;
    setBusy(false);
}

bool Form1::fitsReport(const BankMap& banks, const ShownLog& log) {
    if (ReportLines::CountLines(banks) <= std::numeric_limits<int>::max())
        return true;
    showError(QStringLiteral("The report of %1 has %2 lines, more than can be shown")
                  .arg(log.path)
                  .arg(ReportLines::CountLines(banks)));
    return false;
}

void Form1::showReport(BankMap banks, const ShownLog& log) {
    if (!fitsReport(banks, log))
        return;
    try {
        presenter_->showReport(this, banks, log);
    } catch (const std::bad_alloc&) {
        banks = BankMap(); // the message needs the memory more
        showError(QStringLiteral("Not enough memory to show the report of %1").arg(log.path));
    }
}

// The first log's report, with the others read into it; the first log's failure is the window's
// to say, as when it is read alone.
void Form1::showReport(LogsRead read, const ShownLog& log) {
    const LogsRead::Log& first = read.logs.front();
    if (!first.banks) {
        showError(first.problem);
        return;
    }
    if (!fitsReport(*first.banks, log))
        return;
    try {
        presenter_->showCombinedReport(this, std::move(read), log);
    } catch (const std::bad_alloc&) {
        read = LogsRead(); // the message needs the memory more
        showError(QStringLiteral("Not enough memory to show the report of %1").arg(log.path));
    }
}

// While busy, input meant for this window's controls is swallowed, so that nothing changes the
// folder or the log under a running scan before its modal progress dialog is up.
void Form1::setBusy(bool busy) {
    inputFilter_.setActive(busy);
}

void Form1::closeEvent(QCloseEvent* event) {
    runner_.cancel();
    QWidget::closeEvent(event);
}

// File1 takes the files of the listing that moved Dir1, so both always show the same folder.
void Form1::RefreshLogList() {
    File1->setPath(Dir1->nativePath(), Dir1->files());
    cmbCDL->clear();
    cmbNSF->clear();
    fillLogList();
    if (cmbCDL->count() > 0)
        cmbCDL->setCurrentIndex(0);
    cmbNSF->setEnabled(false);
}

// Appends the logs among File1's files to the empty cmbCDL, in File1's order.
void Form1::fillLogList() {
    QList<QStandardItem*> logs;
    for (int i = 0; i < File1->count(); ++i) {
        const std::string name = File1->nativeEntry(i);
        if (!IsLogName(name))
            continue;
        auto* log = new QStandardItem(File1->entry(i));
        log->setData(QByteArray::fromStdString(name), NativeNameRole);
        log->setToolTip(File1->details(i));
        logs.append(log);
    }
    appendLogs(logs);
}

// One insertion for the whole list, however many logs the folder holds.
void Form1::appendLogs(const QList<QStandardItem*>& logs) {
    qobject_cast<QStandardItemModel*>(cmbCDL->model())->invisibleRootItem()->appendRows(logs);
}

// A change in the folder shown, not a refresh: the log chosen stays chosen while it is there.
// cmbCDL takes the listing's logs in its order, as a refresh takes File1's, and is only rebuilt
// when they differ, so churn among other files costs little. File1, read by refreshes alone, is
// left as the last refresh made it: rebuilding a list of every file would hold the window.
void Form1::takeFolderChange(const std::string& folder, const std::vector<ListedName>& files) {
    if (folder != Dir1->nativePath())
        return;
    int row = 0;
    bool same = true;
    for (const ListedName& file : files) {
        if (!IsLogName(file.native))
            continue;
        same = row < cmbCDL->count() &&
               cmbCDL->itemData(row, NativeNameRole).toByteArray().toStdString() == file.native &&
               cmbCDL->itemText(row) == file.text;
        ++row;
        if (!same)
            break;
    }
    if (same && row == cmbCDL->count()) {
        updateLogDetails(files); // the same logs, maybe written since
        return;
    }
    const QByteArray chosen = cmbCDL->currentData(NativeNameRole).toByteArray();
    cmbCDL->clear();
    QList<QStandardItem*> logs;
    for (const ListedName& file : files) {
        if (!IsLogName(file.native))
            continue;
        auto* log = new QStandardItem(file.text);
        log->setData(QByteArray::fromStdString(file.native), NativeNameRole);
        log->setToolTip(LogDetails(file));
        logs.append(log);
    }
    appendLogs(logs);
    if (cmbCDL->count() > 0)
        cmbCDL->setCurrentIndex(std::max(0, cmbCDL->findData(chosen, NativeNameRole)));
}

// The folder shown can no longer be listed (deleted, say): its logs go, and the watcher lists it
// again once a folder of that path is back.
void Form1::takeFolderFailure(const std::string& folder, const QString& message) {
    if (folder != Dir1->nativePath())
        return;
    cmbCDL->clear();
    showError(message);
}

// The logs of files are those of cmbCDL, in its order; only their details may differ.
void Form1::updateLogDetails(const std::vector<ListedName>& files) {
    int row = 0;
    for (const ListedName& file : files) {
        if (!IsLogName(file.native))
            continue;
        const QString details = LogDetails(file);
        if (cmbCDL->itemData(row, Qt::ToolTipRole).toString() != details)
            cmbCDL->setItemData(row, details, Qt::ToolTipRole);
        ++row;
    }
    showChosenDetails();
}

// The closed list names the chosen log's size and time too, as its entries do in the open list.
void Form1::showChosenDetails() {
    cmbCDL->setToolTip(cmbCDL->currentIndex() < 0
                           ? QString()
                           : cmbCDL->itemData(cmbCDL->currentIndex(), Qt::ToolTipRole).toString());
}

void Form1::openPath(const std::string& path) {
    if (busy())
        return;
    openingWait_.stop(); // the path given last counts
    openingPath_.clear();
    pendingLogs_.clear();
    const auto found = looks_.find(path);
    if (found != looks_.end() && found->second.unanswered) {
        showError(QStringLiteral("Cannot open %1: it is not answering").arg(ShownText(path)));
        return;
    }
    if (found == looks_.end()) {
        try {
            looks_[path].call = std::make_unique<BlockingCall<OpenedPath>>(
                [resolve = resolver_, path] { return resolve(path); }, this,
                [this, path] { takeLook(path); });
        } catch (...) {
            const QString why = StartRefusal();
            looks_.erase(path);
            showError(QStringLiteral("Cannot open %1: %2").arg(ShownText(path), why));
            return;
        }
    }
    openingPath_ = path; // a look at it under way already is waited for again
    openingWait_.start();
}

// The path given last has not answered: it is said so, and while its look stays stuck the path
// is not looked at again.
void Form1::giveUpOpening() {
    showError(QStringLiteral("Cannot open %1: it is not answering").arg(ShownText(openingPath_)));
    if (const auto found = looks_.find(openingPath_); found != looks_.end())
        found->second.unanswered = true;
    openingPath_.clear();
}

// A look has returned: its answer is shown when its path is still the one given last.
void Form1::takeLook(const std::string& path) {
    const auto found = looks_.find(path);
    if (found == looks_.end() || !found->second.call->returned())
        return;
    const std::unique_ptr<BlockingCall<OpenedPath>> call = std::move(found->second.call);
    looks_.erase(found);
    if (path != openingPath_)
        return;
    openingWait_.stop();
    openingPath_.clear();
    OpenedPath opened;
    try {
        opened = call->take();
    } catch (const std::bad_alloc&) {
        opened.error = QStringLiteral("Not enough memory to open %1").arg(ShownText(path));
    }
    if (!busy()) // a scan started meanwhile keeps the window as it is
        showOpenedPath(opened);
}

void Form1::showOpenedPath(const OpenedPath& opened) {
    std::vector<std::string> more = std::exchange(pendingLogs_, {});
    if (!opened.error.isEmpty()) {
        showError(opened.error);
        return;
    }
    if (!Dir1->setPath(opened.folder) || opened.log.empty())
        return; // Dir1 has said why it cannot show the folder
    const QByteArray log = QByteArray::fromStdString(opened.log);
    int row = cmbCDL->findData(log, NativeNameRole);
    if (row < 0) { // the folder was shown already, and the log is newer than its list
        const FolderContents listing = TimedListing().read(opened.folder); // off this thread
        if (listing.error.isEmpty())
            takeFolderChange(opened.folder, listing.files);
        row = cmbCDL->findData(log, NativeNameRole);
    }
    if (row < 0) {
        showError(QStringLiteral("Cannot choose %1: it is not among the logs of its folder")
                      .arg(ShownText(JoinPath(opened.folder, opened.log))));
        return;
    }
    cmbCDL->setCurrentIndex(row);
    if (!more.empty()) { // the log's report, with the other logs given beside it
        moreLogs_ = std::move(more);
        cmdGetUnusedClick();
    }
}

void Form1::openPaths(const std::string& path, const std::vector<std::string>& more) {
    if (busy())
        return;
    openPath(path);
    if (!openingPath_.empty()) // its look is under way: a log it leads to is reported on with these
        pendingLogs_ = more;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) {
    if (!busy() && DroppedPath(*event->mimeData()))
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = DroppedPaths(*event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    openPaths(paths.front(), {paths.begin() + 1, paths.end()});
}

void Form1::showError(const QString& message) {
    presenter_->showError(this, message);
}

} // namespace banksift
