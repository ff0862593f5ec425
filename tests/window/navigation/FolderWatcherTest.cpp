#include "window/navigation/FolderWatcher.h"

#include "ComboEntries.h"
#include "Gate.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"
#include "window/navigation/NativeName.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <future>

Q_DECLARE_METATYPE(std::vector<banksift::ListedName>)
Q_DECLARE_METATYPE(std::string)

namespace banksift::test {

namespace {

// The names of the files the last listing found.
QStringList LastNames(const QSignalSpy& found) {
    QStringList names;
    for (const ListedName& file : found.last().at(1).value<std::vector<ListedName>>())
        names.append(file.text);
    return names;
}

// Writes the file beside the folder and renames it in: one change to the folder.
void MoveIn(LogFolder& folder, const QString& name, const QString& into) {
    folder.write(name);
    QVERIFY(QFile::rename(folder.filePath(name), ChildPath(into, name)));
}

} // namespace

class FolderWatcherTest : public WindowTest {
    Q_OBJECT

private:
    void openWindow() {
        openForm();
        logs = form->findChild<QComboBox*>(QStringLiteral("cmbCDL"));
    }

    void prepare() override { enterFolder(folder->path()); }

    QComboBox* logs = nullptr;

private Q_SLOTS:
    // The chosen log stays chosen through others coming, going and being renamed; when it goes
    // itself, the first log is chosen.
    void logListFollowsTheFolder() {
        folder->write(QStringLiteral("b.cdl"));
        folder->write(QStringLiteral("d.cdl"));
        openWindow();
        logs->setCurrentIndex(1);

        folder->write(QStringLiteral("a.cdl"));
        folder->write(QStringLiteral("notes.txt"));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"a.cdl", "b.cdl", "d.cdl"}));
        QCOMPARE(logs->currentText(), QStringLiteral("d.cdl"));

        QVERIFY(QFile::rename(folder->filePath(QStringLiteral("b.cdl")),
                              folder->filePath(QStringLiteral("e.CDL"))));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"a.cdl", "d.cdl", "e.CDL"}));
        QCOMPARE(logs->currentText(), QStringLiteral("d.cdl"));

        QVERIFY(QFile::remove(folder->filePath(QStringLiteral("a.cdl"))));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"d.cdl", "e.CDL"}));
        QCOMPARE(logs->currentText(), QStringLiteral("d.cdl"));

        QVERIFY(QFile::rename(folder->filePath(QStringLiteral("d.cdl")),
                              folder->filePath(QStringLiteral("d.cdl.bak"))));
        QTRY_COMPARE(ComboEntries(logs), QStringList{"e.CDL"});
        QCOMPARE(logs->currentIndex(), 0);

        QVERIFY(QFile::remove(folder->filePath(QStringLiteral("e.CDL"))));
        QTRY_VERIFY(ComboEntries(logs).isEmpty());
        QCOMPARE(logs->currentIndex(), -1);
        QVERIFY(presenter.errors.isEmpty());
    }

    // Each log's size and time show as its tooltip, in the open list and on the closed one for the
    // chosen log; a log written again shows its new ones, in place, the list and choice kept.
    void logDetailsFollowTheLogs() {
        const QDateTime earlier(QDate(2026, 12, 26), QTime(14, 2, 7));
        const auto writeLog = [this](const char* name, qsizetype size, const QDateTime& time) {
            // Written beside and renamed over, as emulators and editors save.
            QFile file(folder->write(QStringLiteral("new.tmp"), QByteArray(size, '\1')));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
            file.close();
            QFile::remove(folder->filePath(QLatin1String(name)));
            QVERIFY(file.rename(folder->filePath(QLatin1String(name))));
        };
        writeLog("a.cdl", 10, earlier);
        writeLog("b.cdl", 8192, earlier.addSecs(60));
        openWindow();
        QCOMPARE(ComboEntries(logs), (QStringList{"a.cdl", "b.cdl"}));
        QCOMPARE(logs->currentIndex(), 0);
        QCOMPARE(logs->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("10 bytes, written 2026-12-26 14:02:07"));
        QCOMPARE(logs->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("8 KiB (8,192 bytes), written 2026-12-26 14:03:07"));
        QCOMPARE(logs->toolTip(), QStringLiteral("10 bytes, written 2026-12-26 14:02:07"));
        logs->setCurrentIndex(1);
        QCOMPARE(logs->toolTip(), logs->itemData(1, Qt::ToolTipRole).toString());

        writeLog("b.cdl", 2 * 1024 * 1024 + 1, earlier.addSecs(3600));
        QTRY_COMPARE(logs->toolTip(),
                     QStringLiteral("2 MiB (2,097,153 bytes), written 2026-12-26 15:02:07"));
        QCOMPARE(ComboEntries(logs), (QStringList{"a.cdl", "b.cdl"}));
        QCOMPARE(logs->currentIndex(), 1);
        QCOMPARE(logs->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("10 bytes, written 2026-12-26 14:02:07"));
    }

    // A folder left behind is not followed; the one shown now is, and its refresh chose the first.
    void onlyTheFolderShownIsFollowed() {
        folder->write(QStringLiteral("a.cdl"));
        folder->write(QStringLiteral("b.cdl"));
        folder->makeFolder(QStringLiteral("sub"));
        folder->write(QStringLiteral("sub/x.cdl"));
        openWindow();
        logs->setCurrentIndex(1);
        auto* dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        QVERIFY(dir->setPath(folder->nativePath() + "/sub"));
        QCOMPARE(ComboEntries(logs), QStringList{"x.cdl"});

        folder->write(QStringLiteral("c.cdl"));
        folder->write(QStringLiteral("sub/w.cdl"));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"w.cdl", "x.cdl"}));
        QCOMPARE(logs->currentText(), QStringLiteral("x.cdl"));

        QVERIFY(dir->setPath(folder->nativePath()));
        QCOMPARE(ComboEntries(logs), (QStringList{"a.cdl", "b.cdl", "c.cdl"}));
        QCOMPARE(logs->currentIndex(), 0);
    }

    // The folder shown is deleted: the window says so once and empties the log list; a folder
    // made again at its path is listed and followed.
    void shownFolderThatGoesAndComesBack() {
        folder->write(QStringLiteral("out/a.cdl"));
        openWindow();
        auto* dir = form->findChild<DirectoryList*>(QStringLiteral("Dir1"));
        const QString out = folder->filePath(QStringLiteral("out"));
        QVERIFY(dir->setPath(NativeFromText(out)));
        QCOMPARE(ComboEntries(logs), QStringList{"a.cdl"});

        QVERIFY(QDir(out).removeRecursively());
        const QStringList gone{
            QStringLiteral("Cannot open the folder %1: %2").arg(out, MissingFolderReason())};
        QTRY_COMPARE(presenter.errors, gone);
        QVERIFY(ComboEntries(logs).isEmpty());

        QVERIFY(QDir().mkdir(out));
        folder->write(QStringLiteral("out/b.cdl"));
        QTRY_COMPARE(ComboEntries(logs), QStringList{"b.cdl"});
        folder->write(QStringLiteral("out/c.cdl"));
        QTRY_COMPARE(ComboEntries(logs), (QStringList{"b.cdl", "c.cdl"}));
        QCOMPARE(presenter.errors, gone);
        QCOMPARE(dir->path(), out);
    }

    // A change waits for the rest of the gap since the last listing began, and at least the
    // settling delay, so that a burst of changes is listed once and listings start at least the
    // gap apart. The watcher's clock is the test's, so the time between is exact.
    void burstsAreListedOnceAGap_data() {
        QTest::addColumn<int>("since"); // from the last listing's start to the change, in ms
        QTest::addColumn<int>("wait");  // from the change to the next listing, in ms
        const int gap = static_cast<int>(FolderWatcher::MinimumGap.count());
        const int settle = static_cast<int>(FolderWatcher::SettleDelay.count());
        QTest::newRow("at once") << 0 << gap;
        QTest::newRow("within the gap") << 300 << gap - 300;
        QTest::newRow("one short of the settling delay left") << gap - settle - 1 << settle + 1;
        QTest::newRow("the settling delay left") << gap - settle << settle;
        QTest::newRow("the gap over") << gap << settle;
        QTest::newRow("long after") << 10 * gap << settle;
    }

    void burstsAreListedOnceAGap() {
        QFETCH(int, since);
        QFETCH(int, wait);
        const QString watched = folder->makeFolder(QStringLiteral("watched"));
        std::chrono::milliseconds now{0};
        FolderWatcher watcher;
        watcher.setClock([&now] { return std::chrono::steady_clock::time_point(now); });
        auto* delay = watcher.findChild<QTimer*>(QStringLiteral("listingDelay"));
        QVERIFY(delay);
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        QSignalSpy seen(&watcher, &FolderWatcher::changeSeen);
        watcher.watch(NativeFromText(watched));
        QTRY_COMPARE(found.size(), 1); // listed once the watch is up, at 0
        QVERIFY(!delay->isActive());

        now = std::chrono::milliseconds(since);
        MoveIn(*folder, QStringLiteral("a.cdl"), watched); // one change
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(delay->interval(), wait);
        QTRY_COMPARE(found.size(), 2);
        QCOMPARE(LastNames(found), QStringList{"a.cdl"});
    }

#ifdef __linux__
    // A folder whose name is not UTF-8 is followed too, and its logs keep their own bytes.
    void folderThatIsNotTextIsFollowed() {
        const std::string inner = folder->makeFolderNative("caf\xE9");
        FolderWatcher watcher;
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        watcher.watch(inner);
        QTRY_COMPARE(found.size(), 1);
        folder->writeNative("caf\xE9/b\xE9.cdl");
        QTRY_COMPARE(found.size(), 2);
        QCOMPARE(found.last().at(0).value<std::string>(), inner);
        const auto files = found.last().at(1).value<std::vector<ListedName>>();
        QCOMPARE(files.size(), std::size_t{1});
        QCOMPARE(files[0].native, std::string("b\xE9.cdl"));
        watcher.stop();
        QVERIFY(watcher.folder().empty());
    }
#endif

    // A listing that never returns holds neither the window nor the watcher's end.
    void stuckListingHoldsNoOne() {
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto started = std::make_shared<std::atomic<bool>>(false);
        {
            FolderWatcher watcher;
            watcher.setListingFunction([released, started](std::string_view path) {
                *started = true;
                released.wait();
                return ReadFolder(path);
            });
            watcher.watch(folder->nativePath());
            folder->write(QStringLiteral("a.cdl"));
            QTRY_VERIFY(*started);
        }
        release->set_value(); // the thread left behind ends now, alone
    }

    // A change that comes while the folder is being listed, after the listing read it, is listed
    // again once that listing returns. Renames into the folder make one change each.
    void changeDuringListingIsListedAfterIt() {
        const QString watched = folder->makeFolder(QStringLiteral("watched"));
        auto gate = std::make_shared<Gate>(); // shared with a listing that may outlive the test
        auto gated = std::make_shared<std::atomic<bool>>(false);
        FolderWatcher watcher;
        watcher.setListingFunction([gate, gated](std::string_view path) {
            FolderContents contents = ReadFolder(path);
            if (*gated)
                gate->pass();
            return contents;
        });
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        QSignalSpy seen(&watcher, &FolderWatcher::changeSeen);
        watcher.watch(NativeFromText(watched));
        QTRY_COMPARE(found.size(), 1);
        *gated = true;
        MoveIn(*folder, QStringLiteral("a.cdl"), watched);
        QTRY_COMPARE(gate->waiting(), 1); // the listing has read the folder with a.cdl alone
        QCOMPARE(seen.size(), 1);
        MoveIn(*folder, QStringLiteral("b.cdl"), watched);
        QTRY_COMPARE(seen.size(), 2);
        *gated = false;
        gate->open();
        QTRY_VERIFY(found.size() >= 3 && LastNames(found) == QStringList({"a.cdl", "b.cdl"}));
    }

    // A folder that is missing, or deleted while followed, is said so once, and followed again
    // once a folder of that path is back; each loss is said anew.
    void folderThatGoesIsFollowedWhenItComesBack() {
        const QString path = folder->filePath(QStringLiteral("out"));
        auto listings = std::make_shared<std::atomic<int>>(0);
        FolderWatcher watcher;
        watcher.setListingFunction([listings](std::string_view folder) {
            ++*listings;
            return ReadFolder(folder);
        });
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        QSignalSpy failed(&watcher, &FolderWatcher::listingFailed);
        watcher.watch(NativeFromText(path));
        const QString gone =
            QStringLiteral("Cannot open the folder %1: %2").arg(path, MissingFolderReason());
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.last().at(1).toString(), gone);
        QTRY_VERIFY(*listings >= 3); // tried again and again, said once
        QCOMPARE(failed.size(), 1);
        QVERIFY(found.isEmpty());

        for (int round = 0; round < 2; ++round) {
            const qsizetype before = found.size();
            QVERIFY(QDir().mkdir(path));
            folder->write(QStringLiteral("out/back%1.cdl").arg(round));
            QTRY_VERIFY(found.size() > before &&
                        found.last().at(1).value<std::vector<ListedName>>().size() == 1);
            folder->write(QStringLiteral("out/new.cdl")); // followed again, not only listed
            QTRY_VERIFY(found.last().at(1).value<std::vector<ListedName>>().size() == 2);

            QVERIFY(QDir(path).removeRecursively()); // as rm -rf out does
            QTRY_COMPARE(failed.size(), round + 2);
            QCOMPARE(failed.last().at(1).toString(), gone);
        }
    }

    // A folder followed again while a folder further up stays followed (a folder beside its
    // parent shown in another window, say) is followed as the first time. Wine once kept a record
    // of the folder from the first watch that hid its changes from the next.
    void folderFollowedAgainBelowAnotherIsFollowed() {
        const QString beside = folder->makeFolder(QStringLiteral("above/beside"));
        const QString watched = folder->makeFolder(QStringLiteral("above/parent/watched"));
        FolderWatcher other;
        QSignalSpy otherFound(&other, &FolderWatcher::filesChanged);
        other.watch(NativeFromText(beside));
        QTRY_COMPARE(otherFound.size(), 1);
        FolderWatcher watcher;
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        const auto sortedNames = [&found] {
            QStringList names = LastNames(found);
            names.sort(); // wine's collation puts new1 before new0
            return names;
        };
        QStringList names;
        for (int round = 0; round < 3; ++round) {
            const qsizetype before = found.size();
            watcher.watch(NativeFromText(watched)); // each after the last watch has ended
            QTRY_VERIFY(found.size() > before);
            QCOMPARE(sortedNames(), names);
            names.append(QStringLiteral("new%1.cdl").arg(round));
            MoveIn(*folder, names.last(), watched);
            QTRY_COMPARE(sortedNames(), names);
        }
    }

    // A folder deleted and made again at once, as rm -rf out && mkdir out does, is followed: the
    // new folder, not only the path.
    void folderMadeAgainAtOnceIsFollowed() {
        const QString path = folder->makeFolder(QStringLiteral("out"));
        folder->write(QStringLiteral("out/a.cdl"));
        FolderWatcher watcher;
        QSignalSpy found(&watcher, &FolderWatcher::filesChanged);
        watcher.watch(NativeFromText(path));
        QTRY_VERIFY(!found.isEmpty() && LastNames(found) == QStringList{"a.cdl"});

        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QDir().mkdir(path));
        QTRY_VERIFY(LastNames(found).isEmpty());
        folder->write(QStringLiteral("out/b.cdl"));
        QTRY_COMPARE(LastNames(found), QStringList{"b.cdl"});
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::FolderWatcherTest)
#include "FolderWatcherTest.moc"
