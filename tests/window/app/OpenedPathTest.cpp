/*
 * Checks how paths given to the program, as arguments or by a drop on the folder list, turn into a
 * shown folder, a chosen log and a report, or into an error. Arguments pass through
 * ParseWindowArguments to openPath or openPaths; a drop is played by sending a drag-enter and then
 * a drop event to Dir1, and both ways must end alike. The window settles later, so the results are
 * polled. One test function opens several windows, so the form and the recording presenter are
 * reset between rounds. Argument parsing and path resolving are also checked without a window.
 */
#include "window/app/OpenedPath.h"

#include "WindowTest.h"
#include "window/app/CommandLine.h"
#include "window/navigation/DirectoryList.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <sys/stat.h>

namespace banksift::test {

// The start folder holds start.cdl; games/ holds two logs, a text file, a hidden log and a FIFO.
class OpenedPathTest : public WindowTest {
    Q_OBJECT

private:
    void prepare() override {
        folder->write(QStringLiteral("start.cdl"));
        for (const char* name : {"games/a.cdl", "games/b.cdl", "games/notes.txt", "games/.h.cdl"})
            folder->write(QLatin1String(name));
        // The FIFO has a log's ending, so only a look at the kind of file can refuse it. An
        // ordinary open for reading would wait until some writer came.
        QCOMPARE(::mkfifo(qPrintable(folder->filePath(QStringLiteral("games/pipe.cdl"))), 0644), 0);
        enterFolder(folder->path());
    }

    // This and chosenLog() read the live controls, so they may be called only between openForm()
    // and form.reset().
    QString shownFolder() const { return form->findChild<DirectoryList*>("Dir1")->path(); }
    QString chosenLog() const { return form->findChild<QComboBox*>("cmbCDL")->currentText(); }

private Q_SLOTS:
    void pathLeadsToFolderAndLog_data() {
        QTest::addColumn<QString>("path"); // relative to the start folder, unless absolute
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("error"); // %1 is the path, made absolute
        QTest::newRow("log") << "games/b.cdl"
                             << "games"
                             << "b.cdl"
                             << "";
        // The steps through "." and ".." must neither hide the log from its folder's list nor show
        // up in the folder's path.
        QTest::newRow("log by a winding way") << "./games/../games/b.cdl"
                                              << "games"
                                              << "b.cdl"
                                              << "";
        QTest::newRow("folder: its first log") << "games"
                                               << "games"
                                               << "a.cdl"
                                               << "";
        // An empty folder column stands for the start folder: after this error the window stays
        // where it was, with start.cdl still chosen.
        QTest::newRow("missing") << "games/gone.cdl"
                                 << ""
                                 << "start.cdl"
                                 << "Cannot open %1: No such file or directory";
        // The expected message names the cleaned path, so the slash at the end is not in it.
        QTest::newRow("missing folder") << "nowhere/"
                                        << ""
                                        << "start.cdl"
                                        << "Cannot open %1: No such file or directory";
        QTest::newRow("not a log") << "games/notes.txt"
                                   << ""
                                   << "start.cdl"
                                   << "Cannot open %1: it is not a code/data log (.cdl)";
        QTest::newRow("FIFO") << "games/pipe.cdl"
                              << ""
                              << "start.cdl"
                              << "Cannot open %1: Not a regular file";
        // Unlike the other failures, this one does change the folder: games is shown with its
        // first log chosen, and the error tells why the wanted log is not.
        QTest::newRow("hidden log") << "games/.h.cdl"
                                    << "games"
                                    << "a.cdl"
                                    << "Cannot choose %1: it is not among the logs of its folder";
    }

    // Through the program's argument and through a drop alike, also a drop whose first URL is not
    // a local file: the local path after it counts.
    void pathLeadsToFolderAndLog() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, log);
        QFETCH(QString, error);
        // QFETCH has declared a local variable named folder, which hides the member, hence the
        // this-> here and below.
        const QString absolute = QDir::cleanPath(this->folder->filePath(path));
        const QString expectedFolder = this->folder->filePath(folder);
        // An empty column means that no error may appear, which is an empty list and not a list
        // with one empty message.
        const QStringList expectedErrors =
            error.isEmpty() ? QStringList() : QStringList{error.arg(absolute)};
        // Each way opens a new window, so a row starts from the start folder three times.
        for (const char* way : {"argument", "drop", "drop after a remote URL"}) {
            openForm();
            if (QLatin1String(way) == QLatin1String("argument")) {
                // The argument stays relative while the drop below carries a full path, yet both
                // must give the same error text with the absolute path.
                const std::vector<std::string> arguments{QFile::encodeName(path).toStdString()};
                const std::optional<std::string> argument = ParseWindowArguments(arguments).path;
                QVERIFY(argument);
                form->openPath(*argument);
            } else {
                QMimeData data;
                QList<QUrl> urls{QUrl::fromLocalFile(this->folder->filePath(path))};
                // The remote URL goes in front, so taking just the first URL of the drop would
                // miss the local path.
                if (QLatin1String(way) != QLatin1String("drop"))
                    urls.prepend(QUrl(QStringLiteral("https://example.org/games/b.cdl")));
                data.setUrls(urls);
                auto* target = form->findChild<QWidget*>("Dir1");
                const QPoint at = target->rect().center();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &enter);
                // In a real drag, a widget that refuses the enter event gets no drop. Events sent
                // directly skip that rule, so the acceptance is checked by itself.
                QVERIFY2(enter.isAccepted(), way);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &drop);
                QVERIFY2(drop.isAccepted(), way);
            }
            // The path is looked at off the window's thread: each case changes what is shown.
            QTRY_VERIFY2(shownFolder() == QDir::cleanPath(expectedFolder) && chosenLog() == log &&
                             presenter.errors == expectedErrors,
                         qPrintable(shownFolder() + QLatin1Char(' ') + chosenLog() +
                                    QLatin1Char(' ') + presenter.errors.join(QLatin1Char('|'))));
            // The window goes before the presenter is emptied, so nothing it does late can leave a
            // message for the next round.
            form.reset();
            presenter = {};
        }
    }

    // A log made in the folder shown after it was listed is chosen at once, not a second later.
    void logNewerThanTheListShownIsChosen() {
        openForm();
        // Written after the window has opened, so the list made at opening need not have this log
        // yet.
        folder->write(QStringLiteral("late.cdl"));
        form->openPath(
            QFile::encodeName(folder->filePath(QStringLiteral("late.cdl"))).toStdString());
        QTRY_COMPARE(chosenLog(), QStringLiteral("late.cdl"));
        QCOMPARE(presenter.errors, QStringList());
    }

    // Several logs, as arguments or in one drop: the first is chosen and its report shown at
    // once, with the others to be read into it; a folder first shows no report.
    void severalLogsOpenOneReport() {
        const std::string a =
            QFile::encodeName(folder->filePath(QStringLiteral("games/a.cdl"))).toStdString();
        const std::string b =
            QFile::encodeName(folder->filePath(QStringLiteral("games/b.cdl"))).toStdString();
        const std::string start =
            QFile::encodeName(folder->filePath(QStringLiteral("start.cdl"))).toStdString();
        for (const char* way : {"argument", "drop"}) {
            openForm();
            if (QLatin1String(way) == QLatin1String("argument")) {
                // The order given is not that of the names: b.cdl must be chosen although a.cdl
                // sorts before it. It becomes the path, and a.cdl and start.cdl go into more.
                const WindowCommand command = ParseWindowArguments(std::vector{b, a, start});
                QVERIFY(command.path);
                form->openPaths(*command.path, command.more);
            } else {
                QMimeData data;
                // decodeName undoes the encodeName above, so the drop names the same files as the
                // arguments do.
                data.setUrls(
                    {QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(b))),
                     QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(a))),
                     QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(start)))});
                auto* target = form->findChild<QWidget*>("Dir1");
                const QPoint at = target->rect().center();
                QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &enter);
                QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(target, &drop);
                QVERIFY2(drop.isAccepted(), way);
            }
            // One entry means one report, which holds the list of all the other logs, and not a
            // report for each log.
            QTRY_COMPARE(presenter.moreLogs.size(), 1);
            QCOMPARE(chosenLog(), QStringLiteral("b.cdl"));
            QCOMPARE(presenter.logs.front().name, QStringLiteral("b.cdl"));
            // The others keep the order in which they were given, and start.cdl may join although
            // it lies in another folder.
            QCOMPARE(presenter.moreLogs.front(), (QList<std::string>{a, start}));
            QCOMPARE(presenter.freeSpaceCounted, QList<bool>{true}); // read with the banks
            QCOMPARE(presenter.errors, QStringList());
            form.reset();
            presenter = {};
        }
        openForm();
        // The folder comes first here and a log second; the log chosen is a.cdl because it is the
        // first in games.
        form->openPaths(QFile::encodeName(folder->filePath(QStringLiteral("games"))).toStdString(),
                        {a});
        QTRY_COMPARE(chosenLog(), QStringLiteral("a.cdl"));
        // There is no event to poll for when nothing should happen, so a report that came by
        // mistake gets a short time to appear.
        QTest::qWait(50);
        QVERIFY(presenter.reports.isEmpty());
    }

    // The program's options, and the path it opens: the first, even one that starts with "-"
    // after "--"; any other option is refused.
    void argumentsAskForPathHelpOrVersion_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("path"); // "none" for none
        // The actions travel as int, a type that the test's data columns know without
        // registration.
        const int open = int(WindowCommand::Action::Open);
        const int refuse = int(WindowCommand::Action::Refuse);
        const QString none = QStringLiteral("none");
        QTest::newRow("none") << QStringList{} << open << none;
        QTest::newRow("one") << QStringList{"game.cdl"} << open << "game.cdl";
        QTest::newRow("two: the first opens, the second joins its report")
            << QStringList{"game.cdl", "other"} << open << "game.cdl";
        QTest::newRow("after --") << QStringList{"--", "-odd.cdl"} << open << "-odd.cdl";
        // What follows "--" is a path even if it looks like an option, so --help joins the report
        // of a.cdl and no help is asked for.
        QTest::newRow("-- after a path") << QStringList{"a.cdl", "--", "--help"} << open << "a.cdl";
        QTest::newRow("- alone is a path") << QStringList{"-"} << open << "-";
        // An option counts after a path too, and the path is then dropped: the result asks for
        // help and has no path.
        QTest::newRow("--help") << QStringList{"a.cdl", "--help"}
                                << int(WindowCommand::Action::Help) << none;
        QTest::newRow("-h") << QStringList{"-h"} << int(WindowCommand::Action::Help) << none;
        // The known option comes first and settles the action, so the unknown -x behind it is not
        // refused.
        QTest::newRow("--version")
            << QStringList{"--version", "-x"} << int(WindowCommand::Action::Version) << none;
        QTest::newRow("an unknown option") << QStringList{"-odd.cdl"} << refuse << none;
        // The word after the refused option does not become a path.
        QTest::newRow("a toolkit's option") << QStringList{"-style", "fusion"} << refuse << none;
        QTest::newRow("--help after --") << QStringList{"--", "--help"} << open << "--help";
    }

    void argumentsAskForPathHelpOrVersion() {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, path);
        std::vector<std::string> native;
        for (const QString& argument : arguments)
            native.push_back(argument.toStdString());
        const WindowCommand command = ParseWindowArguments(native);
        QCOMPARE(int(command.action), action);
        // The word "none" stands for a missing path, so no row may use it as the name of a file.
        QCOMPARE(command.path ? QString::fromStdString(*command.path) : QStringLiteral("none"),
                 path);
        // In the rows that are refused, the offending option is the first argument; a new row of
        // that kind has to keep to this.
        if (command.action == WindowCommand::Action::Refuse)
            QCOMPARE(QString::fromStdString(command.refused), arguments.first());
        // The paths after the first, which join its report.
        QStringList more;
        for (const std::string& argument : command.more)
            more.append(QString::fromStdString(argument));
        // The expected further paths hang on the row's tag, so renaming the rows "two..." or "--
        // after a path" changes what is checked. All other rows expect none.
        const QByteArray tag = QTest::currentDataTag();
        QCOMPARE(more, tag.startsWith("two")                  ? QStringList{"other"}
                       : tag == QByteArray("-- after a path") ? QStringList{"--help"}
                                                              : QStringList());
    }

    // A log whose name is not UTF-8 is chosen by its own bytes, from an argument or a drop.
    void nameThatIsNotTextIsKept() {
        // The byte E9 followed by a dot is not valid UTF-8, so the name cannot pass through a
        // UTF-8 text conversion and come back the same.
        const std::string name = "caf\xE9.cdl";
        const std::string path = folder->writeNative(name);
        // Called directly, without a window: the folder and the log come back as native bytes,
        // which are compared with the bytes written.
        const OpenedPath opened = ResolveOpenedPath(path);
        QCOMPARE(opened.error, QString());
        QCOMPARE(opened.folder, folder->nativePath());
        QCOMPARE(opened.log, name);

        QMimeData data;
        // The URL is put together from percent-encoded bytes, with E9 written as %E9 and the
        // slashes kept, because the text that fromLocalFile takes could not carry that byte. What
        // is encoded is plain ASCII, so fromLatin1 loses nothing.
        data.setUrls(
            {QUrl(QStringLiteral("file://") +
                  QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/")))});
        QCOMPARE(DroppedPath(data), std::optional(path));
    }
};

} // namespace banksift::test

// Makes a QApplication, which the windows and the drag events here need, and then runs the slots.
QTEST_MAIN(banksift::test::OpenedPathTest)
#include "OpenedPathTest.moc"
