// Times the way from pressing "Get Unused Banks" to the report on screen, and scrolling it.
#include "window/DialogPresenter.h"
#include "window/Form1.h"
#include "window/ReportDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// Shows the real report dialog, notes when it is on screen and when its end is, then closes it.
class TimingPresenter final : public banksift::MessagePresenter {
public:
    void showReport(QWidget* parent, const QString& title, const QString& text) override {
        scannedAfter = clock.elapsed();
        banksift::ReportDialog dialog(title, text, parent);
        dialog.show();
        (void)QTest::qWaitForWindowExposed(&dialog);
        shownAfter = clock.elapsed();
        auto* view = dialog.findChild<QListView*>();
        QElapsedTimer scrolling;
        scrolling.start();
        view->scrollToBottom();
        view->viewport()->repaint();
        scrolledIn = scrolling.elapsed();
        lines = view->model()->rowCount();
    }
    void showError(QWidget*, const QString& message) override {
        std::fprintf(stderr, "%s\n", qPrintable(message));
    }

    QElapsedTimer clock;
    qint64 scannedAfter = -1;
    qint64 shownAfter = -1;
    qint64 scrolledIn = -1;
    int lines = 0;
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("%-10s %8s %16s %16s %14s\n", "log", "lines", "click to scanned", "click to shown",
                "scroll to end");
    for (const qint64 mebibytes : {qint64{1}, qint64{256}, qint64{2048}}) {
        QTemporaryDir folder;
        QFile log(folder.filePath(QStringLiteral("timing.cdl")));
        // Empty banks make the longest report: one line for every bank. Written, not sparse,
        // so that the scan reads from the page cache as it does for a log just produced.
        const QByteArray zeros(1 << 20, '\0');
        if (!log.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 i = 0; i < mebibytes; ++i)
            log.write(zeros);
        log.close();
        QDir::setCurrent(folder.path());
        TimingPresenter presenter;
        banksift::Form1 form(&presenter);
        form.show();
        (void)QTest::qWaitForWindowExposed(&form);
        presenter.clock.start();
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cmdGetUnused")), Qt::LeftButton);
        std::printf("%6lld MiB %8d %13lld ms %13lld ms %11lld ms\n", static_cast<long long>(mebibytes),
                    presenter.lines, static_cast<long long>(presenter.scannedAfter),
                    static_cast<long long>(presenter.shownAfter), static_cast<long long>(presenter.scrolledIn));
        QDir::setCurrent(QDir::tempPath());
    }
}
