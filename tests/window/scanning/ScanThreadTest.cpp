#include "window/scanning/ScanThread.h"

#include "Gate.h"
#include "GatedScan.h"

#include <QTest>
#include <memory>
#include <variant>

namespace banksift::test {

using namespace std::chrono_literals;

// The scan's thread without any window: one read a log at a time, and an end that never waits on
// a read stuck in the kernel.
class ScanThreadTest : public QObject {
    Q_OBJECT

private:
    bool start(ScanThread& thread, const char* name) {
        return thread.start(
            {"/logs",
             name,
             QStringLiteral("/logs/%1").arg(QLatin1String(name)),
             QLatin1String(name),
             {},
             0},
            [this](ScanOutcome outcome) { outcomes.push_back(std::move(outcome)); });
    }

    std::vector<ScanOutcome> outcomes;

private Q_SLOTS:
    void init() { outcomes.clear(); }

    // Cancel, then the same log again: the new scan waits for the earlier read rather than
    // adding a second reader, and runs once that read returns within the wait.
    void sameLogWaitsForItsEarlierRead() {
        GatedScan scan;
        ScanThread thread(scan.function(), 1h);
        QVERIFY(start(thread, "a.cdl"));
        QTRY_COMPARE(scan.waiting(), 1);
        thread.cancel();
        QVERIFY(start(thread, "a.cdl"));
        QVERIFY(thread.busy());
        QCOMPARE(thread.threads(), 1);
        QCOMPARE(scan.calls(), 1);

        scan.allow(1); // the cancelled read returns and its scan stops
        QTRY_COMPARE(scan.calls(), 2);
        scan.open();
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        QVERIFY(std::holds_alternative<BankMap>(outcomes[0]));
        QTRY_COMPARE(thread.threads(), 0);
    }

    // A scan waiting for its log's cancelled read starts when that read returns, not when another
    // log's read does: the other's end must not make a second reader of a stuck log.
    void waitingScanStartsWhenItsOwnLogsReadReturns() {
        auto gateA = std::make_shared<Gate>(); // shared with reads that may outlive the test
        auto gateB = std::make_shared<Gate>();
        ScanThread thread(
            [gateA, gateB](std::string_view, std::string_view name, const ScanProgress& progress) {
                (name == "a.cdl" ? *gateA : *gateB).pass();
                return progress(1, 1) ? std::optional<BankMap>(BankMap(2)) : std::nullopt;
            },
            1h);
        QVERIFY(start(thread, "a.cdl"));
        QTRY_COMPARE(gateA->waiting(), 1);
        thread.cancel();
        QVERIFY(start(thread, "b.cdl"));
        QTRY_COMPARE(gateB->waiting(), 1);
        thread.cancel();
        QVERIFY(start(thread, "a.cdl")); // waits for the first read of a.cdl
        QCOMPARE(thread.threads(), 2);

        gateB->open(); // b.cdl's read returns; a.cdl's is still stuck
        QTRY_COMPARE(thread.threads(), 1);
        QCOMPARE(gateA->calls(), 1);
        QVERIFY(thread.busy());
        QVERIFY(outcomes.empty());

        gateA->open();
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        QVERIFY(std::holds_alternative<BankMap>(outcomes[0]));
        QCOMPARE(gateA->calls(), 2);
        QTRY_COMPARE(thread.threads(), 0);
    }

    // A read that does not return: the new try says so, and no second reader is stuck beside it.
    void sameLogWhoseReadIsStuckSaysSo() {
        GatedScan scan;
        ScanThread thread(scan.function(), 50ms);
        QVERIFY(start(thread, "a.cdl"));
        QTRY_COMPARE(scan.waiting(), 1);
        thread.cancel();
        QVERIFY(start(thread, "a.cdl"));
        QTRY_COMPARE(outcomes.size(), std::size_t{1});
        const auto* failure = std::get_if<ScanFailure>(&outcomes[0]);
        QVERIFY(failure);
        QCOMPARE(failure->message,
                 QStringLiteral("Cannot scan /logs/a.cdl: its previous read has not returned yet"));
        QVERIFY(!thread.busy());
        QCOMPARE(scan.calls(), 1);

        QVERIFY(start(thread, "b.cdl")); // another log is read at once
        QTRY_COMPARE(scan.calls(), 2);
        QCOMPARE(thread.threads(), 2);
        scan.open();
        QTRY_COMPARE(outcomes.size(), std::size_t{2});
        QVERIFY(std::holds_alternative<BankMap>(outcomes[1]));
    }

    // The owner's end leaves a stuck worker behind, its read still under way; the worker, holding
    // all it uses, ends by itself once its read returns. An end that waited for the read would
    // return only once the gate gave up, with no read waiting: no clock needed.
    void endDoesNotWaitForStuckRead() {
        GatedScan scan;
        auto thread = std::make_unique<ScanThread>(scan.function());
        QVERIFY(start(*thread, "a.cdl"));
        QTRY_COMPARE(scan.waiting(), 1);
        thread.reset();
        QCOMPARE(scan.waiting(), 1);

        scan.open();
        QTRY_COMPARE(scan.closed(), 1);
        QVERIFY(outcomes.empty());
    }
};

} // namespace banksift::test

QTEST_GUILESS_MAIN(banksift::test::ScanThreadTest)
#include "ScanThreadTest.moc"
