/*
 * Drives the volume box, folder list and log box with simulated mouse and key input and checks
 * that they stay in step. Two temporary folders are registered as volumes before the window opens;
 * the tests then compare the folder path, the log names, the reported errors and how often the
 * file list's model was reset. A count of one means a single refresh for one action, and zero
 * means the window was left alone. The mount source is set through a static function, so it has to
 * be cleared again after a test.
 */
#include "ComboEntries.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/DriveSelector.h"
#include "window/navigation/FileList.h"
#include "window/navigation/NativeName.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

namespace banksift::test {

// Shows the real boxes and counts the reports.
class RealBoxes final : public MessagePresenter {
public:
    // The count goes up before the box is shown, so it says that a report was asked for, not that
    // its box has closed.
    void showReport(QWidget* parent, const BankMap& banks, const ShownLog& log) override {
        ++reports;
        real.showReport(parent, banks, log);
    }
    void showError(QWidget* parent, const QString& message) override {
        real.showError(parent, message);
    }

    DialogPresenter real;
    int reports = 0;
};

// Two folders stand in for two volumes: alpha holds logs and a subfolder, beta one log.
class NavigationTest : public WindowTest {
    Q_OBJECT

private:
    // The form has to exist first, because the controls are looked up in it by object name.
    // keyboardAlone() builds its own form and leaves drive, logs and refreshes unset.
    void openWindow() {
        openForm();
        drive = form->findChild<DriveSelector*>(QStringLiteral("Drive1"));
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
        // Attached after the form has opened, so the resets of the first fill are not counted.
        refreshes = std::make_unique<QSignalSpy>(
            form->findChild<FileList*>(QStringLiteral("File1"))->model(),
            &QAbstractItemModel::modelReset);
    }

    QStringList logNames() const { return ComboEntries(logs); }

    // Gives null when no entry has exactly this text, so callers can also use it to test that an
    // entry is there.
    QListWidgetItem* dirEntry(const QString& text) const {
        const auto found = dir->findItems(text, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.first();
    }

    // As a real double click arrives: press, release, press, double click, release.
    void doubleClick(const QString& text) {
        // A failed check returns from this helper alone; the calling test runs on to its own
        // checks, though it is already marked as failed.
        QListWidgetItem* item = dirEntry(text);
        QVERIFY2(item, qPrintable(text));
        QWidget* viewport = dir->viewport();
        // Worked out before the first event is sent: opening the folder may rebuild the list, and
        // item must not be used after that.
        const QPoint centre = dir->visualItemRect(item).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
        QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
        QMouseEvent doubleClickEvent(QEvent::MouseButtonDblClick, centre,
                                     viewport->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                                     Qt::NoModifier);
        // sendEvent() delivers before it returns, so callers can check the new folder straight
        // away.
        QApplication::sendEvent(viewport, &doubleClickEvent);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre);
    }

    void click() {
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("cmdGetUnused")),
                          Qt::LeftButton);
    }

    // On the closed box an arrow key moves the choice by one entry, so Down goes from alpha to
    // beta and Up goes back.
    void chooseVolume(Qt::Key key) {
        drive->setFocus();
        QTest::keyClick(drive, key);
    }

    QString alpha;
    QString beta;
    DriveSelector* drive = nullptr;
    DirectoryList* dir = nullptr;
    QComboBox* logs = nullptr;
    std::unique_ptr<QSignalSpy> refreshes;

    void prepare() override {
        alpha = folder->makeFolder(QStringLiteral("alpha"));
        beta = folder->makeFolder(QStringLiteral("beta"));
        folder->write(QStringLiteral("alpha/top.cdl"));
        folder->write(QStringLiteral("alpha/sub/b.cdl"));
        folder->write(QStringLiteral("alpha/sub/a.cdl"));
        folder->write(QStringLiteral("beta/beta.cdl"));
        // Set before a window is built, so that its volume box lists these folders and not the
        // machine's own volumes. The function captures this, so release() has to drop it before
        // the fixture goes.
        DriveSelector::setMountSource([this] {
            // The order matters to chooseVolume(). Alpha has a label and beta an empty one, which
            // covers both ways of showing a volume.
            return std::vector<DriveSelector::Mount>{{alpha, QStringLiteral("Alpha")}, {beta, {}}};
        });
        enterFolder(alpha);
    }

    void release() override {
        // The spy watches a model found through the form, so it goes before the form does.
        refreshes.reset();
        form.reset();
        DriveSelector::setMountSource({});
    }

private Q_SLOTS:

    void listShowsChainThenSubfolders() {
        // The three names tell the sort orders apart: plain text order would put sub10 before
        // Sub9, and a case-sensitive one would put Sub9 first. Expected is sub, Sub9, sub10, with
        // case ignored and digits compared as numbers.
        folder->makeFolder(QStringLiteral("alpha/sub10"));
        folder->makeFolder(QStringLiteral("alpha/Sub9"));
#ifndef _WIN32 // Windows hides by an attribute, and lists hidden folders (WindowsFolderTest)
        folder->makeFolder(QStringLiteral("alpha/.hidden"));
#endif
        openWindow();
        QStringList texts;
        for (int i = 0; i < dir->count(); ++i)
            texts.append(dir->item(i)->text());
        QStringList chain;
        // Walks from alpha up to the root, putting each name in front: /tmp/x/alpha gives "/",
        // "tmp", "x", "alpha". The root needs its own case because dirName() of "/" is empty, and
        // the break is what ends the loop.
        for (QDir up(alpha);; up.cdUp()) {
            chain.prepend(up.isRoot() ? QDir::toNativeSeparators(up.absolutePath()) : up.dirName());
            if (up.isRoot())
                break;
        }
        QCOMPARE(texts, chain + QStringList({"sub", "Sub9", "sub10"}));
        QCOMPARE(dir->currentItem()->text(), QStringLiteral("alpha"));
        QCOMPARE(drive->currentText(),
                 QStringLiteral("%1  [Alpha]").arg(QDir::toNativeSeparators(alpha)));
    }

    void openSubfolderAndReturn() {
        openWindow();
        QCOMPARE(logNames(), QStringList{"top.cdl"});
        doubleClick(QStringLiteral("sub"));
        QCOMPARE(dir->path(), ChildPath(alpha, QStringLiteral("sub")));
        // prepare() writes b.cdl before a.cdl, so this order comes from sorting and not from the
        // order of creation.
        QCOMPARE(logNames(), (QStringList{"a.cdl", "b.cdl"}));
        QCOMPARE(logs->currentIndex(), 0);

        // Alpha has one log, so index 1 cannot carry over and the choice has to go back to 0.
        logs->setCurrentIndex(1);
        dir->setFocus();
        dir->setCurrentItem(dirEntry(QStringLiteral("alpha")));
        QTest::keyClick(dir, Qt::Key_Return);
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(logNames(), QStringList{"top.cdl"});
        QCOMPARE(logs->currentIndex(), 0);
        // One reset for going into sub and one for coming back; a folder change that refreshed
        // twice would show here.
        QCOMPARE(refreshes->count(), 2);
        QVERIFY(presenter.errors.isEmpty());
    }

    void driveChangeRefreshesOnceAndVolumesKeepTheirFolders() {
        openWindow();
        doubleClick(QStringLiteral("sub"));
        refreshes->clear();

        chooseVolume(Qt::Key_Down);
        QCOMPARE(dir->path(), beta);
        QCOMPARE(logNames(), QStringList{"beta.cdl"});
        // Choosing a volume changes both the volume and the folder, yet the file list may be
        // filled just once.
        QCOMPARE(refreshes->count(), 1);

        chooseVolume(Qt::Key_Up);
        // The window returns to sub, where this volume was left, and not to alpha itself. The
        // count below is 2 because it was not cleared in between.
        QCOMPARE(dir->path(), ChildPath(alpha, QStringLiteral("sub")));
        QCOMPARE(logNames(), (QStringList{"a.cdl", "b.cdl"}));
        QCOMPARE(refreshes->count(), 2);
    }

    void vanishedVolumeLeavesWindowAsItWas() {
        openWindow();
        // Removed after the window has listed the volumes, so beta can still be chosen and fails
        // when it is opened.
        QVERIFY(QDir(beta).removeRecursively());
        refreshes->clear();
        chooseVolume(Qt::Key_Down);
        QCOMPARE(
            presenter.errors,
            QStringList{
                QStringLiteral("Cannot open the folder %1: %2").arg(beta, MissingFolderReason())});
        QCOMPARE(dir->path(), alpha);
        // The key press had already moved the box to beta, so the failure has to set it back to
        // alpha.
        QCOMPARE(drive->drive(), alpha);
        QCOMPARE(logNames(), QStringList{"top.cdl"});
        QCOMPARE(refreshes->count(), 0);

        // The refused volume must not block later moves within the old one.
        doubleClick(QStringLiteral("sub"));
        QCOMPARE(logNames(), (QStringList{"a.cdl", "b.cdl"}));
    }

    void volumesAreReadAgainWhenTheListOpens() {
        openWindow();
        doubleClick(QStringLiteral("sub"));
        const QString gamma = folder->makeFolder(QStringLiteral("gamma"));
        // gamma is captured by value because the source stays set after this function returns,
        // until release() clears it.
        DriveSelector::setMountSource([this, gamma] {
            return std::vector<DriveSelector::Mount>{{alpha, QStringLiteral("Alpha")}, {gamma, {}}};
        });
        // Opening the list is what reads the volumes again. Beta gives way to gamma, which has no
        // label and so shows as a bare path, while alpha stays chosen.
        drive->showPopup();
        drive->hidePopup();
        QCOMPARE(drive->count(), 2);
        QCOMPARE(drive->itemText(1), QDir::toNativeSeparators(gamma));
        QCOMPARE(drive->drive(), alpha);

        chooseVolume(Qt::Key_Down);
        QCOMPARE(dir->path(), gamma);
        chooseVolume(Qt::Key_Up);
        // The folder remembered for alpha survives the rebuilt volume list.
        QCOMPARE(dir->path(), ChildPath(alpha, QStringLiteral("sub")));
    }

    // The whole job from the keyboard, the report in the real dialog.
    void keyboardAlone() {
        folder->write(QStringLiteral("beta/inner/inner.cdl"), LogOfBanks({false}));
        RealBoxes boxes;
        form = std::make_unique<Form1>(&boxes);
        form->show();
        // focusWidget() is null while no window of the application is active, and the keys below
        // are sent to whatever it returns.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(StartFolderShown(*form));
        dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        // Keys go to the widget that has the focus, not to a named one, so a wrong tab order makes
        // the test fail.
        const auto key = [](Qt::Key pressed) {
            QTest::keyClick(QApplication::focusWidget(), pressed);
        };

        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmbCDL"));
        key(Qt::Key_Tab);
        key(Qt::Key_Down);
        QCOMPARE(dir->path(), beta);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dir);
        // The current row is beta, the last of the parent chain, so Down lands on inner, the one
        // subfolder below it.
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(dir->path(), ChildPath(beta, QStringLiteral("inner")));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("cmdGetUnused"));

        QString shownTitle;
        // Started before the key that asks for the report, because a modal box may run its own
        // event loop and hold up the code after that key.
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            // Escape once the box has the keyboard, as a user sees it come up and presses the key.
            QWidget* box = QApplication::activeModalWidget();
            // isAncestorOf() is false for a null focus widget, so a box that has no focus yet is
            // tried again at the next tick.
            if (box && box->isAncestorOf(QApplication::focusWidget())) {
                // Stopped and the title read before Escape goes out: the box may be gone
                // afterwards, and a later tick must not send a second Escape.
                closer.stop();
                shownTitle = box->windowTitle();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        });
        closer.start(10);
        key(Qt::Key_Space);
        QTRY_COMPARE(shownTitle, QStringLiteral("Unused Banks"));
        QTRY_COMPARE(boxes.reports, 1);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void unlistableStartStillShowsTheWayUp() {
        DirectoryList list;
        QSignalSpy errors(&list, &DirectoryList::error);
        const QString missing = ChildPath(alpha, QStringLiteral("missing"));
        // With no folder shown before, a failed setPath() still takes the path and lists its
        // parents, so the user can climb out. The last row is missing and the one before it alpha.
        QVERIFY(!list.setPath(NativeFromText(missing)));
        QCOMPARE(errors.count(), 1);
        QCOMPARE(list.path(), missing);
        QCOMPARE(list.currentItem()->text(), QStringLiteral("missing"));
        QCOMPARE(list.item(list.count() - 2)->text(), QStringLiteral("alpha"));

        QVERIFY(list.setPath(NativeFromText(alpha)));
        // Now a folder is shown, so the same failure keeps it instead of moving to the missing
        // one.
        QVERIFY(!list.setPath(NativeFromText(missing)));
        QCOMPARE(list.path(), alpha);
    }

    void deletedFolderLeavesWindowAsItWas() {
        openWindow();
        QVERIFY(QDir(ChildPath(alpha, QStringLiteral("sub"))).removeRecursively());
        doubleClick(QStringLiteral("sub"));
        QCOMPARE(presenter.errors, QStringList{QStringLiteral("Cannot open the folder %1: %2")
                                                   .arg(ChildPath(alpha, QStringLiteral("sub")),
                                                        MissingFolderReason())});
        QCOMPARE(dir->path(), alpha);
        // The double click had made sub the current entry, so the failure has to move the mark
        // back to alpha.
        QCOMPARE(dir->currentItem()->text(), QStringLiteral("alpha"));
        QCOMPARE(logNames(), QStringList{"top.cdl"});
    }

    // A folder that opens but whose listing then breaks off, as a flaky share does.
    void failedListingLeavesAllThreeControlsOnTheOldFolder() {
        folder->write(QStringLiteral("alpha/zeta.cdl"));
        openWindow();
        const QString sub = ChildPath(alpha, QStringLiteral("sub"));
        // Only sub fails; other paths are really read. The function is kept by the list beyond
        // this scope, hence the copy of sub.
        dir->setListingFunction([sub](std::string_view path) {
            if (QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())) != sub)
                return ReadFolder(path);
            FolderContents broken;
            broken.error = QStringLiteral("Cannot open the folder %1: Input/output error").arg(sub);
            return broken;
        });
        // Picks zeta.cdl, the second log, because a needless refill would show by falling back to
        // index 0.
        logs->setCurrentIndex(1);
        const auto* files = form->findChild<FileList*>(QStringLiteral("File1"));
        // Copies the entries now, so that the comparison below is with the state before the
        // failure.
        const QStringList filesBefore = [files] {
            QStringList entries;
            for (int i = 0; i < files->count(); ++i)
                entries.append(files->entry(i));
            return entries;
        }();
        refreshes->clear();

        doubleClick(QStringLiteral("sub"));
        QCOMPARE(
            presenter.errors,
            QStringList{QStringLiteral("Cannot open the folder %1: Input/output error").arg(sub)});
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(dir->currentItem()->text(), QStringLiteral("alpha"));
        QVERIFY(dirEntry(QStringLiteral("sub")));
        QCOMPARE(refreshes->count(), 0);
        QCOMPARE(files->path(), NativeFromText(alpha));
        QCOMPARE(files->count(), filesBefore.size());
        for (int i = 0; i < files->count(); ++i)
            QCOMPARE(files->entry(i), filesBefore[i]);
        QCOMPARE(logNames(), (QStringList{"top.cdl", "zeta.cdl"}));
        QCOMPARE(logs->currentIndex(), 1);

        // The chosen name and the folder must still belong together: zeta.cdl exists in alpha and
        // not in sub, so a half-done move would add an error instead of a report.
        click();
        QTRY_COMPARE(presenter.reports.size(), 1); // alpha's zeta.cdl, which exists
        QCOMPARE(presenter.errors.size(), 1);
    }

    // Nothing changed, so the list and the user's choice in it stay.
    void noChangeKeepsTheChoice_data() {
        QTest::addColumn<bool>("viaVolume");
        QTest::newRow("re-open the shown folder") << false;
        QTest::newRow("re-choose the shown volume") << true;
    }

    void noChangeKeepsTheChoice() {
        QFETCH(bool, viaVolume);
        folder->write(QStringLiteral("alpha/zeta.cdl"));
        openWindow();
        logs->setCurrentIndex(1);
        refreshes->clear();
        if (viaVolume) {
            // Choosing the entry that is already current still makes QComboBox emit activated(),
            // so the window hears of it and has to see that nothing changed.
            drive->showPopup();
            QAbstractItemView* popup = drive->view();
            QTRY_VERIFY(popup->isVisible());
            QCOMPARE(popup->currentIndex().row(), drive->currentIndex());
            QTest::keyClick(popup, Qt::Key_Return);
            QTRY_VERIFY(!popup->isVisible());
            QCOMPARE(drive->drive(), alpha);
        } else {
            dir->setFocus();
            QCOMPARE(dir->currentItem()->text(), QStringLiteral("alpha"));
            // The current entry is the folder already shown, so Return asks to open it once more.
            QTest::keyClick(dir, Qt::Key_Return);
        }
        QCOMPARE(dir->path(), alpha);
        QCOMPARE(refreshes->count(), 0);
        QCOMPARE(logNames(), (QStringList{"top.cdl", "zeta.cdl"}));
        QCOMPARE(logs->currentIndex(), 1);
        QVERIFY(presenter.errors.isEmpty());
    }
};

} // namespace banksift::test

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found and linked.
QTEST_MAIN(banksift::test::NavigationTest)
#include "NavigationTest.moc"
