/*
 * Builds the main window and ties its controls together: choosing a drive moves the folder list,
 * and a move of the folder list updates the drive and refills the log box. The button scans the
 * chosen log and passes the report or the error to the presenter. Logs are carried in two forms,
 * text for display and native bytes for finding the file, because a name may not survive
 * conversion to text and back.
 */
#include "window/Form1.h"

#include "window/DirectoryList.h"
#include "window/DriveSelector.h"
#include "window/FileList.h"
#include "window/LogName.h"
#include "window/NativeName.h"
#include "window/ScanRunner.h"
#include "window/StartFolder.h"

#include "scan/ScanError.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

namespace banksift {

namespace {

// Returns the widget with its own type, so that one expression can create, name and place it. The
// object name is what findChild looks for.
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

} // namespace

Form1::Form1(MessagePresenter* presenter, QWidget* parent)
    : QWidget(parent), presenter_(presenter ? presenter : &dialogs_) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("BankSift"));
    setWindowIcon(AppIcon());
    setFixedSize(320, 346);

    label1 = Place(new QLabel(QStringLiteral("CDL File"), this), "label1", 16, 200, 97, 17);
    cmbCDL = Place(new QComboBox(this), "cmbCDL", 24, 224, 273, 21);
    Label2 = Place(new QLabel(QStringLiteral("NSF File"), this), "Label2", 16, 248, 97, 17);
    cmbNSF = Place(new QComboBox(this), "cmbNSF", 24, 272, 273, 21);
    const std::string start = StartFolder();
    Drive1 = Place(new DriveSelector(start, this), "Drive1", 24, 8, 273, 21);
    Dir1 = Place(new DirectoryList(this), "Dir1", 24, 40, 273, 156);
    File1 = Place(new FileList(this), "File1", 280, 304, 17, 19);
    cmdGetUnused = Place(new QPushButton(QStringLiteral("Get Unused Banks"), this), "cmdGetUnused",
                         96, 312, 121, 25);

    label1->setBuddy(cmbCDL);
    Label2->setBuddy(cmbNSF);
    Label2->hide();
    cmbNSF->hide();
    // File1 stays hidden but is still in use, since RefreshLogList picks the logs from its
    // entries.
    File1->hide();
    Drive1->setAccessibleName(QStringLiteral("Drive"));
    Dir1->setAccessibleName(QStringLiteral("Folder"));
    setTabOrder(cmbCDL, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, cmdGetUnused);

    connect(Drive1, &DriveSelector::change, this, &Form1::Drive1Change);
    // Slots run in the order they were connected, so the drive already matches the new folder when
    // Dir1Change refills the logs.
    connect(Dir1, &DirectoryList::change, this,
            [this] { Drive1->followDirectory(Dir1->nativePath()); });
    connect(Dir1, &DirectoryList::change, this, &Form1::Dir1Change);
    connect(Dir1, &DirectoryList::error, this, &Form1::showError);
    connect(cmdGetUnused, &QPushButton::clicked, this, &Form1::cmdGetUnusedClick);

    // Dir1 shows the start directory without a Change or an error box: Load lists its logs, once.
    const QSignalBlocker quiet(Dir1);
    // The blocker lasts to the end of the constructor, so neither signal reaches the slots above.
    // Drive1 needs no update, as it was created with the same start folder.
    Dir1->setPath(start);
    Load();
}

void Form1::Load() { RefreshLogList(); }

void Form1::Drive1Change() {
    // When the folder cannot be shown, Dir1's error signal has already brought up the message, and
    // the drive box is then set back to match the list.
    if (!Dir1->setPath(Drive1->currentDirectory()))
        Drive1->followDirectory(Dir1->nativePath()); // stay on the volume still shown
}

void Form1::Dir1Change() { RefreshLogList(); }

void Form1::cmdGetUnusedClick() {
    if (cmbCDL->count() == 0)
        return;
    // The native folder and name identify the log, while the item's text is passed along as its
    // readable name.
    const ScanOutcome outcome =
        RunScan(this, nativeDirectory(), nativeLogName(), cmbCDL->itemText(cmbCDL->currentIndex()));
    // A report takes precedence over an error, and an outcome with neither shows nothing.
    if (outcome.report)
        presenter_->showReport(this, QString::fromStdString(outcome.report->title),
                               QString::fromStdString(outcome.report->text));
    else if (outcome.error)
        showError(ScanErrorMessage(*outcome.error));
}

// File1 takes the files of the listing that moved Dir1, so both always show the same folder.
void Form1::RefreshLogList() {
    File1->setPath(Dir1->nativePath(), Dir1->files());
    cmbCDL->clear();
    cmbNSF->clear();
    QList<QStandardItem*> logs;
    for (int i = 0; i < File1->count(); ++i) {
        const std::string name = File1->nativeEntry(i);
        // The test is made on the native name, so a lossy conversion for display cannot hide a log
        // or add one.
        if (!IsLogName(name))
            continue;
        auto* log = new QStandardItem(File1->entry(i));
        // The raw bytes travel with the item, and nativeLogName reads them back from the same
        // role.
        log->setData(QByteArray::fromStdString(name), NativeNameRole);
        logs.append(log);
    }
    // One insertion for the whole list, however many logs the folder holds.
    qobject_cast<QStandardItemModel*>(cmbCDL->model())->invisibleRootItem()->appendRows(logs);
    // The scan works on the current item, so the first log is chosen whenever there is one.
    if (cmbCDL->count() > 0)
        cmbCDL->setCurrentIndex(0);
    cmbNSF->setEnabled(false);
}

std::string Form1::nativeDirectory() const { return Dir1->nativePath(); }

std::string Form1::nativeLogName() const {
    // With nothing selected the index is -1, the data is invalid, and the result is an empty
    // string.
    return cmbCDL->itemData(cmbCDL->currentIndex(), NativeNameRole).toByteArray().toStdString();
}

QString Form1::ScanErrorMessage(const ScanError& error) {
    const QString verb = error.operation() == ScanError::Operation::Open
                             ? QStringLiteral("Cannot open %1: %2")
                             : QStringLiteral("Cannot read %1: %2");
#ifdef _WIN32
    // The reason is read as UTF-8 on Windows and in the locale's encoding elsewhere.
    const QString reason = QString::fromStdString(error.reason());
#else
    const QString reason = QString::fromLocal8Bit(error.reason());
#endif
    // Path and reason are filled in together, so a percent sign in the path is not taken for a
    // placeholder.
    return verb.arg(ShownText(error.path()), reason);
}

void Form1::showError(const QString& message) { presenter_->showError(this, message); }

} // namespace banksift
