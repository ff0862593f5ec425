#include "window/report/ReportDialog.h"

#include "scan/BankLabel.h"
#include "scan/CombinedLogs.h"
#include "scan/FreeRanges.h"
#include "scan/FreeSpaceText.h"
#include "scan/PathJoin.h"
#include "scan/ReportText.h"
#include "scan/RomReport.h"
#include "scan/RunRecords.h"
#include "scan/ScanError.h"
#include "scan/ScanWorkers.h"
#include "window/app/OpenedPath.h"
#include "window/map/BankMapLayout.h"
#include "window/map/BankMapView.h"
#include "window/messages/DialogPresenter.h"
#include "window/messages/PlainLabel.h"
#include "window/navigation/NativeName.h"
#include "window/report/FreeSpaceModel.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/LogFollower.h"
#include "window/report/RangesModel.h"
#include "window/report/ReportCopy.h"
#include "window/report/ReportModel.h"
#include "window/report/ReportParts.h"
#include "window/report/ReportSave.h"
#include "window/report/ReportView.h"
#include "window/report/ViewTabs.h"
#include "window/scanning/ScanErrorMessage.h"
#include "window/threads/BlockingCall.h"

#include <QClipboard>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <bit>
#include <chrono>
#include <vector>

namespace banksift {

namespace {

// How often the report asks whether its ROM is still as it was read.
constexpr std::chrono::milliseconds RomWatchInterval{1000};

// Takes the map's excess over room off its grid's limit, in a few passes: the text around the grid
// keeps its size. A legend wider than room stays as it is.
void FitMap(BankMapView& map, QSize room) {
    QSize limit = DefaultGridLimit;
    map.setGridLimit(limit);
    for (int pass = 0; pass < 3 && map.grid().cells() > 0; ++pass) {
        const int gridRight = map.cellRect(0).left() - 1 + map.grid().size().width();
        const QSize excess(gridRight - room.width(), map.sizeHint().height() - room.height());
        if (excess.width() <= 0 && excess.height() <= 0)
            return;
        // From the grid's own size, which may be well inside its limit: each pass then counts.
        limit = limit.boundedTo(map.grid().size()) -
                QSize(std::max(0, excess.width()), std::max(0, excess.height()));
        map.setGridLimit(limit.expandedTo(QSize(0, 0)));
    }
}

// A log added to the report is read to its end: the report stays open and usable meanwhile.
bool KeepScanning(std::int64_t /*done*/, std::int64_t /*total*/) {
    return true;
}

} // namespace

ReportDialog::ReportDialog(BankMap banks, QWidget* parent)
    : QDialog(parent), banks_(std::make_shared<const BankMap>(std::move(banks))),
      parts_(std::make_unique<ReportParts>(banks_, this)),
      model_(std::make_unique<const ReportModel>(banks_)),
      ranges_(std::make_unique<const RangesModel>(banks_, parts_->wholeRom())),
      map_(new BankMapView(*banks_, this)), view_(new ReportView(bankRows(), this)),
      rangesView_(new ReportView(rangeRows(), this)), freeSpace_(new FreeSpacePage(this)),
      ownPresenter_(std::make_unique<DialogPresenter>()), presenter_(ownPresenter_.get()),
      copy_(std::make_unique<ReportCopy>(this, *presenter_)) {
    setWindowTitle(model_->title());

    logName_ = MakePlainLabel(QString(), this);
    logName_->setObjectName(QStringLiteral("logName"));
    logName_->hide();

    views_ = new ViewTabs(this);
    views_->setObjectName(QStringLiteral("reportViews"));
    views_->setAccessibleName(QStringLiteral("Report view"));
    views_->addTab(QStringLiteral("Banks"));
    views_->addTab(QStringLiteral("Ranges"));
    views_->addTab(QStringLiteral("Free space"));
    views_->setDrawBase(false);
    views_->setFocusPolicy(Qt::StrongFocus);
    // The lists stay the dialog's own children, the Banks list first, and one shows at a time.
    rangesView_->hide();
    freeSpace_->hide();
    connect(views_, &QTabBar::currentChanged, this, [this](int view) {
        QWidget* focused = focusWidget();
        const bool listFocused =
            focused == view_ || focused == rangesView_ || focused == freeSpace_->list();
        view_->setVisible(view == BanksView);
        rangesView_->setVisible(view == RangesView);
        freeSpace_->setVisible(view == FreeSpaceView);
        if (view == FreeSpaceView)
            freeSpace_->start();
        noteFreeSpaceOnMap();
        if (listFocused)
            shownList()->setFocus();
    });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("copyMenu"));
    // The menu shows the keys that do the same outside it; the dialog's and the lists' own keys
    // stay the ones that act, so that no key is claimed twice.
    const auto addAction = [this](const QString& text, const char* name, auto slot,
                                  const QKeySequence& keys = {}) {
        QAction* action = menu_->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        connect(action, &QAction::triggered, this, slot);
    };
    addAction(QStringLiteral("Copy"), "copyAction", &ReportDialog::copyToClipboard,
              QKeySequence::Copy);
    addAction(QStringLiteral("Copy report with log name"), "copyWithLogNameAction",
              &ReportDialog::copyWithLogName);
    addAction(QStringLiteral("Select all"), "selectAllAction", &ReportDialog::selectAll,
              QKeySequence::SelectAll);
    setUpViews();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Offered wherever a ROM was looked for, found or not: a ROM of another name, or in another
    // folder, is then chosen by hand.
    if (parts_->rom() != nullptr) {
        romButton_ = buttons->addButton(QStringLiteral("ROM\u2026"), QDialogButtonBox::ActionRole);
        romButton_->setObjectName(QStringLiteral("romButton"));
        romButton_->setAutoDefault(false);
        romButton_->setToolTip(QStringLiteral("Choose the ROM of this log, or none"));
        connect(romButton_, &QPushButton::clicked, this, &ReportDialog::openRomMenu);
    }
    romMenu_ = new QMenu(this);
    romMenu_->setObjectName(QStringLiteral("romMenu"));
    QAction* choose = romMenu_->addAction(QStringLiteral("Choose a ROM\u2026"));
    choose->setObjectName(QStringLiteral("chooseRomAction"));
    connect(choose, &QAction::triggered, this, [this] {
        // The log's folder by its own name: the path shown may hold escapes that name nothing.
        const std::optional<QString> logPath =
            log_.nativePath.empty() ? std::nullopt : QtPathOf(log_.nativePath);
        const QString start = logPath ? QFileInfo(*logPath).absolutePath() : QString();
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("ROM of this log"), start);
        if (!path.isEmpty())
            useRom(NativeFromText(path));
    });
    QAction* none = romMenu_->addAction(QStringLiteral("No ROM"));
    none->setObjectName(QStringLiteral("noRomAction"));
    connect(none, &QAction::triggered, this, [this] { useRom({}); });
    romPoll_ = new QTimer(this);
    romPoll_->setInterval(20);
    connect(romPoll_, &QTimer::timeout, this, &ReportDialog::takeCheckedRom);
    if (parts_->rom() != nullptr && parts_->rom()->hasRom()) {
        romWatch_ = new QTimer(this);
        romWatch_->setInterval(RomWatchInterval);
        connect(romWatch_, &QTimer::timeout, this, &ReportDialog::watchRom);
        romWatch_->start();
    }
    QPushButton* save =
        buttons->addButton(QStringLiteral("Save as\u2026"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("saveAsButton"));
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ReportDialog::saveAs);
    savePoll_.setInterval(20);
    connect(&savePoll_, &QTimer::timeout, this, &ReportDialog::collectSave);
    buttons_ = buttons;

    // Bringing in more logs: each session's log alone overstates what is free. Beside the
    // dialog's buttons, not among them: the report keeps its own.
    addLogs_ = new QPushButton(QStringLiteral("Add logs\u2026"), this);
    addLogs_->setObjectName(QStringLiteral("addLogsButton"));
    addLogs_->setAutoDefault(false);
    connect(addLogs_, &QPushButton::clicked, this, &ReportDialog::chooseLogs);
    removeLog_ = new QToolButton(this);
    removeLog_->setObjectName(QStringLiteral("removeLogButton"));
    removeLog_->setText(QStringLiteral("Remove log"));
    removeLog_->setPopupMode(QToolButton::InstantPopup);
    removeLog_->setMenu(new QMenu(removeLog_));
    removeLog_->hide();
    logsLine_ = MakePlainLabel(QString(), this);
    logsLine_->setObjectName(QStringLiteral("reportLogs"));
    logsLine_->setWordWrap(true);
    logsLine_->hide();
    changes_ = MakePlainLabel(QString(), this);
    changes_->setObjectName(QStringLiteral("reportChanges"));
    changes_->hide();
    follower_ = new LogFollower(this);
    connect(follower_, &LogFollower::logChanged, this, &ReportDialog::takeChangedLog);
    connect(follower_, &LogFollower::logTrouble, this, &ReportDialog::takeLogTrouble);
    notes_ = MakePlainLabel(QString(), this);
    notes_->setObjectName(QStringLiteral("reportLogNotes"));
    notes_->setWordWrap(true);
    notes_->hide();
    setAcceptDrops(true);
    setTabOrder(save, addLogs_);
    setTabOrder(addLogs_, removeLog_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(logName_);
    layout->addWidget(logsLine_);
    layout->addWidget(changes_);
    layout->addWidget(notes_);
    layout->addWidget(parts_->notes());
    if (parts_->split()) {
        // The whole log's map stays for the window's reach, but each part shows its own.
        map_->hide();
        layout->addWidget(parts_->maps());
    } else {
        layout->addWidget(map_);
    }
    layout->addWidget(views_);
    layout->addWidget(view_);
    layout->addWidget(rangesView_);
    layout->addWidget(freeSpace_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(addLogs_);
    bottom->addWidget(removeLog_);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);

    auto* copy = new QShortcut(QKeySequence::Copy, this);
    connect(copy, &QShortcut::activated, this, &ReportDialog::copyToClipboard);

    // Tab goes as the eye does, top to bottom: map, view chooser, the list shown, then OK.
    setTabOrder(map_, views_);
    setTabOrder(views_, view_);
    setTabOrder(view_, rangesView_);
    setTabOrder(rangesView_, freeSpace_);
    setTabOrder(freeSpace_, ok);

    fitToScreen();
    ok->setFocus();
}

// What the map and each list need of the dialog, for the first views and those that replace them.
void ReportDialog::setUpViews() {
    // Each list is named for its view, so a screen reader says which one it reads.
    view_->setAccessibleName(QStringLiteral("Banks"));
    rangesView_->setAccessibleName(QStringLiteral("Ranges"));
    view_->setObjectName(QStringLiteral("bankLines"));
    rangesView_->setObjectName(QStringLiteral("rangeLines"));
    connect(map_, &BankMapView::bankClicked, this, &ReportDialog::showBank);
    map_->setUsedText([this](qint64 bank) { return usedIn(bank); });
    freeSpace_->setRom(banks_->rom());
    map_->setNewlyUsed([this](qint64 first, qint64 last) {
        // None until the report first follows its logs.
        last = std::min<qint64>(last, newly_.size() - 1);
        return first <= last && newly_.countUsed(first, last - first + 1) > 0;
    });
    // Padding is marked only in a ROM that was read: a log alone keeps its map as before.
    if (const RomCheck* rom = parts_->rom(); rom != nullptr && rom->hasRom())
        map_->setPadding(
            [this](qint64 first, qint64 last) { return parts_->isPadding(first, last); });
    // Each part's map numbers its banks from 0: a click shows the bank of the whole log.
    for (std::size_t p = 0; p < parts_->partMaps().size(); ++p) {
        BankMapView* part = parts_->partMaps()[p];
        const qint64 first = parts_->bankRows()->parts()[p].firstBank;
        connect(part, &BankMapView::bankClicked, this,
                [this, first](qint64 bank) { showBank(first + bank); });
        part->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(part, &QWidget::customContextMenuRequested, this,
                [this, part](QPoint position) { openMenu(part, position); });
    }
    map_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A list gives the place in its viewport's coordinates.
    connect(map_, &QWidget::customContextMenuRequested, this,
            [this](QPoint position) { openMenu(map_, position); });
    for (ReportView* list : {view_, rangesView_, freeSpace_->list()}) {
        connectList(list);
        noteLines(list);
    }
    connect(freeSpace_, &FreeSpacePage::listReplaced, this, [this](ReportView* list) {
        connectList(list);
        noteLines(list);
        noteFreeSpaceOnMap();
    });
}

// What the lines say beside their text, never in a copy: the banks newly used, and in a report
// of several logs which logs accessed a free run's bank.
void ReportDialog::noteLines(ReportView* list) {
    if (list == view_ || list == rangesView_) {
        list->setRowNote([this, list, runs = list == rangesView_](qint64 row) {
            return newlyUsedIn(list->rows(), row, runs);
        });
        return;
    }
    list->setRowNote([this](qint64 row) -> QString {
        if (logs_.size() < 2)
            return {};
        const std::optional<FreeRun> run = freeSpace_->model().runOf(row);
        if (!run)
            return {};
        const std::int64_t size = freeSpace_->choice().bankSize();
        return touchedIn(run->first / size * size, size);
    });
}

namespace {

// The runs of banks used in map among first to last, in order; at most most of them.
std::vector<std::pair<std::int64_t, std::int64_t>> UsedRuns(const BankMap& map, std::int64_t first,
                                                            std::int64_t last, std::size_t most) {
    std::vector<std::pair<std::int64_t, std::int64_t>> runs;
    const auto& words = map.words();
    std::int64_t bank = first;
    while (bank <= last && runs.size() < most) {
        // The next used bank, a word at a time.
        const auto word = static_cast<std::size_t>(bank / BankMap::BanksPerWord);
        const std::uint64_t bits = words[word] >> (bank % BankMap::BanksPerWord);
        if (bits == 0) {
            bank = (static_cast<std::int64_t>(word) + 1) * BankMap::BanksPerWord;
            continue;
        }
        bank += std::countr_zero(bits);
        if (bank > last)
            break;
        std::int64_t end = bank;
        while (end + 1 <= last && map.isUsed(end + 1))
            ++end;
        runs.emplace_back(bank, end);
        bank = end + 1;
    }
    return runs;
}

} // namespace

// "newly used" beside a bank's line; beside a run's, the banks newly used that lead to it
// ("newly used: 02, 05-07").
QString ReportDialog::newlyUsedIn(const ReportRows& rows, qint64 row, bool runs) const {
    const ReportRows::Banks banks = rows.banksOf(row);
    if (banks.empty() || newly_.empty())
        return {};
    const std::int64_t first = banks.first + banks.offset;
    const std::int64_t last = std::min<std::int64_t>(banks.last + banks.offset, newly_.size() - 1);
    if (first > last)
        return {};
    const std::int64_t count = newly_.countUsed(first, last - first + 1);
    if (count == 0)
        return {};
    if (!runs)
        return QStringLiteral("newly used");
    constexpr std::size_t Named = 3;
    std::string labels;
    std::int64_t named = 0;
    for (const auto& [from, to] : UsedRuns(newly_, first, last, Named)) {
        if (!labels.empty())
            labels += ", ";
        AppendBankLabel(labels, from - banks.offset);
        if (to > from) {
            labels += '-';
            AppendBankLabel(labels, to - banks.offset);
        }
        named += to - from + 1;
    }
    QString note = QStringLiteral("newly used: ") + QString::fromLatin1(labels);
    if (named < count)
        note += QStringLiteral(" and %1 more %2")
                    .arg(count - named)
                    .arg(count - named == 1 ? QStringLiteral("bank") : QStringLiteral("banks"));
    return note;
}

// In the Free space view, the map says how many bytes of a cell's banks are free.
void ReportDialog::noteFreeSpaceOnMap() {
    if (shownView() == FreeSpaceView && freeSpace_->runs())
        map_->setCellNote([page = freeSpace_](qint64 firstBank, qint64 banks) {
            return page->freeNote(firstBank, banks);
        });
    else
        map_->setCellNote({});
}

// The copy and the menu reach a list however often its view makes it anew.
void ReportDialog::connectList(ReportView* list) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &ReportView::copyRequested, this, &ReportDialog::copyToClipboard);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, area = list->viewport()](QPoint position) { openMenu(area, position); });
}

ReportDialog::~ReportDialog() {
    delete freeSpace_;
    delete view_;
    delete rangesView_;
    delete map_;
    parts_.reset();
}

void ReportDialog::openRomMenu() {
    if (romButton_ != nullptr)
        romMenu_->popup(romButton_->mapToGlobal(QPoint(0, romButton_->height())));
}

void ReportDialog::useRom(const std::string& nativePath) {
    if (nativePath.empty()) {
        chosenRom_ = std::make_shared<const RomCheck>(RomCheck::Refused({}, {}, "No ROM chosen"));
        done(RomChosen);
        return;
    }
    if (romButton_ != nullptr)
        romButton_->setEnabled(false);
    parts_->notes()->setText(QStringLiteral("Reading the ROM\u2026"));
    parts_->notes()->show();
    try {
        romCheck_ = std::make_unique<BlockingCall<RomCheck>>(
            [banks = banks_, nativePath] { return CheckRomFile(*banks, nativePath); });
    } catch (...) {
        StartRefusal();
        chosenRom_ = std::make_shared<const RomCheck>(
            RomCheck::Refused(nativePath, {}, "no thread could be started to read it"));
        done(RomChosen);
        return;
    }
    romPoll_->start();
}

// A ROM written to while the report is shown: its lines say what was read, and say so.
void ReportDialog::watchRom() {
    if (romLook_) {
        if (!romLook_->returned())
            return; // a look that waits on the disk is not asked again
        const bool changed = romLook_->take();
        romLook_.reset();
        if (changed) {
            romChanged_ = true;
            romWatch_->stop();
            parts_->notes()->setText(parts_->notesText() + QLatin1Char('\n') +
                                     QStringLiteral("The ROM has changed since it was read: its "
                                                    "padding is as it was then (ROM\u2026 reads "
                                                    "it again)"));
            parts_->notes()->show();
            return;
        }
    }
    // Several logs' report has no ROM, nor has a log that left its own.
    std::shared_ptr<const RomCheck> rom = banks_->rom();
    if (rom == nullptr || !rom->hasRom())
        return;
    try {
        romLook_ = std::make_unique<BlockingCall<bool>>(
            [rom = std::move(rom)] { return RomChanged(*rom); });
    } catch (...) {
        StartRefusal(); // no thread now: the next tick tries again
    }
}

// Polled, so that a ROM on a stalled mount keeps the report as it is and the window answering.
void ReportDialog::takeCheckedRom() {
    if (!romCheck_ || !romCheck_->returned())
        return;
    romPoll_->stop();
    chosenRom_ = std::make_shared<const RomCheck>(romCheck_->take());
    romCheck_.reset();
    done(RomChosen);
}

void ReportDialog::setLog(const ShownLog& log) {
    if (logs_.empty())
        logs_.push_back({log, *banks_, true});
    else
        logs_.front().log = log;
    openedBanks_.try_emplace(log.nativePath, logs_.front().banks);
    if (logs_.size() > 1) {
        combine();
        return;
    }
    log_ = log;
    logName_->setText(log.name);
    logName_->setToolTip(log.path);
    logName_->setVisible(!log.name.isEmpty());
    freeSpace_->setLog(log.nativePath, banks_->layout().flagsOffset, banks_->length());
    fitToScreen(); // with the name's line, or without it
}

void ReportDialog::setLogChooser(LogChooser chooser) {
    chooser_ = std::move(chooser);
}

void ReportDialog::setLogScan(LogScan scan) {
    scan_ = std::move(scan);
    follower_->setScan(scan_ ? scan_ : LogScan(&ScanBanks));
}

void ReportDialog::chooseLogs() {
    if (chooser_) {
        addLogs(chooser_(this));
        return;
    }
    // Only names are asked for here: the files are examined and read on the reading's thread.
    const QStringList chosen = QFileDialog::getOpenFileNames(
        this, QStringLiteral("Add logs"), QString(),
        QStringLiteral("Code/data logs (*.cdl *.CDL);;All files (*)"));
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    for (const QString& path : chosen)
        paths.push_back(NativeFromText(path));
    addLogs(paths);
}

namespace {

// A log's verdicts as a read again finds them: the same unless its bytes changed meanwhile.
bool SameVerdicts(const BankMap& a, const BankMap& b) {
    return a.length() == b.length() && a.words() == b.words() && a.tailReads() == b.tailReads();
}

// A log's verdicts read again take the place of those it had. The ROM read for the log stays with
// it while the log keeps the length that the ROM's bytes were matched to; false when a ROM had to
// go for a new length.
bool TakeVerdicts(BankMap& verdicts, BankMap fresh) {
    const bool keeps = fresh.length() == verdicts.length();
    const bool lost = !keeps && verdicts.rom() != nullptr && verdicts.rom()->hasRom();
    if (keeps)
        fresh.setRom(verdicts.rom());
    verdicts = std::move(fresh);
    return !lost;
}

QString RomLeft(const ShownLog& log) {
    return QStringLiteral("%1 changed its length: its ROM is no longer used").arg(log.name);
}

} // namespace

void ReportDialog::addLogs(const std::vector<std::string>& paths) {
    if (paths.empty())
        return;
    if (reading_) {
        problems_.append(
            QStringLiteral("Logs not added: the logs added before are still being read"));
        showLogs();
        return;
    }
    std::vector<std::string> fresh;
    for (const std::string& path : paths) {
        const bool known =
            std::any_of(logs_.begin(), logs_.end(),
                        [&](const ReportLog& log) { return log.log.nativePath == path; }) ||
            std::find(fresh.begin(), fresh.end(), path) != fresh.end();
        if (known)
            problems_.append(QStringLiteral("%1 is in the report already").arg(ShownText(path)));
        else
            fresh.push_back(path);
    }
    if (fresh.empty()) {
        showLogs();
        return;
    }
    // The report's logs are read again with those added: one read of each gives the banks of
    // all and their free space together. A scan set by hand reads the added logs alone.
    std::vector<std::string> reading;
    if (!scan_)
        for (const ReportLog& log : logs_)
            if (!log.log.nativePath.empty())
                reading.push_back(log.log.nativePath);
    const std::size_t known = reading.size();
    reading.insert(reading.end(), fresh.begin(), fresh.end());
    try {
        reading_ = std::make_unique<BlockingCall<std::optional<LogsRead>>>(
            [scan = scan_, reading, from = freeSpace_->choice().size] {
                return ReadLogs(reading, KeepScanning, from, scan);
            },
            this, [this] { takeReading(); });
    } catch (...) {
        problems_.append(QStringLiteral("Logs not added: %1").arg(StartRefusal()));
        showLogs();
        return;
    }
    readingKnown_ = known;
    readingGeneration_ = touchedGeneration_;
    addLogs_->setEnabled(false);
    notes_->setText(fresh.size() == 1
                        ? QStringLiteral("Reading %1\u2026").arg(ShownText(fresh.front()))
                        : QStringLiteral("Reading %1 logs\u2026").arg(fresh.size()));
    notes_->show();
}

void ReportDialog::takeReading() {
    if (!reading_ || !reading_->returned())
        return;
    std::optional<LogsRead> read;
    try {
        read = reading_->take();
    } catch (const std::exception& error) {
        problems_.append(
            QStringLiteral("Logs not added: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    reading_.reset();
    addLogs_->setEnabled(true);
    if (!read) {
        showLogs();
        return;
    }
    // The report's logs changed meanwhile (one taken out, or read again newer): what this read
    // found of them, and its free space, may no longer be theirs.
    if (readingGeneration_ != touchedGeneration_) {
        read->logs.erase(read->logs.begin(),
                         read->logs.begin() + static_cast<std::ptrdiff_t>(
                                                  std::min(readingKnown_, read->logs.size())));
        read->freeSpace.reset();
        readingKnown_ = 0;
    }
    addRead(std::move(*read), readingKnown_);
}

void ReportDialog::addRead(LogsRead read, std::size_t known) {
    std::size_t readWell = 0; // logs of the report now among those read
    bool changed = false;
    bool ownRead = false; // the own banks of a log read as one with the others first came in
    for (std::size_t i = 0; i < read.logs.size(); ++i) {
        LogsRead::Log& entry = read.logs[i];
        const auto found = std::find_if(logs_.begin(), logs_.end(), [&](const ReportLog& log) {
            return log.log.nativePath == entry.path;
        });
        if (i < known) { // a log of the report; one that fails now is the follower's to say
            if (found != logs_.end() && !found->ownBanks) {
                if (!entry.banks) // the follower waits for its own banks: say it here
                    problems_.append(entry.problem);
                else if (entry.ownBanks) {
                    openedBanks_.try_emplace(entry.path, *entry.banks);
                    found->banks = std::move(*entry.banks);
                    found->ownBanks = true;
                    ownRead = true;
                    ++readWell;
                }
            } else if (entry.banks && entry.ownBanks && found != logs_.end()) {
                ++readWell;
                if (!SameVerdicts(found->banks, *entry.banks)) {
                    if (!TakeVerdicts(found->banks, std::move(*entry.banks)))
                        problems_.append(RomLeft(found->log));
                    changed = true;
                }
            }
            continue;
        }
        if (!entry.banks) {
            problems_.append(entry.problem);
            continue;
        }
        if (found != logs_.end()) {
            problems_.append(
                QStringLiteral("%1 is in the report already").arg(ShownText(entry.path)));
            continue;
        }
        const QString shown = ShownText(entry.path);
        const QString name = ShownText(NativeString(FileSystemPath(entry.path).filename()));
        if (entry.ownBanks)
            openedBanks_.try_emplace(entry.path, *entry.banks);
        logs_.push_back({{shown, name, entry.path}, std::move(*entry.banks), entry.ownBanks});
        ++readWell;
        changed = true;
    }
    if (ownRead && !readingOwnBanks() && !takeOwnBanks())
        changed = true;
    if (!changed) {
        showLogs();
        return;
    }
    // The free space read is the report's only when every log of it was read.
    if (readWell == logs_.size())
        readFreeSpace_ = std::move(read.freeSpace);
    combine();
    readFreeSpace_.reset();
    readOwnBanks();
}

bool ReportDialog::readingOwnBanks() const {
    return std::any_of(logs_.begin(), logs_.end(),
                       [](const ReportLog& log) { return !log.ownBanks; });
}

// The own banks of the logs read as one first, read again log by log off the window's thread, as
// Add logs… reads them; the report follows its logs once they are in.
void ReportDialog::readOwnBanks() {
    if (reading_ || !readingOwnBanks())
        return;
    std::vector<std::string> paths;
    for (const ReportLog& log : logs_)
        if (!log.ownBanks)
            paths.push_back(log.log.nativePath);
    // On two threads: the first screen of the report's views, read meanwhile, keeps the others.
    const LogScan scan = scan_ ? scan_
                               : LogScan([](std::string_view directory, std::string_view name,
                                            const ScanProgress& progress) {
                                     const LogFile file(JoinPath(directory, name));
                                     ScanSeams seams;
                                     seams.workers = 2;
                                     return ScanLog(file, progress, seams);
                                 });
    try {
        reading_ = std::make_unique<BlockingCall<std::optional<LogsRead>>>(
            [scan, paths, from = freeSpace_->choice().size] {
                return ReadLogs(paths, KeepScanning, from, scan);
            },
            this, [this] { takeReading(); });
    } catch (...) {
        problems_.append(
            QStringLiteral("Which logs used each bank cannot be read: %1").arg(StartRefusal()));
        showLogs();
        return;
    }
    readingKnown_ = paths.size();
    readingGeneration_ = touchedGeneration_;
    addLogs_->setEnabled(false);
}

// Once every log's own banks are in, the logs taken out meanwhile go. True when the views stay as
// they are: what the logs' own banks give as one is what the report shows, read as one.
bool ReportDialog::takeOwnBanks() {
    bool same = removeOnceRead_.empty();
    for (const std::string& path : removeOnceRead_) {
        const auto found = std::find_if(logs_.begin(), logs_.end(), [&](const ReportLog& log) {
            return log.log.nativePath == path;
        });
        if (found != logs_.end() && logs_.size() > 1) {
            troubles_.erase(path);
            logs_.erase(found);
        }
    }
    removeOnceRead_.clear();
    if (!same || logs_.size() < 2)
        return false;
    std::vector<BankMap> maps;
    maps.reserve(logs_.size());
    for (const ReportLog& log : logs_)
        maps.push_back(log.banks);
    if (!SameVerdicts(CombineBanks(maps), *banks_))
        return false; // a log changed between the reads: the views are made again
    // The texts that name the logs of a bank ask again when painted.
    map_->update();
    if (ReportView* lines = freeSpace_->list())
        lines->viewport()->update();
    return true;
}

void ReportDialog::addLog(const ShownLog& log, BankMap banks) {
    if (logs_.empty())
        logs_.push_back({log_, *banks_, true});
    openedBanks_.try_emplace(log.nativePath, banks);
    logs_.push_back({log, std::move(banks), true});
    combine();
}

void ReportDialog::removeLog(int index) {
    if (logs_.size() < 2 || index < 0 || index >= static_cast<int>(logs_.size()))
        return;
    // Without every log's own banks the others' banks as one are not known: it waits for them.
    if (readingOwnBanks()) {
        removeOnceRead_.push_back(logs_[static_cast<std::size_t>(index)].log.nativePath);
        showLogs();
        return;
    }
    troubles_.erase(logs_[static_cast<std::size_t>(index)].log.nativePath);
    logs_.erase(logs_.begin() + index);
    combine();
}

// The report of its logs: one log's own map, as it was scanned; several logs' combined.
void ReportDialog::combine() {
    touched_.clear();
    ++touchedGeneration_;
    if (logs_.size() == 1) {
        log_ = logs_.front().log;
        replaceBanks(logs_.front().banks);
    } else {
        std::vector<BankMap> maps;
        maps.reserve(logs_.size());
        QStringList paths;
        QStringList names;
        for (const ReportLog& log : logs_) {
            maps.push_back(log.banks);
            paths.append(log.log.path);
            names.append(log.log.name);
        }
        log_ = {paths.join(QLatin1Char('\n')), names.join(QStringLiteral(", ")), {}};
        replaceBanks(CombineBanks(maps));
    }
    showLogs();
}

// The names line, the notes, and the menu to take a log out.
void ReportDialog::showLogs() {
    const bool several = logs_.size() > 1;
    logName_->setText(log_.name);
    logName_->setToolTip(log_.path);
    logName_->setVisible(!several && !log_.name.isEmpty());
    QStringList names;
    for (const ReportLog& log : logs_)
        names.append(log.log.name);
    logsLine_->setText(
        QStringLiteral("%1 logs: %2").arg(logs_.size()).arg(names.join(QStringLiteral(", "))));
    logsLine_->setToolTip(log_.path);
    logsLine_->setVisible(several);
    const QString notes = logNotes();
    notes_->setText(notes);
    notes_->setVisible(!notes.isEmpty());
    QMenu* menu = removeLog_->menu();
    menu->clear();
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        QAction* action = menu->addAction(logs_[i].log.name);
        connect(action, &QAction::triggered, this, [this, i] { removeLog(static_cast<int>(i)); });
    }
    removeLog_->setVisible(several);
    // Another ROM shows the report again from its first log alone: not while others are in it.
    if (romButton_ != nullptr && !romCheck_)
        romButton_->setEnabled(!several);
    map_->update();
    const QString changes = changesLine();
    changes_->setText(changes);
    changes_->setVisible(!changes.isEmpty());
    follow();
}

QString ReportDialog::logNotes() const {
    QStringList notes;
    for (const auto& [path, trouble] : troubles_)
        notes.append(trouble);
    notes += problems_;
    for (const std::string& path : removeOnceRead_)
        for (const ReportLog& log : logs_)
            if (log.log.nativePath == path)
                notes.append(QStringLiteral("%1 is taken out once each log's own banks are read")
                                 .arg(log.log.name));
    if (logs_.size() > 1) {
        std::int64_t longest = 0;
        for (const ReportLog& log : logs_)
            longest = std::max(longest, log.banks.length());
        for (const ReportLog& log : logs_)
            if (log.banks.length() < longest)
                notes.append(QStringLiteral("%1 is shorter than the longest log (%2 of %3 banks): "
                                            "its missing bytes count as never accessed")
                                 .arg(log.log.name)
                                 .arg(log.banks.size())
                                 .arg((longest + BankSize - 1) / BankSize));
    }
    return notes.join(QLatin1Char('\n'));
}

// "used in saga-2.cdl, saga-3.cdl" for a bank of a report of several logs.
QString ReportDialog::usedIn(qint64 bank) {
    const QString newly = isNewlyUsed(bank) ? QStringLiteral(", newly used") : QString();
    if (logs_.size() < 2)
        return newly.isEmpty() ? QString() : QStringLiteral("used") + newly;
    if (readingOwnBanks())
        return QStringLiteral("used in: being read\u2026") + newly;
    const auto counted = touched_.find({bank * BankSize, BankSize});
    if (counted == touched_.end())
        countTouched(bank * BankSize, BankSize);
    QStringList names;
    for (std::size_t i = 0; i < logs_.size(); ++i) {
        const ReportLog& log = logs_[i];
        if (bank >= log.banks.size() || !log.banks.isUsed(bank))
            continue;
        QString name = log.log.name;
        if (counted != touched_.end() && i < counted->second.size() && counted->second[i] >= 0)
            name +=
                QStringLiteral(", %1 of %2 bytes")
                    .arg(counted->second[i])
                    .arg(std::min<std::int64_t>(BankSize, log.banks.length() - bank * BankSize));
        names.append(name);
    }
    const QString separator =
        counted == touched_.end() ? QStringLiteral(", ") : QStringLiteral("; ");
    return QStringLiteral("used in %1").arg(names.join(separator)) + newly;
}

// "used in saga-2.cdl, 1 of 8192 bytes" for the size bytes from first in a report of several
// logs: each log that accessed any of them, by its bytes; empty where none did.
QString ReportDialog::touchedIn(std::int64_t first, std::int64_t size) {
    const auto counted = touched_.find({first, size});
    if (counted == touched_.end()) {
        countTouched(first, size);
        return QStringLiteral("used in: being counted\u2026");
    }
    QStringList names;
    for (std::size_t i = 0; i < logs_.size() && i < counted->second.size(); ++i) {
        const ReportLog& log = logs_[i];
        const std::int64_t count = counted->second[i];
        if (count > 0)
            names.append(QStringLiteral("%1, %2 of %3 bytes")
                             .arg(log.log.name)
                             .arg(count)
                             .arg(std::min(size, log.banks.length() - first)));
        else if (count < 0)
            names.append(QStringLiteral("%1, not read").arg(log.log.name));
    }
    if (names.isEmpty())
        return {};
    return QStringLiteral("used in %1").arg(names.join(QStringLiteral("; ")));
}

// The bytes each log accessed among the size bytes from first, counted off the window's thread,
// one bank at a time; the bank's text names them once they are in.
void ReportDialog::countTouched(std::int64_t first, std::int64_t size) {
    if (counting_)
        return;
    std::vector<std::pair<std::string, std::int64_t>> logs;
    logs.reserve(logs_.size());
    for (const ReportLog& log : logs_)
        logs.emplace_back(log.log.nativePath, log.banks.length());
    try {
        counting_ = std::make_unique<BlockingCall<std::vector<std::int64_t>>>(
            [logs, first, size] {
                std::vector<std::int64_t> counts;
                std::vector<unsigned char> bytes;
                for (const auto& [path, length] : logs) {
                    std::int64_t count = 0; // a log that ends before the bank accessed none of it
                    try {
                        if (path.empty()) {
                            count = -1;
                        } else if (first < length) {
                            bytes.resize(static_cast<std::size_t>(std::min(size, length - first)));
                            OpenLogFlags(path)->read(first, bytes);
                            count = std::count_if(bytes.begin(), bytes.end(),
                                                  [](unsigned char flag) { return flag != 0; });
                        }
                    } catch (const ScanError&) {
                        count = -1; // the bank's text names the log without a count
                    }
                    counts.push_back(count);
                }
                return counts;
            },
            this, [this] { takeTouched(); });
    } catch (...) {
        StartRefusal();
        return; // no thread to spare: the bank's text names the logs alone
    }
    countingBank_ = {first, size};
    countingGeneration_ = touchedGeneration_;
}

void ReportDialog::takeTouched() {
    if (!counting_ || !counting_->returned())
        return;
    std::vector<std::int64_t> counts;
    try {
        counts = counting_->take();
    } catch (const std::exception&) {
        counts.clear();
    }
    counting_.reset();
    const bool current = countingGeneration_ == touchedGeneration_ && !counts.empty();
    if (current)
        touched_[countingBank_] = std::move(counts);
    // The Free space lines name their banks' logs, and ask for the next bank when painted.
    if (ReportView* lines = freeSpace_->list(); logs_.size() > 1)
        lines->notesChanged();
    if (!current)
        return; // the logs changed meanwhile
    // A tooltip shown for the bank says the counts at once.
    if (map_->underMouse()) {
        const QPoint at = map_->mapFromGlobal(QCursor::pos());
        if (const QString text = map_->toolTipAt(at); !text.isEmpty() && QToolTip::isVisible())
            QToolTip::showText(QCursor::pos(), text, map_);
    }
}

bool ReportDialog::isNewlyUsed(qint64 bank) const {
    return bank >= 0 && bank < newly_.size() && newly_.isUsed(bank);
}

qint64 ReportDialog::newlyUsedCount() const {
    return newly_.countUsed();
}

// Banks used now that no log had used when it joined the report.
void ReportDialog::findNewlyUsed() {
    newly_ = BankMap::ForLog(banks_->length());
    for (qint64 bank = 0; bank < banks_->size(); ++bank) {
        if (!banks_->isUsed(bank))
            continue;
        const bool before = std::any_of(logs_.begin(), logs_.end(), [&](const ReportLog& log) {
            const auto opened = openedBanks_.find(log.log.nativePath);
            return opened == openedBanks_.end() ||
                   (bank < opened->second.size() && opened->second.isUsed(bank));
        });
        if (!before)
            newly_.markUsed(bank);
    }
}

QString ReportDialog::changesLine() const {
    const qint64 newly = newlyUsedCount();
    if (newly == 0)
        return {};
    return QStringLiteral("%1 newly used since %2")
        .arg(newly == 1 ? QStringLiteral("1 bank") : QStringLiteral("%1 banks").arg(newly),
             opened_.toString(QStringLiteral("HH:mm")));
}

void ReportDialog::takeChangedLog(const std::string& path, const BankMap& banks) {
    for (ReportLog& log : logs_)
        if (log.log.nativePath == path) {
            if (!TakeVerdicts(log.banks, banks))
                problems_.append(RomLeft(log.log));
            combine();
            return;
        }
}

void ReportDialog::takeLogTrouble(const std::string& path, const QString& problem) {
    if (problem.isEmpty())
        troubles_.erase(path);
    else
        troubles_[path] = problem;
    showLogs();
}

// Only while the report is shown, and only its logs now.
void ReportDialog::follow() {
    std::vector<std::string> paths;
    if (isVisible() && !readingOwnBanks()) // not while the logs' own banks are read
        for (const ReportLog& log : logs_)
            if (!log.log.nativePath.empty())
                paths.push_back(log.log.nativePath);
    follower_->follow(paths);
}

void ReportDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    follow();
}

void ReportDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    follower_->stop();
}

// New views of new verdicts, in the places of the old ones: the view shown, the places the lists
// were scrolled to and their current lines stay where the lines still exist.
void ReportDialog::replaceBanks(BankMap banks) {
    copy_->cancel(); // its worker reads the models that go
    QWidget* focused = focusWidget();
    const bool listFocused =
        focused == view_ || focused == rangesView_ || focused == freeSpace_->list();
    const View view = shownView();
    const int scrolled[] = {view_->verticalScrollBar()->value(),
                            rangesView_->verticalScrollBar()->value()};
    const qint64 current[] = {view_->currentRow(), rangesView_->currentRow()};
    const RowSelection selected[] = {view_->selection(), rangesView_->selection()};
    const std::int64_t oldBanks = banks_->size();
    const std::optional<FreeSpacePage::Place> freePlace = freeSpace_->place();
    auto* box = static_cast<QVBoxLayout*>(layout());
    const int notesAt = box->indexOf(parts_->notes());
    const FreeSpaceChoice choice = freeSpace_->choice();
    delete freeSpace_;
    delete view_;
    delete rangesView_;
    delete map_;
    delete parts_->notes();
    parts_.reset(); // its part maps first, then the lines they read
    ranges_.reset();
    model_.reset();

    banks_ = std::make_shared<const BankMap>(std::move(banks));
    findNewlyUsed(); // before the views, whose lines are read out as they come
    parts_ = std::make_unique<ReportParts>(banks_, this);
    model_ = std::make_unique<const ReportModel>(banks_);
    ranges_ = std::make_unique<const RangesModel>(banks_, parts_->wholeRom());
    map_ = new BankMapView(*banks_, this);
    view_ = new ReportView(bankRows(), this);
    rangesView_ = new ReportView(rangeRows(), this);
    freeSpace_ = new FreeSpacePage(this);
    freeSpace_->setChoice(choice);
    if (freePlace)
        freeSpace_->keepPlace(*freePlace);
    setUpViews();
    box->insertWidget(notesAt, parts_->notes());
    if (parts_->split()) {
        map_->hide();
        box->insertWidget(notesAt + 1, parts_->maps());
    } else {
        box->insertWidget(notesAt + 1, map_);
    }
    box->insertWidget(notesAt + 3, view_);
    box->insertWidget(notesAt + 4, rangesView_);
    box->insertWidget(notesAt + 5, freeSpace_);
    setTabOrder(map_, views_);
    setTabOrder(views_, view_);
    setTabOrder(view_, rangesView_);
    setTabOrder(rangesView_, freeSpace_);
    setTabOrder(freeSpace_, static_cast<QDialogButtonBox*>(buttons_)->button(QDialogButtonBox::Ok));
    setWindowTitle(model_->title());
    if (logs_.size() > 1) {
        std::vector<std::string> paths;
        paths.reserve(logs_.size());
        for (const ReportLog& log : logs_)
            paths.push_back(log.log.nativePath);
        // Free bytes lie in used banks as the combined banks say, so that both views agree.
        freeSpace_->setSource(
            [paths] {
                std::vector<std::shared_ptr<const FlagSource>> sources;
                sources.reserve(paths.size());
                for (const std::string& path : paths)
                    sources.push_back(OpenLogFlags(path));
                return std::shared_ptr<const FlagSource>(
                    std::make_shared<const CombinedFlags>(std::move(sources)));
            },
            [banks = banks_](std::int64_t bank) {
                return bank < banks->size() && banks->isUsed(bank);
            });
        freeSpace_->setCounted(readFreeSpace_);
    } else {
        freeSpace_->setLog(log_.nativePath, banks_->layout().flagsOffset, banks_->length());
    }
    view_->setVisible(view == BanksView);
    rangesView_->setVisible(view == RangesView);
    freeSpace_->setVisible(view == FreeSpaceView);
    ReportView* lists[] = {view_, rangesView_};
    for (int i = 0; i < 2; ++i) {
        if (current[i] >= 0 && current[i] < lists[i]->rowCount())
            lists[i]->setCurrentRow(current[i], false);
        lists[i]->keepSelection(selected[i]);
        lists[i]->verticalScrollBar()->setValue(scrolled[i]);
    }
    if (view == FreeSpaceView)
        freeSpace_->start();
    noteFreeSpaceOnMap();
    if (oldBanks != banks_->size())
        fitToScreen();
    if (listFocused)
        shownList()->setFocus();
}

void ReportDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedPaths(*event->mimeData()).empty())
        event->acceptProposedAction();
}

void ReportDialog::dropEvent(QDropEvent* event) {
    const std::vector<std::string> paths = DroppedPaths(*event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    addLogs(paths);
}

void ReportDialog::setPresenter(MessagePresenter* presenter) {
    presenter_ = presenter ? presenter : ownPresenter_.get();
    copy_->setPresenter(*presenter_);
}

ReportDialog::View ReportDialog::shownView() const {
    switch (views_->currentIndex()) {
    case RangesView:
        return RangesView;
    case FreeSpaceView:
        return FreeSpaceView;
    default:
        return BanksView;
    }
}

void ReportDialog::showView(View view) {
    views_->setCurrentIndex(view);
}

ReportView* ReportDialog::shownList() const {
    switch (shownView()) {
    case RangesView:
        return rangesView_;
    case FreeSpaceView:
        return freeSpace_->list();
    default:
        return view_;
    }
}

// As big as the map and the text, never bigger than the screen: the map's grid gives way first, so
// that a few lines of the list always show; the widest line or the map sets the width.
void ReportDialog::fitToScreen() {
    constexpr int FewestLines = 4;
    const QFontMetrics metrics(view_->font());
    int widest = 0;
    for (const QString& line : bankRows().widestCandidates() + rangeRows().widestCandidates() +
                                   FreeSpaceModel::WidestLines(banks_->length(), parts_->rom()))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int rowHeight = view_->rowHeight();
    const QScreen* screen =
        parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    const int maxHeight = available.height() * 4 / 5;
    const int maxWidth = available.width() * 4 / 5;
    const int chrome =
        std::max(buttons_->sizeHint().height(), addLogs_->sizeHint().height()) + spacing +
        margins.top() + margins.bottom() + views_->sizeHint().height() + spacing +
        (logName_->isVisibleTo(this) ? logName_->sizeHint().height() + spacing : 0) +
        (logsLine_->isVisibleTo(this) ? logsLine_->sizeHint().height() + spacing : 0) +
        (notes_->isVisibleTo(this) ? notes_->sizeHint().height() + spacing : 0) +
        (changes_->isVisibleTo(this) ? changes_->sizeHint().height() + spacing : 0) +
        (parts_->notes()->isVisibleTo(this) ? parts_->notes()->sizeHint().height() + spacing : 0);

    // The map may take the height that the chrome and a few lines leave, and the width inside the
    // margins.
    const int fewLines = std::max(FewestLines * rowHeight + 2, view_->minimumSizeHint().height());
    const QSize mapRoom(maxWidth - margins.left() - margins.right(),
                        maxHeight - chrome - spacing - fewLines);
    FitMap(*map_, mapRoom);
    QSize mapSize = map_->sizeHint();
    if (parts_->split()) {
        // The parts share the room; each heading and padding line takes some of it.
        const auto parts = static_cast<int>(parts_->partMaps().size());
        const int headings = parts_->maps()->sizeHint().height() - [this] {
            int maps = 0;
            for (const BankMapView* part : parts_->partMaps())
                maps += part->sizeHint().height();
            return maps;
        }();
        for (BankMapView* part : parts_->partMaps())
            FitMap(*part, QSize(mapRoom.width(), (mapRoom.height() - headings) / parts));
        mapSize = parts_->maps()->sizeHint();
    }

    const int maxTextHeight = maxHeight - chrome - mapSize.height() - spacing - 2;
    const qint64 fitting = std::max(FewestLines, maxTextHeight / rowHeight);
    const qint64 rows = std::max(bankRows().lineCount(), rangeRows().lineCount());
    const bool scrolls = rows > fitting;
    const int textHeight = static_cast<int>(std::min(rows, fitting)) * rowHeight + 2;
    const int scrollBar = scrolls ? view_->verticalScrollBar()->sizeHint().width() : 0;
    const int textWidth = widest + 4 * metrics.averageCharWidth() + scrollBar;
    const int contentWidth = std::max(textWidth, mapSize.width());
    const int width = std::clamp(contentWidth + margins.left() + margins.right(), 240, maxWidth);
    resize(width, mapSize.height() + spacing + textHeight + chrome);
}

QString ReportDialog::text() const {
    return bankRows().joinedLines(0, bankRows().lineCount() - 1);
}

const ReportRows& ReportDialog::bankRows() const {
    if (const ReportRows* parts = parts_->bankRows())
        return *parts;
    return *model_;
}

const ReportRows& ReportDialog::rangeRows() const {
    if (const ReportRows* parts = parts_->rangeRows())
        return *parts;
    return *ranges_;
}

QString ReportDialog::reportText() const {
    return QString::fromStdString(model_->lines().reportText(ReportText::LineBreak));
}

qint64 ReportDialog::shownLineCount() const {
    return shownList()->rowCount();
}

RowsText ReportDialog::linesOf(View view) const {
    if (view == FreeSpaceView)
        return freeSpace_->linesText();
    const ReportRows* rows = view == RangesView ? &rangeRows() : &bankRows();
    return [rows](qint64 first, qint64 last) { return rows->joinedLines(first, last); };
}

// A Free space view whose log changed since its count reads the reason instead.
QString ReportDialog::shownText() const {
    try {
        return linesOf(shownView())(0, shownLineCount() - 1);
    } catch (const ScanError& error) {
        return DescribeScanError(error);
    }
}

// The text is made from the models alone, so the copy may make it off the window's thread.
void ReportDialog::copyToClipboard() {
    // Runs, not rows: a selection of every line of a long report is one run.
    std::vector<RowRange> rows;
    for (const auto& [first, last] : shownList()->selection().runs())
        rows.push_back({first, last});
    if (rows.empty())
        rows.push_back({0, shownLineCount() - 1});
    copy_->copy(std::move(rows), linesOf(shownView()), {}, readsLog());
}

void ReportDialog::copyWithLogName() {
    QString head = log_.path;
    if (!parts_->notesText().isEmpty())
        head += QLatin1Char('\n') + parts_->notesText();
    const QString summary = shownView() == FreeSpaceView ? freeSpace_->summary()
                            : parts_->split()            ? parts_->summary()
                                                         : map_->summary();
    copy_->copy({{0, shownLineCount() - 1}}, linesOf(shownView()),
                head + QLatin1Char('\n') + summary, readsLog());
}

// The Free space view's lines are read from the log again, so never on the window's thread.
bool ReportDialog::readsLog() const {
    return shownView() == FreeSpaceView && freeSpace_->runs() != nullptr;
}

void ReportDialog::saveAs() {
    QString filter;
    const QString text = QStringLiteral("Text (*.txt)");
    const QString csv = QStringLiteral("CSV (*.csv)");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as"), QString(),
                                                      text + QStringLiteral(";;") + csv, &filter);
    if (path.isEmpty())
        return;
    const bool isCsv = filter == csv || path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    saveTo(path, isCsv ? SaveFormat::Csv : SaveFormat::Text);
}

namespace {

// Runs so many at a time between two writes: a part of a few megabytes.
constexpr std::int64_t RunsPerPart = 65'536;

template <typename Write>
void WriteInParts(std::int64_t count, const std::function<void(const std::string&)>& write,
                  Write part) {
    for (std::int64_t first = 0; first < count; first += RunsPerPart)
        write(part(first, std::min(count, first + RunsPerPart) - 1));
}

} // namespace

// What a save of the view shown writes, made on the save's own thread from what it holds.
SaveContent ReportDialog::saveContent(SaveFormat format) const {
    // Several logs' paths go on the one line of the head.
    const std::string logPath =
        QString(log_.path).replace(QLatin1Char('\n'), QStringLiteral("; ")).toStdString();
    constexpr std::string_view CsvBreak = "\r\n";
    if (shownView() == FreeSpaceView) {
        std::shared_ptr<const FreeSpaceRuns> runs = freeSpace_->runs();
        if (format == SaveFormat::Csv)
            return [runs, logPath, CsvBreak](const auto& write) {
                write(runs->csvHead(logPath, CsvBreak));
                WriteInParts(runs->count(), write, [&](std::int64_t first, std::int64_t last) {
                    return runs->csvRows(first, last, CsvBreak);
                });
            };
        return [runs](const auto& write) {
            WriteInParts(runs->count(), write, [&](std::int64_t first, std::int64_t last) {
                return runs->text(first, last, "\n") + "\n";
            });
        };
    }
    if (shownView() == BanksView && format == SaveFormat::Text)
        return [banks = banks_](const auto& write) { write(ReportOf(banks).text); };
    // The Banks view as CSV has the rows of its unused banks' runs, as the Ranges view; with a ROM
    // in parts each part's runs apart, with the ROM's offsets and bytes.
    if (format == SaveFormat::Csv) {
        auto records = std::make_shared<const RangeRecords>(banks_);
        return [records, logPath, CsvBreak](const auto& write) {
            write(records->columns().csvHead(logPath, CsvBreak));
            WriteInParts(records->count(), write, [&](std::int64_t first, std::int64_t last) {
                return records->csvRows(first, last, CsvBreak);
            });
        };
    }
    // With a ROM the text is the lines shown, parts and all.
    if (shownView() == RangesView && parts_->wholeRom().hasRom())
        return [text = rangeRows().joinedLines(0, rangeRows().lineCount() - 1).toStdString()](
                   const auto& write) { write(text + "\n"); };
    auto ranges = std::make_shared<const FreeRanges>(banks_);
    return [ranges](const auto& write) {
        WriteInParts(ranges->count(), write, [&](std::int64_t first, std::int64_t last) {
            return ranges->text(first, last, "\n") + "\n";
        });
    };
}

void ReportDialog::saveTo(const QString& path, SaveFormat format) {
    if (save_)
        return;
    if (shownView() == FreeSpaceView && !freeSpace_->runs()) {
        failSave(path, freeSpace_->summary());
        return;
    }
    try {
        save_ = std::make_unique<BlockingCall<QString>>(
            [path, content = saveContent(format)] { return SaveFileWhole(path, content); });
    } catch (...) {
        failSave(path, StartRefusal());
        return;
    }
    savePath_ = path;
    savePoll_.start();
    // The content belongs to the call's thread from here, which the analyzer does not follow.
    // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
}

void ReportDialog::collectSave() {
    if (!save_ || !save_->returned())
        return;
    savePoll_.stop();
    const QString failure = save_->take();
    save_.reset();
    if (failure.isEmpty())
        Q_EMIT saveEnded(true);
    else
        failSave(savePath_, failure);
}

// The target as typed, with what would hide or fake part of its name escaped, as every name shows.
void ReportDialog::failSave(const QString& path, const QString& reason) {
    presenter_->showError(this,
                          QStringLiteral("Cannot save %1: %2").arg(EscapeMisleading(path), reason));
    Q_EMIT saveEnded(false);
}

void ReportDialog::selectAll() {
    shownList()->selectAll();
}

void ReportDialog::openMenu(QWidget* widget, QPoint position) {
    menu_->popup(widget->mapToGlobal(position));
}

void ReportDialog::showBank(qint64 bank) {
    const bool split = parts_->split();
    const std::pair<ReportView*, qint64> places[] = {
        {view_, split ? parts_->bankRows()->rowOfBank(bank) : model_->rowOfBank(bank)},
        {rangesView_, split ? parts_->rangeRows()->rowOfBank(bank) : ranges_->rowOfBank(bank)}};
    for (const auto& [view, row] : places)
        view->setCurrentRow(row, false, ReportView::ScrollHint::PositionAtCenter);
    if (shownView() == FreeSpaceView)
        freeSpace_->showOffset(bank * BankSize);
}

} // namespace banksift
