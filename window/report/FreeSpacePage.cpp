/*
 * Shows the free runs of a log under two choosers and counts them in a background pass. start()
 * launches the pass, a timer drives pollPass(), and the finished index lets replaceList() build
 * the runs, loader, model and list together; without an index the list shows note_ as its one
 * line. A change of choice either rebuilds the list from the index or counts anew. Totals of the
 * ROM's padding are read by a second call, whose result only changes the summary. Each background
 * call shares a stop flag with the page, set when its result is no longer wanted.
 */
#include "window/report/FreeSpacePage.h"

#include "scan/FreeSpaceText.h"
#include "scan/ScanError.h"
#include "window/messages/PlainLabel.h"
#include "window/navigation/NativeName.h"
#include "window/report/FreeSpaceModel.h"
#include "window/report/ReportView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <new>

namespace banksift {

namespace {

// The sizes last chosen, for every report of the session.
FreeSpaceChoice& ChosenInSession() {
    static FreeSpaceChoice choice;
    return choice;
}

QString Text(const std::string& words) {
    return QString::fromLatin1(words.data(), static_cast<qsizetype>(words.size()));
}

const QString NotCounted = QStringLiteral("Free space is counted when this view is first shown");

} // namespace

FreeSpacePage::FreeSpacePage(QWidget* parent)
    : QWidget(parent), choice_(ChosenInSession()),
      model_(std::make_unique<FreeSpaceModel>(NotCounted)) {
    setObjectName(QStringLiteral("freeSpacePage"));
    sizes_ = new QComboBox(this);
    sizes_->setObjectName(QStringLiteral("freeRunSize"));
    sizes_->setAccessibleName(QStringLiteral("Smallest run"));
    for (int size = 0; size < static_cast<int>(FreeRunSizes.size()); ++size)
        sizes_->addItem(Text(FreeSpaceText::RunSizeName(size)));
    banks_ = new QComboBox(this);
    banks_->setObjectName(QStringLiteral("freeBankSize"));
    banks_->setAccessibleName(QStringLiteral("Bank size"));
    for (int bank = 0; bank < static_cast<int>(FreeBankSizes.size()); ++bank)
        banks_->addItem(Text(FreeSpaceText::BankSizeName(bank)));
    // The indexes are set before the signals are connected. Otherwise setting the size would call
    // setChoice() with the bank chooser still at 0 and overwrite the session's bank size.
    sizes_->setCurrentIndex(choice_.size);
    banks_->setCurrentIndex(choice_.bank);
    const auto chosen = [this] { setChoice({sizes_->currentIndex(), banks_->currentIndex()}); };
    connect(sizes_, &QComboBox::currentIndexChanged, this, chosen);
    connect(banks_, &QComboBox::currentIndexChanged, this, chosen);

    auto* choosers = new QHBoxLayout;
    choosers->setContentsMargins(0, 0, 0, 0);
    auto* atLeast = new QLabel(QStringLiteral("Runs of at &least"), this);
    atLeast->setBuddy(sizes_);
    auto* within = new QLabel(QStringLiteral("&within"), this);
    within->setBuddy(banks_);
    choosers->addWidget(atLeast);
    choosers->addWidget(sizes_);
    choosers->addWidget(within);
    choosers->addWidget(banks_);
    choosers->addStretch();

    summary_ = MakePlainLabel(QString(), this);
    summary_->setObjectName(QStringLiteral("freeSpaceSummary"));
    summary_->setWordWrap(true);

    progressRow_ = new QWidget(this);
    auto* progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    bar_ = new QProgressBar(progressRow_);
    bar_->setObjectName(QStringLiteral("freeSpaceProgress"));
    bar_->setAccessibleName(QStringLiteral("Counting free space"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), progressRow_);
    cancelButton->setObjectName(QStringLiteral("freeSpaceCancel"));
    connect(cancelButton, &QPushButton::clicked, this, &FreeSpacePage::cancel);
    progressLayout->addWidget(bar_, 1);
    progressLayout->addWidget(cancelButton);
    progressRow_->hide();

    countButton_ = new QPushButton(QStringLiteral("Count free space"), this);
    countButton_->setObjectName(QStringLiteral("freeSpaceCount"));
    connect(countButton_, &QPushButton::clicked, this, &FreeSpacePage::start);
    countButton_->hide();

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->addLayout(choosers);
    layout_->addWidget(summary_);
    layout_->addWidget(progressRow_);
    layout_->addWidget(countButton_, 0, Qt::AlignLeft);
    poll_.setInterval(50);
    connect(&poll_, &QTimer::timeout, this, &FreeSpacePage::pollPass);
    // This builds the first list, so the layout, the summary and the count button must exist by
    // now.
    showNote(NotCounted);
}

FreeSpacePage::~FreeSpacePage() {
    cancel(); // a pass that is stuck in a read is left to end alone
    if (paddingStop_)
        *paddingStop_ = true;
    // The list reads from model_, a member that is destroyed before QWidget's destructor deletes
    // the children, so the list has to go first.
    delete list_;
}

void FreeSpacePage::setLog(std::string nativePath, std::int64_t flagsOffset, std::int64_t length) {
    used_ = nullptr; // the rule over the log's own flags
    // Without an opener start() only shows a note that the log is not known.
    if (nativePath.empty()) {
        open_ = nullptr;
        return;
    }
    // The opener runs within the pass, not here, so the log is opened off the window's thread. A
    // ScanError for a changed length comes out of take() in pollPass() and is shown as a note.
    open_ = [path = std::move(nativePath), flagsOffset, length] {
        auto source = std::make_shared<const LogFlags>(path, flagsOffset);
        if (source->length() != length)
            throw ScanError(ScanError::Operation::Read, path,
                            "The log has changed since its banks were scanned");
        return std::shared_ptr<const FlagSource>(std::move(source));
    };
}

void FreeSpacePage::setSource(SourceOpener open, BankVerdict used) {
    open_ = std::move(open);
    used_ = std::move(used);
}

void FreeSpacePage::setCounted(std::shared_ptr<const FreeSpaceIndex> index) {
    // An index from elsewhere is taken only when the page has none and it covers the current
    // choice; otherwise the page goes on as it was.
    if (!index || !index->counts(choice_) || index_)
        return;
    if (pass_) { // counting what is here already
        // The flag lives in the Progress object that the pass shares, so it still reaches the pass
        // after pass_ is dropped. countEnded() is not sent on this path.
        progress_->cancelled = true;
        pass_.reset();
        poll_.stop();
        progressRow_->hide();
    }
    countButton_->hide();
    index_ = std::move(index);
    note_.clear();
    replaceList();
}

FreeSpaceChoice FreeSpacePage::SessionChoice() {
    return ChosenInSession();
}

void FreeSpacePage::setRom(std::shared_ptr<const RomCheck> rom) {
    // The list on show is not rebuilt here: rom_ is read when the next list is built and when the
    // next pass starts.
    rom_ = std::move(rom);
}

void FreeSpacePage::start() {
    if (pass_ || index_)
        return;
    if (!open_) {
        showNote(QStringLiteral("Free space cannot be counted: the log is not known"));
        return;
    }
    // Each pass gets a Progress of its own, so an abandoned pass stays cancelled while the next
    // one runs.
    progress_ = std::make_shared<Progress>();
    try {
        // No run crosses from the program into its graphics.
        const std::int64_t partEnd = rom_ ? GraphicsStart(*rom_) : 0;
        // The pass holds copies and shared objects, not the page, since it may still be running
        // after the page has dropped it or is gone.
        pass_ = std::make_unique<Pass>(
            [open = open_, used = used_, progress = progress_, from = choice_.size, partEnd] {
                return FreeSpaceIndex::Build(
                    open(),
                    [progress](std::int64_t done, std::int64_t total) {
                        progress->done = done;
                        progress->total = total;
                        // Returning false asks the count to stop; pollPass() takes a result
                        // without an index as a cancelled count.
                        return !progress->cancelled;
                    },
                    0, from, {}, partEnd, used);
            });
        // Remembered because the choosers stay usable during the pass: setChoice() compares a new
        // size with the one this pass counts from.
        passFrom_ = choice_.size;
    } catch (...) {
        showNote(QStringLiteral("Free space cannot be counted: %1").arg(StartRefusal()));
        return;
    }
    countButton_->hide();
    bar_->setValue(0);
    progressRow_->show();
    showNote(QStringLiteral("Counting free space\u2026"));
    poll_.start();
    // A short log is counted before the view is painted.
    if (pass_->wait(std::chrono::milliseconds(30)))
        pollPass();
}

void FreeSpacePage::cancel() {
    if (!pass_)
        return;
    // The flag is set before the pass is dropped, and the page does not wait for the thread to
    // notice it.
    progress_->cancelled = true;
    pass_.reset();
    poll_.stop();
    progressRow_->hide();
    countButton_->show();
    showNote(QStringLiteral("Counting free space was cancelled"));
    Q_EMIT countEnded();
}

void FreeSpacePage::pollPass() {
    if (!pass_)
        return;
    if (!pass_->returned()) {
        // The bar runs to 1000, so 256 done of 1024 gives 250. The max keeps the division defined
        // while the total is still 0.
        bar_->setValue(
            static_cast<int>(progress_->done * 1000 / std::max<std::int64_t>(1, progress_->total)));
        return;
    }
    poll_.stop();
    progressRow_->hide();
    // Moving the pass out leaves pass_ empty before any signal is sent, so a slot of countEnded()
    // that calls start() is not turned away by a finished pass.
    const std::unique_ptr<Pass> pass = std::move(pass_);
    try {
        std::optional<FreeSpaceIndex> index = pass->take();
        if (!index) {
            countButton_->show();
            showNote(QStringLiteral("Counting free space was cancelled"));
        } else {
            index_ = std::make_shared<const FreeSpaceIndex>(std::move(*index));
            note_.clear();
            replaceList();
        }
    } catch (const ScanError& error) {
        countButton_->show();
        showNote(ShownText(error.path()) + QStringLiteral(": ") +
                 QString::fromStdString(error.reason()));
    } catch (const std::bad_alloc&) {
        countButton_->show();
        showNote(QStringLiteral("Not enough memory to count free space"));
    }
    Q_EMIT countEnded();
}

void FreeSpacePage::showNote(const QString& note) {
    // The note shows only while there is no index; with one, replaceList() builds the list of runs
    // instead.
    note_ = note;
    replaceList();
}

void FreeSpacePage::setChoice(FreeSpaceChoice choice) {
    if (choice == choice_)
        return;
    choice_ = choice;
    ChosenInSession() = choice;
    kept_.reset(); // a place among another choice's lines
    // Without the blockers, a change of both values would come back through the size chooser as
    // the new size with the old bank, and that mixture would become the choice for a moment.
    const QSignalBlocker quietSizes(sizes_);
    const QSignalBlocker quietBanks(banks_);
    sizes_->setCurrentIndex(choice.size);
    banks_->setCurrentIndex(choice.bank);
    // The first count took the sizes the view showed then: a shorter one is counted anew.
    if (index_ && !index_->counts(choice)) {
        // start() returns at once while an index or a pass is held, so the old one is dropped
        // first, here and in the branch below.
        index_.reset();
        start();
    } else if (pass_ && choice.size < passFrom_) {
        progress_->cancelled = true;
        pass_.reset();
        start();
    } else if (index_) {
        replaceList();
    }
}

// A list of its own for each choice: its rows, its selection and its place are the choice's.
void FreeSpacePage::replaceList() {
    // Asked before the old list is deleted, since its focus goes with it; the new list is given
    // the focus at the end.
    const bool focused = list_ && list_->hasFocus();
    ReportView* old = list_;
    // The old model and loader are kept alive in locals until the old list is deleted, because the
    // list refers to the model and the model to the loader. They are released below in that same
    // order.
    std::unique_ptr<FreeSpaceModel> oldModel = std::move(model_);
    std::unique_ptr<FreeSpaceLoader> oldLoader = std::move(loader_);
    problem_.clear();
    if (paddingStop_)
        *paddingStop_ = true;
    paddingCall_.reset(); // one stuck in a read is left to end alone
    padding_.reset();
    if (index_) {
        runs_ = std::make_shared<const FreeSpaceRuns>(index_, choice_, rom_);
        loader_ = std::make_unique<FreeSpaceLoader>(runs_);
        model_ = std::make_unique<FreeSpaceModel>(runs_, *loader_);
    } else {
        runs_.reset();
        model_ = std::make_unique<FreeSpaceModel>(note_);
    }
    list_ = new ReportView(*model_, this);
    list_->setObjectName(QStringLiteral("freeLines"));
    list_->setAccessibleName(QStringLiteral("Free space"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    if (loader_) {
        // A line whose block was missing was painted as a placeholder; painting again asks the
        // model for it once more, now that the block is kept.
        connect(loader_.get(), &FreeSpaceLoader::arrived, list_->viewport(),
                qOverload<>(&QWidget::update));
        // A part's totals may wait for the block where it starts or ends.
        if (runs_->rom() != nullptr && !runs_->rom()->parts().empty())
            connect(loader_.get(), &FreeSpaceLoader::arrived, this,
                    [this] { summary_->setText(summary()); });
        connect(loader_.get(), &FreeSpaceLoader::failed, this, [this](const QString& message) {
            problem_ = message;
            summary_->setText(summary());
            list_->viewport()->update();
        });
    }
    if (old)
        delete layout_->replaceWidget(old, list_); // the layout hands back the old widget's item
    else
        layout_->addWidget(list_, 1);
    // A new widget joins the end of the window's tab chain; the list belongs under the choosers.
    setTabOrder(countButton_, list_);
    delete old;
    list_->show();
    oldModel.reset();
    oldLoader.reset();
    // Comes before the summary is set, so that a refusal to start the call already shows there as
    // problem_.
    startPadding();
    summary_->setText(summary());
    // While only a note is shown the kept place waits for the list of runs. It is used once, and
    // the selection and scroll position are set after the current row so that they have the last
    // word. A row beyond the new list is skipped.
    if (runs_ && kept_) {
        if (kept_->current >= 0 && kept_->current < list_->rowCount())
            list_->setCurrentRow(kept_->current, false);
        list_->keepSelection(kept_->selected);
        list_->verticalScrollBar()->setValue(kept_->scrolled);
        kept_.reset();
    }
    if (focused)
        list_->setFocus();
    // The old list is already deleted here, so a receiver that held a pointer to it must change to
    // the new one without touching the old.
    Q_EMIT listReplaced(list_);
}

std::optional<FreeSpacePage::Place> FreeSpacePage::place() const {
    // A note has no place worth keeping, and nothing is given for it.
    if (!runs_)
        return std::nullopt;
    return Place{list_->currentRow(), list_->selection(), list_->verticalScrollBar()->value()};
}

void FreeSpacePage::keepPlace(Place place) {
    kept_ = std::move(place);
    // Rebuilding the list is what applies the place. Without runs it stays in kept_ until a count
    // has finished.
    if (runs_)
        replaceList();
}

void FreeSpacePage::startPadding() {
    // Padding is told only from a ROM, and with no free bytes there is nothing to add up, so no
    // thread is started.
    if (!runs_ || runs_->rom() == nullptr || runs_->totals().bytes == 0)
        return;
    // A new flag for each call: the one before was set by replaceList() and must stay set for a
    // call that is still reading.
    paddingStop_ = std::make_shared<std::atomic<bool>>(false);
    try {
        paddingCall_ = std::make_unique<PaddingCall>(
            [runs = runs_, stop = paddingStop_] {
                return runs->paddingTotals([&stop](std::int64_t) { return !*stop; });
            },
            this, [this] { collectPadding(); });
    } catch (...) {
        problem_ = StartRefusal();
    }
}

void FreeSpacePage::collectPadding() {
    if (!paddingCall_ || !paddingCall_->returned())
        return;
    // Moved out so that the call ends with this function, whether take() gives totals or throws.
    // On a failure padding_ stays empty and the summary shows the reason below its text.
    const std::unique_ptr<PaddingCall> call = std::move(paddingCall_);
    try {
        padding_ = call->take();
    } catch (const ScanError& error) {
        problem_ =
            ShownText(error.path()) + QStringLiteral(": ") + QString::fromStdString(error.reason());
    } catch (const std::bad_alloc&) {
        problem_ = QStringLiteral("Not enough memory to read the ROM's padding");
    }
    summary_->setText(summary());
}

QString FreeSpacePage::summary() const {
    if (!runs_)
        return note_;
    // The loader may have nothing yet for a block the totals need. The text is then made without
    // it and made again when arrived() comes, for a ROM that has parts.
    QString text = Text(FreeSpaceText::SummaryOf(
        *runs_, [this](std::int64_t block) { return loader_->get(block); }, padding_, "\n"));
    if (!problem_.isEmpty())
        text += QLatin1Char('\n') + problem_;
    return text;
}

RowsText FreeSpacePage::linesText() const {
    if (!runs_)
        return [note = note_](qint64, qint64) { return note; };
    // The function holds the runs themselves and neither the page nor its loader, so it can be
    // called on another thread and still works after the list has been replaced.
    return [runs = runs_](qint64 first, qint64 last) {
        if (runs->count() == 0)
            return QStringLiteral("No free runs of at least %1")
                .arg(Text(FreeSpaceText::RunSizeName(runs->choice().size)));
        return Text(runs->text(first, last, "\n"));
    };
}

void FreeSpacePage::showOffset(std::int64_t offset) {
    const qint64 row = model_->rowAt(offset);
    // A row of -1, as when the block has not arrived yet, leaves the current row where it is; the
    // request is not kept for later.
    if (row >= 0)
        list_->setCurrentRow(row, false, ReportView::ScrollHint::PositionAtCenter);
}

QString FreeSpacePage::freeNote(qint64 firstBank, qint64 banks) const {
    if (!runs_)
        return {};
    // The range is half open, from up to but without to, and ends at the log's length when the
    // last bank is cut short.
    const std::int64_t from = firstBank * BankSize;
    const std::int64_t to =
        std::min<std::int64_t>(runs_->index().length(), (firstBank + banks) * BankSize);
    std::int64_t bytes = 0;
    // Testing from < to keeps an empty range, or one past the end of the log, out of the loop; the
    // note then tells of 0 bytes.
    for (std::int64_t block = FreeSpaceRuns::BlockAt(from);
         from < to && block <= FreeSpaceRuns::BlockAt(to - 1); ++block) {
        const std::int64_t begin = block * FreeBlockSize;
        const std::int64_t end = std::min(begin + FreeBlockSize, runs_->index().length());
        // A block wholly inside the range is summed from the index without a read. Only the blocks
        // at the two ends can be cut by it, so at most two have to be loaded.
        if (from <= begin && end <= to) {
            bytes += runs_->index().bytesIn(block, choice_);
            continue;
        }
        const FreeSpaceRuns::BlockRuns blockRuns = loader_->get(block);
        if (!blockRuns)
            return QStringLiteral("free bytes being read");
        for (const FreeRun& run : *blockRuns)
            bytes +=
                std::max<std::int64_t>(0, std::min(run.last + 1, to) - std::max(run.first, from));
    }
    return QStringLiteral("%1 %2 free in runs of at least %3")
        .arg(bytes)
        .arg(bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
             Text(FreeSpaceText::RunSizeName(choice_.size)));
}

QStringList FreeSpacePage::WidestLines(std::int64_t length, const RomCheck* rom) {
    return FreeSpaceModel::WidestLines(length, rom);
}

} // namespace banksift
