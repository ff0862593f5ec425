#include "window/report/ReportCopy.h"

#include "RecordingPresenter.h"
#include "window/report/ReportDialog.h"
#include "window/report/ReportView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <string_view>
#ifndef _WIN32
#include "ChildProgram.h"

#include <sys/resource.h>
#endif

namespace banksift::test {

namespace {

constexpr qint64 LongCopy = ReportCopy::AskAboveLines + 1;

// Row numbers as lines: a text that is cheap to make and to check.
QString NumberedRows(qint64 first, qint64 last) {
    QStringList lines;
    for (qint64 row = first; row <= last; ++row)
        lines.append(QString::number(row));
    return lines.join(QLatin1Char('\n'));
}

#ifndef _WIN32
// The address space in use, in bytes, or -1.
qint64 AddressSpace() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Run in a process of its own: the copy of all 16 million lines of a report fails under a limit
// of the address space, says so, and leaves the report open and able to copy a line.
int CopyUnderMemoryLimit(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ReportDialog dialog{BankMap(std::int64_t{16} << 20)};
    RecordingPresenter presenter;
    dialog.setPresenter(&presenter);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 2;
    const rlimit limit{static_cast<rlim_t>(AddressSpace() + (128 << 20)), RLIM_INFINITY};
    if (AddressSpace() < 0 || setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    QSignalSpy ended(&dialog.copier(), &ReportCopy::ended);
    dialog.selectAll();
    dialog.copyToClipboard();
    if (!ended.wait(120000))
        return 3;
    std::printf(
        "questions %lld errors %lld: %s\n", static_cast<long long>(presenter.questions.size()),
        static_cast<long long>(presenter.errors.size()), qPrintable(presenter.errors.value(0)));
    auto* view = dialog.findChild<ReportView*>(QStringLiteral("bankLines"));
    view->clearSelection();
    view->setCurrentRow(1, true);
    dialog.copyToClipboard();
    std::printf("shown %d copied %s\n", dialog.isVisible() ? 1 : 0,
                qPrintable(QApplication::clipboard()->text()));
    return 0;
}
#endif

} // namespace

class ReportCopyTest : public QObject {
    Q_OBJECT

private:
    RecordingPresenter presenter;

private Q_SLOTS:
    void init() {
        presenter = {};
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // A copy of more lines than the set size asks first, once; no leaves the clipboard as it was,
    // yes makes the copy behind a progress dialog and leaves the report open.
    void longCopyAsksFirst_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }

    void longCopyAsksFirst() {
        QFETCH(bool, answer);
        ReportDialog dialog{BankMap(LongCopy)};
        dialog.setPresenter(&presenter);
        presenter.answer = answer;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QSignalSpy ended(&dialog.copier(), &ReportCopy::ended);
        auto* lines = dialog.findChild<QWidget*>(QStringLiteral("bankLines"));
        lines->setFocus();
        QTest::keyClick(lines, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(lines, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(presenter.questions.size(), 1);
        QVERIFY2(presenter.questions[0].contains(QLocale().toString(LongCopy + 2)),
                 qPrintable(presenter.questions[0]));
        QTRY_COMPARE(ended.size(), 1);
        QVERIFY(presenter.errors.isEmpty());
        QVERIFY(dialog.isVisible());
        QCOMPARE(QApplication::clipboard()->text(),
                 answer ? dialog.text() : QStringLiteral("before"));
        QVERIFY(!dialog.findChild<QProgressDialog*>());
    }

    // Cancel gives the report back at once; the part being made is dropped when it ends.
    void cancelDropsTheCopy() {
        QWidget report;
        report.show();
        ReportCopy copy(&report, presenter);
        QSignalSpy ended(&copy, &ReportCopy::ended);
        QSemaphore gate;
        copy.copy({{0, LongCopy}}, [&gate](qint64 first, qint64 last) {
            gate.acquire();
            return NumberedRows(first, last);
        });
        QVERIFY(copy.busy());
        QProgressDialog* progress = nullptr;
        QTRY_VERIFY(
            (progress = report.findChild<QProgressDialog*>(QStringLiteral("copyProgress"))) &&
            progress->isVisible());
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        QCOMPARE(ended.size(), 1);
        QTRY_VERIFY(!report.findChild<QProgressDialog*>());
        gate.release(1000);
        QTRY_VERIFY(!copy.busy());
        QCOMPARE(ended.size(), 1);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(report.isVisible());
    }

    // Running out of memory while the text is made, at once or on the copy's own thread, says so
    // and copies nothing.
    void outOfMemorySaysSo_data() {
        QTest::addColumn<qint64>("lines");
        QTest::newRow("short copy") << qint64{10};
        QTest::newRow("long copy") << LongCopy;
    }

    void outOfMemorySaysSo() {
        QFETCH(qint64, lines);
        QWidget report;
        ReportCopy copy(&report, presenter);
        QSignalSpy ended(&copy, &ReportCopy::ended);
        copy.copy({{0, lines - 1}}, [](qint64 first, qint64 last) -> QString {
            if (last >= ReportCopy::RowsPerPart || last >= 9)
                throw std::bad_alloc();
            return NumberedRows(first, last);
        });
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(presenter.errors,
                 QStringList{QStringLiteral("Not enough memory to copy %1 lines of the report")
                                 .arg(QLocale().toString(lines))});
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QVERIFY(!copy.busy());
    }

    // Several selected runs and a head come out in order, each part once.
    void joinsRunsInOrder() {
        const std::vector<RowRange> rows = {{2, 3}, {5, 5}, {7, ReportCopy::RowsPerPart + 9}};
        const QString joined = JoinRows(rows, NumberedRows, QStringLiteral("head"), {});
        QCOMPARE(joined,
                 QStringLiteral("head\n2\n3\n5\n") + NumberedRows(7, ReportCopy::RowsPerPart + 9));
        qint64 looks = 0;
        QVERIFY(
            JoinRows(rows, NumberedRows, {}, [&looks](qint64) { return ++looks < 3; }).isEmpty());
    }

    // The copy of a report too large for the memory left, in a process of its own.
    void copyUnderMemoryLimitKeepsReport() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer's shadow memory takes more address space than the limit leaves");
#elif defined(_WIN32)
        QSKIP("the address space is limited through setrlimit, which Windows lacks");
#endif
#ifndef _WIN32
        const ChildEnd child =
            RunChild(QCoreApplication::applicationFilePath().toStdString(), {"--copy-under-limit"});
        const QString output = QString::fromLocal8Bit(child.output);
        QVERIFY2(child.exitedNormally && child.exitCode == 0,
                 qPrintable(output + QString::fromLocal8Bit(child.errors)));
        QVERIFY2(output.contains(
                     QStringLiteral(
                         "questions 1 errors 1: Not enough memory to copy %1 lines of the report")
                         .arg(QLocale().toString((qint64{16} << 20) + 2))),
                 qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("shown 1 copied 00")), qPrintable(output));
#endif
    }
};

} // namespace banksift::test

int main(int argc, char* argv[]) {
#ifndef _WIN32
    if (argc > 1 && std::string_view(argv[1]) == "--copy-under-limit")
        return banksift::test::CopyUnderMemoryLimit(argc, argv);
#endif
    QApplication app(argc, argv);
    banksift::test::ReportCopyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReportCopyTest.moc"
