#pragma once

#include "window/app/BusyInputFilter.h"
#include "window/app/OpenedPath.h"
#include "window/messages/DialogPresenter.h"
#include "window/scanning/ScanRunner.h"

#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStandardItem;

namespace banksift {

class DirectoryList;
class DriveSelector;
class FileList;
class FolderWatcher;
struct ListedName;
class ScanError;
template <typename Result> class BlockingCall;

// The main window: pick a folder and a log, press the button, read the report.
class Form1 : public QWidget {
    Q_OBJECT

public:
    // Messages go to presenter when given, else to real modal boxes; the window starts in the
    // process's current directory, or in the home folder when that cannot be used. The window
    // exists at once, and shows its start folder once that has been looked at off its thread.
    explicit Form1(MessagePresenter* presenter = nullptr, QWidget* parent = nullptr);

    // As above, scanning with scan and showing the progress dialog dialogDelay after the click.
    Form1(MessagePresenter* presenter, ScanFunction scan, std::chrono::milliseconds dialogDelay,
          QWidget* parent = nullptr);

    ~Form1() override;

    // Shows the native folder, or the folder of the native log with that log chosen, as the
    // program's argument or a drop asks; an error box says why when the path leads nowhere. The
    // path is looked at off the window's thread: one that has not answered within a half second
    // is said not to answer, and while that look stays stuck the path is not looked at again.
    void openPath(const std::string& path);
    // As openPath; when path leads to a log, its report is shown at once, with the logs at the
    // native paths more read into it.
    void openPaths(const std::string& path, const std::vector<std::string>& more);

    // Where every window made from now on resolves the paths it is given; empty restores
    // ResolveOpenedPath. Tests make a path stall.
    static void setPathResolver(std::function<OpenedPath(std::string_view)> resolver);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Load();
    void Drive1Change();
    void Dir1Change();
    void cmdGetUnusedClick();
    void RefreshLogList();
    void fillLogList();
    void appendLogs(const QList<QStandardItem*>& logs);
    void takeFolderChange(const std::string& folder, const std::vector<ListedName>& files);
    void updateLogDetails(const std::vector<ListedName>& files);
    void showChosenDetails();
    void showError(const QString& message);
    void giveUpOpening();
    void takeLook(const std::string& path);
    void showOpenedPath(const OpenedPath& opened);
    void takeFolderFailure(const std::string& folder, const QString& message);
    void takeStartFolder(const std::string& fallback);
    void showStartFolder(const std::string& start);
    void dropStartFolder();

    // The folder shown by Dir1 and the log chosen in cmbCDL, as the file system holds them.
    std::string nativeDirectory() const;
    std::string nativeLogName() const;
    QString displayLogName() const;
    QString displayLogPath() const;
    // The log's whole path as the system names it; empty when it cannot be made.
    std::string nativeLogPath() const;
    void showOutcome(ScanOutcome outcome, const ShownLog& log);
    bool fitsReport(const BankMap& banks, const ShownLog& log);
    void showReport(BankMap banks, const ShownLog& log);
    void showReport(LogsRead read, const ShownLog& log);
    // From the click until its report or error is dismissed, or the scan cancelled.
    bool busy() const { return runner_.busy() || presenting_; }
    void setBusy(bool busy);

    DialogPresenter dialogs_;
    MessagePresenter* presenter_;
    ScanRunner runner_;
    bool presenting_ = false;
    std::vector<std::string> moreLogs_;    // for the next report, from arguments or a drop
    std::vector<std::string> pendingLogs_; // likewise, once the path being opened has answered
    BusyInputFilter inputFilter_;
    std::unique_ptr<BlockingCall<std::string>> startLook_; // until the start folder is shown
    QTimer startWait_; // the start folder's look may take this long before the fallback is shown
    bool pressedEarly_ = false; // the button, before the start folder was shown
    FolderWatcher* watcher_;    // follows the folder shown, so its logs come and go in cmbCDL
    std::function<OpenedPath(std::string_view)> resolver_;
    // Each path given whose look has not returned; a look said not to answer is kept while it is
    // stuck, so that its path is not looked at twice.
    struct PathLook {
        std::unique_ptr<BlockingCall<OpenedPath>> call;
        bool unanswered = false;
    };
    std::map<std::string, PathLook> looks_;
    std::string openingPath_; // the path given last, while its answer is waited for
    QTimer openingWait_;

    QLabel* label1;
    QComboBox* cmbCDL;
    QLabel* Label2;
    QComboBox* cmbNSF;
    DriveSelector* Drive1;
    DirectoryList* Dir1;
    FileList* File1;
    QPushButton* cmdGetUnused;
};

} // namespace banksift
