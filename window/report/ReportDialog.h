#pragma once

#include "scan/BankMap.h"
#include "scan/BankScan.h"
#include "window/messages/MessagePresenter.h"
#include "window/report/ReportCopy.h"

#include <QDialog>
#include <QStringList>
#include <functional>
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

template <typename Result> class BlockingCall;
class BankMapView;
class FreeSpacePage;
class RangesModel;
class ReportModel;
class ReportView;

// A message box for reports of any length: a picture of the bank map above the report's lines; it
// keeps the bank map, not the text, fits the screen and scrolls past a screenful. The lines show
// in three views: "Banks", the report's own, "Ranges", the runs of unused banks, and "Free space",
// the runs of never-accessed bytes.
class ReportDialog : public QDialog {
    Q_OBJECT

public:
    enum View { BanksView, RangesView, FreeSpaceView };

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

    // Makes the line of bank current in both views and scrolls to it, leaving the selection as it
    // is; does nothing when a view lists no bank.
    void showBank(qint64 bank);

    // One log of the report, with its own verdicts.
    struct ReportLog {
        ShownLog log;
        BankMap banks;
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
    // Takes the log at index out of the report; the last one stays.
    void removeLog(int index);
    // True from addLogs until its logs are read.
    bool readingLogs() const noexcept { return reading_ != nullptr; }
    // What the report says of its logs: those it could not add, and those shorter than others.
    QString logNotes() const;

    // The copy to the clipboard, for its progress and end.
    ReportCopy& copier() const { return *copy_; }

    FreeSpacePage& freeSpace() const { return *freeSpace_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Reading;
    void chooseLogs();
    void takeReading();
    void combine();
    void replaceBanks(BankMap banks);
    void setUpViews();
    void showLogs();
    QString usedIn(qint64 bank) const;
    void fitToScreen();
    void openMenu(QWidget* widget, QPoint position);
    void connectList(ReportView* list);
    bool readsLog() const;
    ReportView* shownList() const;
    qint64 shownLineCount() const;
    // The rows of a view's lines, joined by line feeds; safe on any thread.
    RowsText linesOf(View view) const;

    std::shared_ptr<const BankMap> banks_;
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
    std::unique_ptr<BlockingCall<std::vector<std::shared_ptr<Reading>>>> reading_;
    QLabel* logsLine_ = nullptr;
    QLabel* notes_ = nullptr;
    QPushButton* addLogs_ = nullptr;
    QToolButton* removeLog_ = nullptr;
};

} // namespace banksift
