#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "scan/Rom.h"
#include "window/messages/MessagePresenter.h"
#include "window/report/ReportCopy.h"
#include "window/report/ReportSave.h"
#include "window/scanning/ReadLogs.h"
#include "window/threads/BlockingCall.h"

#include <QDialog>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QTabBar;
class QToolButton;

namespace banksift {

class BankMapView;
class LogFollower;
class FreeSpacePage;
class RangesModel;
class ReportParts;
class RomCheck;
class ReportModel;
class ReportRows;
class ReportView;

// A message box for reports of any length: a picture of the bank map above the report's lines; it
// keeps the bank map, not the text, fits the screen and scrolls past a screenful. The lines show
// in three views: "Banks", the report's own, "Ranges", the runs of unused banks, and "Free space",
// the runs of never-accessed bytes.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    enum View { BanksView, RangesView, FreeSpaceView };

    // What exec() returns when the user chose another ROM, or none, with "ROM…": the report is
    // to be shown again with chosenRom().
    static constexpr int RomChosen = 2;

    explicit ReportDialog(BankMap banks, QWidget* parent = nullptr);
    ~ReportDialog() override;

    ReportDialog(const ReportDialog&) = delete;
    ReportDialog& operator=(const ReportDialog&) = delete;

    std::shared_ptr<const BankMap> banks() const { return banks_; }

    // The log's name shows beside the summary; copies with the log's name start with its path.
    void setLog(const ShownLog& log);
    // Where questions and failures of a copy go; real boxes unless set.
    void setPresenter(MessagePresenter* presenter);

    View shownView() const;
    void showView(View view);

    // The report's lines joined by line feeds.
    QString text() const;
    // The lines of the view shown, joined by line feeds.
    QString shownText() const;

    // The report's lines as its text gives them: each line of the lists closed by CR LF.
    QString reportText() const;

    // The selected lines of the view shown, in order, when there are any, else all its lines.
    void copyToClipboard();
    // The log's path and the summary on a line each, then every line of the view shown.
    void copyWithLogName();
    void selectAll();

    enum class SaveFormat { Text, Csv };
    // Asks where, then saves the view shown there.
    void saveAs();
    // Writes the view shown to path, off the window's thread: as its lines, or as CSV with one row
    // a run after a header row and the log's path. A failure is shown with the path and the
    // system's reason, and the report stays open. Does nothing while a save runs.
    void saveTo(const QString& path, SaveFormat format);

    // Makes the line of bank current in both views and scrolls to it, leaving the selection as it
    // is; does nothing when a view lists no bank.
    void showBank(qint64 bank);

    // One log of the report, with its own verdicts.
    struct ReportLog {
        ShownLog log;
        BankMap banks;
        // False until the log's own banks are read, when the report was read as one first:
        // banks then holds its length and layout, and its verdicts only where no log before it
        // used a bank, which with the others' give the banks of all as one.
        bool ownBanks = true;
    };
    // The logs of the report, the one it was opened with first; with several, a bank is unused
    // only when every log calls it unused, and a byte free only when zero in every log.
    const std::vector<ReportLog>& logs() const { return logs_; }

    // Where "Add logs…" asks for logs: the native paths chosen, none when the user cancels. The
    // platform's own file dialog unless set.
    using LogChooser = std::function<std::vector<std::string>(QWidget* parent)>;
    void setLogChooser(LogChooser chooser);
    // How logs that are added are read; ScanBanks unless set.
    using LogScan = std::function<std::optional<BankMap>(
        std::string_view directory, std::string_view name, const ScanProgress& progress)>;
    void setLogScan(LogScan scan);

    // Reads the logs at the native paths off the window's thread and adds them to the report;
    // a log that cannot be added is said so in the report, which keeps what it shows.
    void addLogs(const std::vector<std::string>& paths);
    // Adds a log already read.
    void addLog(const ShownLog& log, BankMap banks);
    // Adds the logs read together, the first known of them in the report already (read again,
    // their verdicts taken where they changed); with every log of the report among them, the
    // Free space view shows the free space read with them instead of counting it again.
    void addRead(LogsRead read, std::size_t known = 0);
    // Takes the log at index out of the report; the last one stays. While the logs' own banks
    // are read, once they are.
    void removeLog(int index);
    // True while the report, read as one first, reads its logs' own banks: which logs used a bank
    // is not known until then.
    bool readingOwnBanks() const;
    // True from addLogs until its logs are read.
    bool readingLogs() const noexcept { return reading_ != nullptr; }
    // What the report says of its logs: those it could not add, and those shorter than others.
    QString logNotes() const;

    // While the report is shown it follows its logs: one written again is read again, off the
    // window's thread, and the views show its new verdicts in place. Banks used now that no log
    // had used when it joined the report count as newly used.
    qint64 newlyUsedCount() const;
    bool isNewlyUsed(qint64 bank) const;
    // "3 banks newly used since 14:02"; empty while none is.
    QString changesLine() const;
    // The ROM that "ROM…" chose and checked, none for "No ROM"; empty until then.
    std::shared_ptr<const RomCheck> chosenRom() const { return chosenRom_; }

    // Checks the ROM at the native path off the window's thread, then ends with RomChosen; an
    // empty path takes no ROM.
    void useRom(const std::string& nativePath);

    // The copy to the clipboard, for its progress and end.
    ReportCopy& copier() const { return *copy_; }

    FreeSpacePage& freeSpace() const { return *freeSpace_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

Q_SIGNALS:
    // Once for each save that was begun.
    void saveEnded(bool saved);

private:
    void chooseLogs();
    void readOwnBanks();
    bool takeOwnBanks();
    void takeReading();
    void combine();
    void replaceBanks(BankMap banks);
    void setUpViews();
    void showLogs();
    void follow();
    void findNewlyUsed();
    void takeChangedLog(const std::string& path, const BankMap& banks);
    void takeLogTrouble(const std::string& path, const QString& problem);
    QString usedIn(qint64 bank);
    QString touchedIn(std::int64_t first, std::int64_t size);
    void countTouched(std::int64_t first, std::int64_t size);
    QString newlyUsedIn(const ReportRows& rows, qint64 row, bool runs) const;
    void noteLines(ReportView* list);
    void takeTouched();
    // The lines each view shows: the parts' when the log is in parts.
    const ReportRows& bankRows() const;
    const ReportRows& rangeRows() const;
    void fitToScreen();
    void openRomMenu();
    void takeCheckedRom();
    void watchRom();
    SaveContent saveContent(SaveFormat format) const;
    void collectSave();
    void failSave(const QString& path, const QString& reason);
    void openMenu(QWidget* widget, QPoint position);
    void connectList(ReportView* list);
    bool readsLog() const;
    void noteFreeSpaceOnMap();
    ReportView* shownList() const;
    qint64 shownLineCount() const;
    // The rows of a view's lines, joined by line feeds; safe on any thread.
    RowsText linesOf(View view) const;

    std::shared_ptr<const BankMap> banks_;
    std::unique_ptr<ReportParts> parts_; // the header's and the ROM's lines, and any parts
    std::unique_ptr<const ReportModel> model_;
    std::unique_ptr<const RangesModel> ranges_;
    BankMapView* map_;       // deleted before the models and the bank map go
    ReportView* view_;       // likewise
    ReportView* rangesView_; // likewise
    FreeSpacePage* freeSpace_;
    QTabBar* views_ = nullptr;
    QLabel* logName_ = nullptr;
    QMenu* menu_ = nullptr;
    QWidget* buttons_ = nullptr;
    ShownLog log_;
    std::unique_ptr<MessagePresenter> ownPresenter_;
    MessagePresenter* presenter_;
    std::unique_ptr<ReportCopy> copy_; // ends its worker before the models go

    std::vector<ReportLog> logs_;
    QStringList problems_; // logs that could not be added, newest last
    LogChooser chooser_;
    LogScan scan_;
    std::unique_ptr<BlockingCall<std::optional<LogsRead>>> reading_;
    std::size_t readingKnown_ = 0; // logs of the report read again with those added
    int readingGeneration_ = 0;    // the logs' verdicts when that read began
    std::shared_ptr<const FreeSpaceIndex> readFreeSpace_; // for the views made next
    std::vector<std::string> removeOnceRead_; // logs taken out while their own banks are read
    QLabel* logsLine_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* addLogs_ = nullptr;
    QToolButton* removeLog_ = nullptr;
    QLabel* changes_ = nullptr;
    LogFollower* follower_ = nullptr;
    std::map<std::string, BankMap> openedBanks_; // each log's verdicts when it joined the report
    std::map<std::string, QString> troubles_;    // what is wrong with a followed log now
    QTime opened_ = QTime::currentTime();
    BankMap newly_; // the banks newly used, as used ones
    // The bytes each log accessed in a bank, by its first byte and size.
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::int64_t>> touched_;
    std::unique_ptr<BlockingCall<std::vector<std::int64_t>>> counting_;
    std::pair<std::int64_t, std::int64_t> countingBank_{-1, 0};
    int countingGeneration_ = 0;
    int touchedGeneration_ = 0; // one more each time the logs' verdicts change
    QPushButton* romButton_ = nullptr;
    QMenu* romMenu_ = nullptr;
    std::unique_ptr<BlockingCall<RomCheck>> romCheck_; // left to end alone if the dialog goes
    QTimer* romPoll_ = nullptr;
    std::shared_ptr<const RomCheck> chosenRom_;
    // Whether the ROM read is still as it was, asked off the window's thread now and then.
    QTimer* romWatch_ = nullptr;
    std::unique_ptr<BlockingCall<bool>> romLook_;
    bool romChanged_ = false;
    std::unique_ptr<BlockingCall<QString>> save_;
    QString savePath_;
    QTimer savePoll_;
};

} // namespace banksift
