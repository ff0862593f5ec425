// Times how long the bank map takes to paint at the size it has in the report, each log in a fresh
// process so that its first paint pays what a user's first report pays (fonts, glyphs, caches).
#include "scan/BankMap.h"
#include "window/map/BankMapView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int Rounds = 15;

// Runs of used banks with runs of unused ones between them, most of them short, as a log shows
// after a play-through: scattered free banks and a few long free stretches.
banksift::BankMap RealisticMap(qint64 banks) {
    banksift::BankMap map(banks);
    std::mt19937_64 random(20261222);
    std::geometric_distribution<qint64> usedRun(0.02);
    std::geometric_distribution<qint64> unusedRun(0.2);
    for (qint64 bank = 0; bank < banks;) {
        const qint64 used = std::min(banks, bank + 1 + usedRun(random));
        for (; bank < used; ++bank)
            map.markUsed(bank);
        bank += 1 + (random() % 64 == 0 ? 200 * unusedRun(random) : unusedRun(random));
    }
    return map;
}

double Milliseconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int TimeOne(qint64 banks) {
    const banksift::BankMap map = RealisticMap(banks);
    QElapsedTimer clock;
    clock.start();
    banksift::BankMapView view(map);
    const double built = Milliseconds(clock);
    const QSize size = view.sizeHint();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> paints;
    for (int round = 0; round < Rounds; ++round) {
        image.fill(Qt::transparent);
        clock.start();
        view.render(&image);
        paints.push_back(Milliseconds(clock));
    }
    const double first = paints.front();
    std::sort(paints.begin(), paints.end());
    std::printf("%8lld MiB %9lld %8lld %5dx%-4d %9.2f ms %9.2f ms %9.2f ms\n",
                static_cast<long long>(banks * 4096 / (1 << 20)), static_cast<long long>(banks),
                static_cast<long long>(view.grid().banksPerCell), size.width(), size.height(),
                built, first, paints[paints.size() / 2]);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1)
        return TimeOne(QString::fromLocal8Bit(argv[1]).toLongLong());
    std::printf("%12s %9s %8s %10s %12s %12s %12s\n", "log", "banks", "a cell", "size",
                "build view", "first paint", "median paint");
    std::fflush(stdout);
    for (const qint64 banks : {qint64{256}, qint64{524288}, qint64{4194304}}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QApplication::applicationFilePath(), {QString::number(banks)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            return 1;
    }
    return 0;
}
