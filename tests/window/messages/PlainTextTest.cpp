/*
 * Puts logs whose names look like HTML through the log list, the error box and the progress
 * dialog, and checks that the names come out unchanged. For each row prepare makes a FIFO, starts
 * a FifoWatch on it and sets the name, which may point an image tag at that FIFO. The test body
 * then shows and paints the widget, and release fails if anything opened the FIFO meanwhile.
 * Comparing text alone would not reveal such a read.
 */
#include "ComboEntries.h"
#include "ScanReadingHoles.h"
#include "WindowTest.h"
#include "window/scanning/ScanRunner.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace banksift::test {

namespace {

using namespace std::chrono_literals;

// Notices whenever anything opens the FIFO for reading, and lets such a reader go at once with
// an empty read instead of blocking for good.
class FifoWatch {
public:
    explicit FifoWatch(std::string path) : path_(std::move(path)), watcher_([this] { watch(); }) {}
    // The thread uses this object's members, so it must have ended before they go; a std::thread
    // destroyed unjoined would also terminate the program.
    ~FifoWatch() {
        stop_ = true;
        watcher_.join();
    }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    bool readerSeen() const { return readerSeen_; }

private:
    void watch() {
        while (!stop_) {
            // Without O_NONBLOCK this open would wait for a reader, and the destructor's join
            // would wait with it. With no reader it fails at once, and the loop tries again a
            // millisecond later.
            const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) { // only succeeds while a reader has it open
                readerSeen_ = true;
                ::close(writer);
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> readerSeen_{false};
    // Declared last, so that the path and both flags are initialised before the thread starts to
    // use them.
    std::thread watcher_;
};

// The name as the file system holds it: the placeholder FIFO stands for the FIFO's path, written
// as a URL so that the name holds no slash.
QString LogName(const QString& pattern, const LogFolder& folder) {
    // A FIFO at /tmp/t/ff is written as %2Ftmp%2Ft%2Fff; a pattern without the placeholder comes
    // back unchanged.
    QString fifo = folder.filePath(QStringLiteral("ff"));
    return QString(pattern).replace(QStringLiteral("FIFO"),
                                    fifo.replace(QLatin1Char('/'), QStringLiteral("%2F")));
}

} // namespace

// Names that look like markup are shown as they stand, and never make the program read a file.
class PlainTextTest : public WindowTest {
    Q_OBJECT

private:
    std::unique_ptr<FifoWatch> fifo;
    QString name;

    void addNames() {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("bold") << QStringLiteral("<b>x<b>.cdl");
        QTest::newRow("image of a FIFO") << QStringLiteral("<img src=FIFO>.cdl");
        QTest::newRow("entity") << QStringLiteral("&amp;.cdl");
    }

    void prepare() override {
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder->filePath(QStringLiteral("ff"))).constData(), 0600),
            0);
        fifo = std::make_unique<FifoWatch>(
            QFile::encodeName(folder->filePath(QStringLiteral("ff"))).toStdString());
        QFETCH(QString, pattern);
        name = LogName(pattern, *folder);
    }

    void release() override {
        QVERIFY(!fifo->readerSeen());
        fifo.reset();
    }

private Q_SLOTS:

    void logList_data() { addNames(); }

    void logList() {
        folder->write(name, LogOfBanks({true}));
        const CurrentDirectory current(folder->path());
        Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(StartFolderShown(form));
        const auto* logs = form.findChild<QComboBox*>(QStringLiteral("cmbCDL"));
        QCOMPARE(ComboEntries(logs), QStringList{name});
        QCOMPARE(logs->currentText(), name);
        // Painting gives a widget that takes the name as markup the chance to load the image
        // before release looks.
        form.grab();
    }

    void errorBox_data() { addNames(); }

    void errorBox() {
        const QString path = folder->write(name, LogOfBanks({true}));
        const CurrentDirectory current(folder->path());
        Form1 form; // the real boxes
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTRY_VERIFY(StartFolderShown(form));
        // Removed only once the list shows it, so that the button meets a name whose file is gone.
        QVERIFY(QFile::remove(path));

        QString shown;
        QString title;
        bool onlyPlainLabels = true;
        QTimer closer;
        // Does nothing until a modal box is up, then reads, paints and closes it. The timer is
        // started before the click below, which may not return while the box is open.
        connect(&closer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            closer.stop();
            title = box->windowTitle();
            if (const auto* message = box->findChild<QTextEdit*>(QStringLiteral("message"))) {
                shown = message->toPlainText();
                // An img tag in this HTML means that the document holds a real image; the same
                // characters as plain text would have their bracket escaped.
                onlyPlainLabels = !message->document()->toHtml().contains(QLatin1String("<img"));
            }
            for (const QLabel* label : box->findChildren<QLabel*>())
                onlyPlainLabels = onlyPlainLabels &&
                                  (label->text().isEmpty() || label->textFormat() == Qt::PlainText);
            box->grab();
            QTest::mouseClick(box->findChild<QPushButton*>(), Qt::LeftButton);
        });
        closer.start(10);
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdGetUnused")),
                          Qt::LeftButton);
        QTRY_COMPARE(title, QStringLiteral("BankSift"));
        QCOMPARE(shown, QStringLiteral("Cannot open %1: No such file or directory").arg(path));
        QVERIFY(onlyPlainLabels);
    }

    void progressDialog_data() { addNames(); }

    void progressDialog() {
        QFile log(folder->filePath(name));
        QVERIFY(log.open(QIODevice::WriteOnly));
        // 8 GiB is 8,589,934,592 bytes; the shift is done in 64 bits, as an int can't hold the
        // result.
        QVERIFY(log.resize(qint64{8} << 30)); // sparse: long to scan, nothing on disk
        log.close();

        QString shown;
        // Starts as a value the last check refuses, so a dialog without labels fails.
        Qt::TextFormat format = Qt::AutoText;
        ScanRunner runner(nullptr, ScanReadingHoles, 0ms);
        bool finished = false;
        QVERIFY(runner.start({folder->nativePath(),
                              QFile::encodeName(name).toStdString(),
                              folder->filePath(name),
                              name,
                              {},
                              0},
                             [&](const ScanOutcome&) { finished = true; }));
        QTRY_VERIFY(ProgressDialog());
        QProgressDialog* dialog = ProgressDialog();
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            shown = label->text();
            format = label->textFormat();
        }
        dialog->grab();
        QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
        QVERIFY(!runner.busy());
        // The runner is free right after the click, though its thread may take a while to end.
        // Waiting for that first makes the check of finished cover the whole scan: a cancelled one
        // must report no outcome.
        QTRY_COMPARE_WITH_TIMEOUT(runner.threads(), 0, 20000);
        QVERIFY(!finished);
        QCOMPARE(shown, QStringLiteral("Scanning %1…").arg(name));
        QCOMPARE(format, Qt::PlainText);
    }
};

} // namespace banksift::test

QTEST_MAIN(banksift::test::PlainTextTest)
#include "PlainTextTest.moc"
