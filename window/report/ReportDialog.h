#pragma once

#include "scan/BankMap.h"
#include "scan/Rom.h"
#include "window/messages/MessagePresenter.h"
#include "window/report/ReportCopy.h"
#include "window/report/ReportSave.h"
#include "window/threads/BlockingCall.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class QLabel;
class QPushButton;
class QTimer;
class QMenu;
class QTabBar;

namespace banksift {

class BankMapView;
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

    // The ROM that "ROM…" chose and checked, none for "No ROM"; empty until then.
    std::shared_ptr<const RomCheck> chosenRom() const { return chosenRom_; }

    // Checks the ROM at the native path off the window's thread, then ends with RomChosen; an
    // empty path takes no ROM.
    void useRom(const std::string& nativePath);

    // The copy to the clipboard, for its progress and end.
    ReportCopy& copier() const { return *copy_; }

    FreeSpacePage& freeSpace() const { return *freeSpace_; }

Q_SIGNALS:
    // Once for each save that was begun.
    void saveEnded(bool saved);

private:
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
