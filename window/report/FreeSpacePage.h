#pragma once

#include "scan/FreeSpace.h"
#include "window/report/ReportCopy.h"
#include "window/report/RowSelection.h"
#include "window/threads/BlockingCall.h"

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace banksift {

class FreeSpaceLoader;
class FreeSpaceModel;
class ReportView;

// The Free space view: the runs of never-accessed bytes of at least the chosen size, within banks
// of the chosen size, with their summary. The log is read once more, off the window's thread,
// the first time the view is shown, and again when a run size shorter than that read counted is
// chosen, with its progress and a Cancel button; a run's line is made from its block, read again
// when it is shown. The sizes chosen are kept for the session.
class FreeSpacePage : public QWidget {
    Q_OBJECT

public:
    explicit FreeSpacePage(QWidget* parent = nullptr);
    ~FreeSpacePage() override;
    FreeSpacePage(const FreeSpacePage&) = delete;
    FreeSpacePage& operator=(const FreeSpacePage&) = delete;

    // The log to count, as the system names it, where its flags start, and how many flags its
    // bank scan found.
    void setLog(std::string nativePath, std::int64_t flagsOffset, std::int64_t length);
    // The ROM whose offsets and bytes each line gives; none unless set.
    void setRom(std::shared_ptr<const RomCheck> rom);

    // Opens the flags to count, off the window's thread; it throws ScanError when they cannot
    // be read. For several logs read as one, whose banks used says (as the combined banks do).
    using SourceOpener = std::function<std::shared_ptr<const FlagSource>()>;
    void setSource(SourceOpener open, BankVerdict used);
    // The free space counted with the banks, shown at once in place of a count of its own; none
    // that lacks the run size chosen, which is then counted when the view is shown.
    void setCounted(std::shared_ptr<const FreeSpaceIndex> index);
    // The sizes chosen last in this session, which a new view starts with.
    static FreeSpaceChoice SessionChoice();

    // Starts the count unless it runs or has ended well; nothing without a log.
    void start();
    void cancel();
    bool counting() const noexcept { return pass_ != nullptr; }
    bool counted() const noexcept { return index_ != nullptr; }

    ReportView* list() const noexcept { return list_; }
    const FreeSpaceModel& model() const noexcept { return *model_; }
    FreeSpaceChoice choice() const noexcept { return choice_; }
    void setChoice(FreeSpaceChoice choice);

    // Where the user was in the lines: the current line, the selected ones, the scroll.
    struct Place {
        qint64 current = -1;
        RowSelection selected;
        int scrolled = 0;
    };
    // Where the lines of runs are now; nothing before they are counted.
    std::optional<Place> place() const;
    // Puts the user back at place once the runs are counted (at once when they are), where the
    // lines still exist: a log counted again after it changed keeps the user's place.
    void keepPlace(Place place);

    // What the view says above its lines: the totals, or why there are none.
    QString summary() const;
    // The runs shown; empty before the count.
    std::shared_ptr<const FreeSpaceRuns> runs() const noexcept { return runs_; }

    // The lines of rows, made from the runs shown, off the window's thread.
    RowsText linesText() const;

    // Makes the line of the first run that ends at or after offset current, as a click on the map
    // asks; waits a moment for its block.
    void showOffset(std::int64_t offset);

    // "3840 bytes free in runs of at least 256 bytes" for the banks from firstBank on, as the map
    // says of a cell; empty before the count. Waits a moment for a block that must be read.
    QString freeNote(qint64 firstBank, qint64 banks) const;

    // The lines any choice may show, for the dialog's width.
    static QStringList WidestLines(std::int64_t length, const RomCheck* rom = nullptr);

Q_SIGNALS:
    // The list was made anew: for another choice, or once the count ended.
    void listReplaced(ReportView* list);
    void countEnded();

private:
    struct Progress {
        std::atomic<std::int64_t> done{0};
        std::atomic<std::int64_t> total{1};
        std::atomic<bool> cancelled{false};
    };
    using Pass = BlockingCall<std::optional<FreeSpaceIndex>>;

    void pollPass();
    void showNote(const QString& note);
    void replaceList();
    // With a ROM, counts off the window's thread what it holds at every run, for the summary.
    void startPadding();
    void collectPadding();

    SourceOpener open_;
    BankVerdict used_;
    std::shared_ptr<const RomCheck> rom_;
    FreeSpaceChoice choice_;
    std::shared_ptr<Progress> progress_;
    std::unique_ptr<Pass> pass_;
    int passFrom_ = 0; // the smallest run size the pass counts
    QTimer poll_;
    std::shared_ptr<const FreeSpaceIndex> index_;
    std::shared_ptr<const FreeSpaceRuns> runs_;
    std::unique_ptr<FreeSpaceLoader> loader_;
    std::unique_ptr<FreeSpaceModel> model_;
    using PaddingCall = BlockingCall<std::optional<PaddingTotals>>;
    std::unique_ptr<PaddingCall> paddingCall_;
    std::shared_ptr<std::atomic<bool>> paddingStop_; // the running count's
    std::optional<PaddingTotals> padding_;           // of the runs shown, once counted
    QString note_;    // in place of the summary, when there are no runs to show
    QString problem_; // a read again that failed
    std::optional<Place> kept_;

    QComboBox* sizes_;
    QComboBox* banks_;
    QLabel* summary_;
    QWidget* progressRow_;
    QProgressBar* bar_;
    QPushButton* countButton_;
    QVBoxLayout* layout_;
    ReportView* list_ = nullptr; // deleted before its model
};

} // namespace banksift
