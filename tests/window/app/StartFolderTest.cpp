#include "window/app/StartFolder.h"

#include "ChildProgram.h"
#include "ComboEntries.h"
#include "WindowTest.h"
#include "window/navigation/DirectoryList.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace banksift::test {

namespace {

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// Where the window starts when the process's current folder is not a usable place.
class StartFolderTest : public WindowTest {
    Q_OBJECT

private:
    QString home;
    QByteArray savedHome;

    // Opens the window and checks that it shows expected with a chain no longer than the path.
    void expectStartIn(const QString& expected, const QStringList& expectedLogs) {
        Form1 form(&presenter);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(StartFolderShown(form));
        const auto* dir = form.findChild<DirectoryList*>(QStringLiteral("Dir1"));
        QCOMPARE(dir->path(), expected);
        QCOMPARE(dir->currentItem()->text(), expected.section(QLatin1Char('/'), -1));
        QCOMPARE(dir->count(), expected.count(QLatin1Char('/')) + 1);
        QCOMPARE(ComboEntries(form.findChild<QComboBox*>(QStringLiteral("cmbCDL"))), expectedLogs);
        QVERIFY(presenter.errors.isEmpty());
    }

    void prepare() override {
        home = folder->makeFolder(QStringLiteral("home"));
        folder->write(QStringLiteral("home/home.cdl"));
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home));
    }

    void release() override { qputenv("HOME", savedHome); }

private Q_SLOTS:

    void choice_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("homeExists");
        QTest::addColumn<QString>("expected");
        QTest::newRow("usable") << "CURRENT" << true << "CURRENT";
        QTest::newRow("empty") << "" << true << "HOME";
        QTest::newRow("relative") << "relative/folder" << true << "HOME";
        QTest::newRow("no longer there") << "CURRENT/gone" << true << "HOME";
        QTest::newRow("a file") << "CURRENT/home/home.cdl" << true << "HOME";
        QTest::newRow("no home either") << "" << false << "/";
    }

    void choice() {
        QFETCH(QString, current);
        QFETCH(bool, homeExists);
        QFETCH(QString, expected);
        const QString missingHome = folder->filePath(QStringLiteral("no home"));
        const auto resolve = [&](QString path) {
            return path.replace(QStringLiteral("CURRENT"), folder->path())
                .replace(QStringLiteral("HOME"), homeExists ? home : missingHome);
        };
        QCOMPARE(
            StartFolder(Native(resolve(current)), Native(homeExists ? home : missingHome), "/"),
            Native(resolve(expected)));
    }

    // A shell left in a folder that was then removed.
    void removedCurrentFolderStartsAtHome() {
        const QString gone = folder->makeFolder(QStringLiteral("gone"));
        const CurrentDirectory current(gone);
        QCOMPARE(::rmdir(QFile::encodeName(gone).constData()), 0);
        expectStartIn(home, {QStringLiteral("home.cdl")});

        // With no current folder to resolve against, a relative path still has an end above it.
        DirectoryList list;
        list.setPath("relative/folder");
        QVERIFY(list.count() <= 2);
    }

    // The folder is still there, so the window starts in it, showing the way up and no logs.
    void unreadableCurrentFolderStartsThere() {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        const QString locked = folder->makeFolder(QStringLiteral("locked"));
        folder->write(QStringLiteral("locked/hidden.cdl"));
        const CurrentDirectory current(locked);
        QCOMPARE(::chmod(QFile::encodeName(locked).constData(), 0), 0);
        const auto unlock =
            qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0700); });
        expectStartIn(locked, {});
    }

    // A start folder deeper than the system takes a path whole opens, walked to one folder at a
    // time, with its logs listed and the way up shown.
    void folderDeeperThanPathMaxOpens() {
        const std::string step(200, 'd');
        const int top =
            ::open(QFile::encodeName(folder->path()).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(top >= 0);
        int at = ::dup(top);
        std::string deep = Native(folder->path());
        while (deep.size() <= PATH_MAX) {
            QCOMPARE(::mkdirat(at, step.c_str(), 0700), 0);
            const int next = ::openat(at, step.c_str(), O_RDONLY | O_DIRECTORY);
            ::close(at);
            QVERIFY(next >= 0);
            at = next;
            deep += '/' + step;
        }
        const int log = ::openat(at, "deep.cdl", O_WRONLY | O_CREAT, 0600);
        QVERIFY(log >= 0);
        const QByteArray banks = LogOfBanks({true, false});
        QCOMPARE(::write(log, banks.constData(), static_cast<std::size_t>(banks.size())),
                 static_cast<ssize_t>(banks.size()));
        ::close(log);
        const int saved = ::open(".", O_RDONLY | O_DIRECTORY);
        QCOMPARE(::fchdir(at), 0);
        const auto back = qScopeGuard([&] {
            QCOMPARE(::fchdir(saved), 0);
            ::close(saved);
            ::close(at);
            ::close(top);
            // The temporary folder's own removal takes whole paths: take the chain down here.
            RunChild("rm", {"-rf", Native(folder->filePath(QString::fromStdString(step)))});
        });
        expectStartIn(QFile::decodeName(QByteArray::fromStdString(deep)),
                      {QStringLiteral("deep.cdl")});
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::StartFolderTest)
#include "StartFolderTest.moc"
