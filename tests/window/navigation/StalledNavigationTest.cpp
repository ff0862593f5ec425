#include "ComboEntries.h"
#include "Gate.h"
#include "WindowTest.h"
#include "window/app/OpenedPath.h"
#include "window/app/StartFolder.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/DriveSelector.h"
#include "window/navigation/FolderWatcher.h"
#include "window/navigation/NativeName.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <memory>

namespace banksift::test {

// Volumes and folders that stop answering, made with gates in front of the system's calls: the
// window opens and stays usable, says which one does not answer, and asks a stuck one only once.
// Two folders stand in for two volumes: alpha, where the window starts, and beta.
class StalledNavigationTest : public WindowTest {
    Q_OBJECT

private:
    void openWindow() {
        openForm();
        drive = form->findChild<DriveSelector*>(QStringLiteral("Drive1"));
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
    }

    void chooseBeta() {
        drive->setFocus();
        QTest::keyClick(drive, Qt::Key_Down);
    }

    // Every listing of the folder at path waits at the gate first.
    void stallListingOf(const QString& path) {
        DirectoryList::setListingSource([gate = gate, path](std::string_view native) {
            if (QFile::decodeName(
                    QByteArray(native.data(), static_cast<qsizetype>(native.size()))) == path)
                gate->pass();
            return ReadFolder(native);
        });
    }

    // The look at the start folder, alpha, waits at the gate first.
    void stallStartFolderLook() {
        SetStartFolderCheck([gate = gate, alpha = alpha](std::string_view path) {
            if (QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))) ==
                alpha)
                gate->pass();
            return true;
        });
    }

    void prepare() override {
        alpha = folder->makeFolder(QStringLiteral("alpha"));
        beta = folder->makeFolder(QStringLiteral("beta"));
        folder->write(QStringLiteral("alpha/top.cdl"));
        folder->write(QStringLiteral("alpha/other.cdl"));
        folder->write(QStringLiteral("beta/beta.cdl"));
        DriveSelector::setMountSource([this] {
            return std::vector<DriveSelector::Mount>{{alpha, {}}, {beta, QStringLiteral("Beta")}};
        });
        gate = std::make_shared<Gate>();
        enterFolder(alpha);
    }

    void release() override {
        gate->open();
        form.reset();
        DriveSelector::setMountSource({});
        DriveSelector::setVolumeQuestion({});
        DriveSelector::setLabelQuestion({});
        DirectoryList::setListingSource({});
        SetStartFolderCheck({});
        Form1::setPathResolver({});
        FolderWatcher::setWatchGate({});
    }

    // Drops the local path onto the window, as a file manager does.
    void dropOnWindow(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = form->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
    }

    QString alpha;
    QString beta;
    std::shared_ptr<Gate> gate; // shared with the calls it holds, which may outlive the test
    DriveSelector* drive = nullptr;
    DirectoryList* dir = nullptr;
    QComboBox* logs = nullptr;

private Q_SLOTS:

    void volumeThatDoesNotAnswerIsListedSo() {
        DriveSelector::setVolumeQuestion([gate = gate, beta = beta](const QString& root) {
            if (root == beta)
                gate->pass();
            return true;
        });
        openWindow();
        QCOMPARE(ComboEntries(logs), (QStringList{"other.cdl", "top.cdl"}));
        QCOMPARE(logs->currentIndex(), 0);
        QCOMPARE(ComboEntries(drive),
                 (QStringList{
                     QDir::toNativeSeparators(alpha),
                     QStringLiteral("%1  [not answering]").arg(QDir::toNativeSeparators(beta))}));
        QCOMPARE(gate->waiting(), 1);

        drive->showPopup(); // the stuck question is not asked again
        drive->hidePopup();
        QCOMPARE(gate->calls(), 1);
        QCOMPARE(drive->drive(), alpha);

        gate->open();
        QTRY_COMPARE(gate->waiting(), 0);
        drive->showPopup();
        drive->hidePopup();
        QCOMPARE(drive->itemText(1),
                 QStringLiteral("%1  [Beta]").arg(QDir::toNativeSeparators(beta)));
        QCOMPARE(gate->calls(), 2);
    }

    // A label is asked off the window's thread too, and one that comes late replaces "not
    // answering" in the list where it stands, without the list being opened again.
    void labelThatComesLateIsShownOnceKnown() {
        DriveSelector::setLabelQuestion([gate = gate, beta = beta](const QString& root) {
            if (root != beta)
                return QStringLiteral("Alpha Disk");
            gate->pass();
            return QStringLiteral("Beta Disk");
        });
        openWindow();
        const QString alphaShown = QDir::toNativeSeparators(alpha);
        const QString betaShown = QDir::toNativeSeparators(beta);
        QCOMPARE(ComboEntries(drive),
                 (QStringList{QStringLiteral("%1  [Alpha Disk]").arg(alphaShown),
                              QStringLiteral("%1  [not answering]").arg(betaShown)}));

        gate->open();
        QTRY_COMPARE(drive->itemText(1), QStringLiteral("%1  [Beta Disk]").arg(betaShown));
        QCOMPARE(gate->calls(), 1);
        QCOMPARE(drive->drive(), alpha);
    }

    void folderThatDoesNotAnswerLeavesWindowAsItWas() {
        stallListingOf(beta);
        openWindow();
        logs->setCurrentIndex(1);
        const QString stuck =
            QStringLiteral("Cannot open the folder %1: it is not answering").arg(beta);

        chooseBeta();
        QCOMPARE(presenter.errors, QStringList{stuck});
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(drive->drive(), alpha);
        QCOMPARE(ComboEntries(logs), (QStringList{"other.cdl", "top.cdl"}));
        QCOMPARE(logs->currentIndex(), 1);

        chooseBeta(); // says so at once, with no second listing stuck beside the first
        QCOMPARE(presenter.errors, (QStringList{stuck, stuck}));
        QCOMPARE(gate->calls(), 1);

        // The released listing still has to read the folder and return before the folder counts
        // as answering again; until then each try says it is not answering.
        gate->open();
        QTRY_COMPARE(gate->waiting(), 0);
        QTRY_VERIFY_WITH_TIMEOUT((chooseBeta(), dir->path() == beta), 10000);
        QCOMPARE(ComboEntries(logs), QStringList{"beta.cdl"});
        QCOMPARE(presenter.errors.count(stuck), presenter.errors.size());
    }

    void startFolderThatDoesNotAnswerStillOpensTheWindow() {
        stallListingOf(alpha);
        openWindow();
        QTRY_COMPARE(
            presenter.errors,
            QStringList{
                QStringLiteral("Cannot open the folder %1: it is not answering").arg(alpha)});
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(dir->currentItem()->text(), QStringLiteral("alpha"));
        QCOMPARE(logs->count(), 0);
    }

    // The look at the start folder does not answer: the window opens in it all the same, without
    // waiting for the look, and lists it when its listing answers.
    void startFolderWhoseLookDoesNotAnswerStillOpensTheWindow() {
        stallStartFolderLook();
        openWindow();
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(ComboEntries(logs), (QStringList{"other.cdl", "top.cdl"}));
        QTRY_COMPARE(gate->waiting(), 1);
        QVERIFY(presenter.errors.isEmpty());
    }

    // The window exists before its start folder has been looked at, so its thread never waits
    // for the look, and shows and follows the folder once the look answers. The button pressed
    // meanwhile reports on the folder's first log then.
    void windowComesBeforeTheStartFolderIsLookedAt() {
        stallStartFolderLook();
        form = std::make_unique<Form1>(&presenter);
        form->show();
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
        QVERIFY(!StartFolderShown(*form));
        QCOMPARE(logs->count(), 0);
        QTRY_COMPARE(gate->waiting(), 1);
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdGetUnused")),
                          Qt::LeftButton);
        gate->open();
        QTRY_VERIFY(StartFolderShown(*form));
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(ComboEntries(logs), (QStringList{"other.cdl", "top.cdl"}));
        QTRY_COMPARE(presenter.logs.size(), 1);
        QCOMPARE(presenter.logs[0].name, QStringLiteral("other.cdl"));
        folder->write(QStringLiteral("alpha/new.cdl")); // and follows it
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"new.cdl", "other.cdl", "top.cdl"}));
        QVERIFY(presenter.errors.isEmpty());
    }

    // A log given or dropped on a mount that does not answer: the window says so once and stays as
    // it was. Given again before it answers, the path is not looked at twice; given again after,
    // it is said at once not to answer, with no second look stuck beside the first.
    void pathThatDoesNotAnswerLeavesWindowAsItWas() {
        Form1::setPathResolver([gate = gate](std::string_view path) {
            gate->pass();
            return ResolveOpenedPath(path);
        });
        openWindow();
        const QString log = ChildPath(beta, QStringLiteral("beta.cdl"));
        const QString stuck = QStringLiteral("Cannot open %1: it is not answering").arg(log);
        form->openPath(NativeFromText(log));
        dropOnWindow(log); // before the look can answer
        QTRY_COMPARE(presenter.errors, QStringList{stuck});
        QTRY_COMPARE(gate->waiting(), 1);
        QCOMPARE(gate->calls(), 1);
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(ComboEntries(logs), (QStringList{"other.cdl", "top.cdl"}));

        dropOnWindow(log);
        QCOMPARE(presenter.errors, (QStringList{stuck, stuck}));
        QCOMPARE(gate->calls(), 1);

        gate->open();
        QTRY_COMPARE(gate->waiting(), 0);
        QTRY_VERIFY((dropOnWindow(log), dir->path() == beta));
        QTRY_COMPARE(logs->currentText(), QStringLiteral("beta.cdl"));
        QCOMPARE(presenter.errors.count(stuck), presenter.errors.size());
    }

    // A folder whose watch does not answer is shown all the same, and the window goes on to
    // follow the next folder shown.
    void folderWhoseWatchDoesNotAnswerLeavesWindowUsable() {
        FolderWatcher::setWatchGate([gate = gate, beta = beta](const std::string& folder) {
            if (QFile::decodeName(QByteArray::fromStdString(folder)) == beta)
                gate->pass();
        });
        openWindow();
        chooseBeta();
        QCOMPARE(dir->path(), beta);
        QCOMPARE(ComboEntries(logs), QStringList{"beta.cdl"});
        QTRY_COMPARE(gate->waiting(), 1);

        drive->setFocus();
        QTest::keyClick(drive, Qt::Key_Up);
        QCOMPARE(dir->path(), alpha);
        folder->write(QStringLiteral("alpha/new.cdl"));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"new.cdl", "other.cdl", "top.cdl"}));
        QCOMPARE(gate->waiting(), 1);
        QVERIFY(presenter.errors.isEmpty());
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::StalledNavigationTest)
#include "StalledNavigationTest.moc"
