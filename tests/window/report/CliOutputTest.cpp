#ifndef _WIN32
#include "ChildProgram.h"
#endif
#include "LogFolder.h"
#include "ProgramFixture.h"
#include "RecordingPresenter.h"
#include "scan/BankScan.h"
#include "scan/PathJoin.h"
#include "scan/Rom.h"
#include "window/report/FreeSpacePage.h"
#include "window/report/ReportDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#ifdef _WIN32
#include <QProcess>
#endif
#include <QTest>

namespace banksift::test {

// banksift-cli prints for a log what the report of the same log copies in each view.
class CliOutputTest : public QObject {
    Q_OBJECT

private:
    // What banksift-cli prints on stdout for arguments; its exit status must be 0.
    static QByteArray cliOutput(const QStringList& arguments) {
#ifdef _WIN32
        QProcess cli;
        cli.setProcessChannelMode(QProcess::SeparateChannels);
        cli.start(qEnvironmentVariable("BANKSIFT_CLI"), arguments);
        [&] {
            QVERIFY2(cli.waitForFinished(120'000), qPrintable(cli.errorString()));
            QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
            QCOMPARE(cli.exitCode(), 0);
            QCOMPARE(cli.readAllStandardError(), QByteArray());
        }();
        return cli.readAllStandardOutput();
#else
        std::vector<std::string> native;
        for (const QString& argument : arguments)
            native.push_back(QFile::encodeName(argument).toStdString());
        const ChildEnd cli =
            RunChild(QFile::encodeName(qEnvironmentVariable("BANKSIFT_CLI")).toStdString(), native);
        [&] {
            QVERIFY(cli.exitedNormally);
            QCOMPARE(cli.exitCode, 0);
            QCOMPARE(QByteArray::fromStdString(cli.errors), QByteArray());
        }();
        return QByteArray::fromStdString(cli.output);
#endif
    }

    // Ctrl+C of the whole view shown.
    static QString copied(ReportDialog& dialog, ReportDialog::View view) {
        dialog.showView(view);
        QApplication::clipboard()->clear();
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text();
    }

    static QByteArray Lines(QByteArray text) {
        return text.replace("\r\n", "\n");
    }

    // Banks: the report's own text with its CR LF, and the lines that Ctrl+C copies; Ranges: the
    // lines Ctrl+C copies, each closed by a line feed; Free space: its lines in the view's first
    // sizes, 256 bytes in 4 KiB banks. rom is the --rom that gives the dialog's ROM, or empty; the
    // log is game.cdl in folder.
    void compareViews(const std::string& folder, const QString& log, const QStringList& rom) {
        std::optional<BankMap> banks =
            ScanBanks(folder, "game.cdl", [](std::int64_t, std::int64_t) { return true; });
        QVERIFY(banks);
        if (!rom.isEmpty())
            banks->setRom(
                std::make_shared<const RomCheck>(CheckRomFile(*banks, rom.back().toStdString())));
        ReportDialog dialog(std::move(*banks));
        dialog.setPresenter(&presenter);
        dialog.setLog({log, QStringLiteral("game.cdl"), JoinPath(folder, "game.cdl")});
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));

        const QByteArray banksText = cliOutput(QStringList{QStringLiteral("banks"), log} + rom);
        if (rom.isEmpty())
            QCOMPARE(banksText, dialog.reportText().toLatin1());
        QCOMPARE(Lines(banksText).trimmed(),
                 Lines(copied(dialog, ReportDialog::BanksView).toLatin1()));
        QCOMPARE(
            cliOutput(QStringList{QStringLiteral("banks"), QStringLiteral("--title"), log} + rom),
            dialog.windowTitle().toLatin1() + "\r\n" + banksText);

        const QByteArray rangesText = cliOutput(QStringList{QStringLiteral("ranges"), log} + rom);
        const QString rangesCopy = copied(dialog, ReportDialog::RangesView);
        // A view with no run says so in a line of its own; the command line prints no line.
        if (rangesText.isEmpty())
            QCOMPARE(rangesCopy, QStringLiteral("No unused banks"));
        else
            QCOMPARE(QString::fromUtf8(rangesText), rangesCopy + QLatin1Char('\n'));

        // Counted when first shown and copied off the window's thread.
        dialog.showView(ReportDialog::FreeSpaceView);
        QTRY_VERIFY(dialog.freeSpace().counted());
        const QByteArray freeText = cliOutput(QStringList{QStringLiteral("free"), log} + rom);
        QApplication::clipboard()->clear();
        QTest::keyClick(&dialog, Qt::Key_C, Qt::ControlModifier);
        if (freeText.isEmpty())
            QTRY_VERIFY(!QApplication::clipboard()->text().isEmpty());
        else
            QTRY_COMPARE(QApplication::clipboard()->text() + QLatin1Char('\n'),
                         QString::fromLatin1(freeText));

        // The summary above the view's lines, once its figures are all read, is the JSON's.
        const QJsonDocument json = QJsonDocument::fromJson(
            cliOutput(QStringList{QStringLiteral("free"), QStringLiteral("--format"),
                                  QStringLiteral("json"), log} +
                      rom));
        QStringList summary;
        for (const QJsonValue line : json.object().value(QStringLiteral("summary")).toArray())
            summary.append(line.toString());
        QVERIFY(!summary.isEmpty());
        QTRY_VERIFY(!dialog.freeSpace().summary().contains(QStringLiteral("being read")));
        QCOMPARE(dialog.freeSpace().summary(), summary.join(QLatin1Char('\n')));
    }

    RecordingPresenter presenter;

private Q_SLOTS:
    void cleanup() {
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void sameAsTheViewsCopy_data() {
        QTest::addColumn<QByteArray>("log");
        const auto bank = [](std::initializer_list<std::pair<int, char>> flags) {
            QByteArray bytes(4096, '\0');
            for (const auto& [offset, flag] : flags)
                bytes[offset] = flag;
            return bytes;
        };
        QTest::newRow("runs") << LogOfBanks({false, false, true, false, true, true, false});
        QTest::newRow("none unused") << LogOfBanks({true, true});
        QTest::newRow("all unused") << LogOfBanks({false, false, false});
        QTest::newRow("tail marker, tail read, a short last bank")
            << bank({{4091, 0x0E}}) + bank({{4094, 0x0E}}) + bank({}) + QByteArray(100, '\0');
        QTest::newRow("past 256 banks") << QByteArray(0x123 * 4096 + 1, '\0');
        QTest::newRow("runs inside used banks")
            << bank({{0, 1}, {300, 2}, {301, 2}}) + bank({{1000, 1}}) + QByteArray(700, '\0');
    }

    void sameAsTheViewsCopy() {
        QFETCH(QByteArray, log);
        const LogFolder folder;
        compareViews(folder.nativePath(), folder.write(QStringLiteral("game.cdl"), log), {});
    }

    // A headered log and its iNES ROM: both views in the ROM's parts, with the ROM's offsets and
    // bytes on every run.
    void sameAsTheViewsCopyWithRom() {
        const TempFolder folder;
        WriteProgram(folder);
        compareViews(folder.str(), QString::fromStdString((folder.path() / "game.cdl").string()),
                     {QStringLiteral("--rom"),
                      QString::fromStdString((folder.path() / "Game.nes").string())});
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::CliOutputTest)
#include "CliOutputTest.moc"
