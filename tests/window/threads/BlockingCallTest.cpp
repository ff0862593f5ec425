#include "window/threads/BlockingCall.h"

#include "Gate.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace banksift::test {

// The one helper that runs a call off the window's thread: its news come back on the owner's
// thread, never after the owner has gone, and a stuck call holds no one.
class BlockingCallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void returnIsHeardOnTheOwnersThread() {
        QThread* heardOn = nullptr;
        int heard = 0;
        BlockingCall<int> call([] { return 42; }, this,
                               [&] {
                                   heardOn = QThread::currentThread();
                                   ++heard;
                               });
        QTRY_COMPARE(heard, 1);
        QCOMPARE(heardOn, QThread::currentThread());
        QVERIFY(call.returned());
        QCOMPARE(call.take(), 42);
    }

    void failureIsRethrownByTake() {
        bool heard = false;
        BlockingCall<int> call([]() -> int { throw std::runtime_error("no"); }, this,
                               [&] { heard = true; });
        QTRY_VERIFY(heard);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, call.take());
    }

    // News queued before the owner went are dropped, from the call's end and from its progress.
    void newsAfterTheOwnerWentAreDropped() {
        bool heard = false;
        bool progressHeard = false;
        auto call = std::make_unique<BlockingCall<int>>(
            [&progressHeard] {
                CurrentOwnerLink().post([&progressHeard] { progressHeard = true; });
                return 1;
            },
            this, [&] { heard = true; });
        call->waitForReturn(); // its news are queued, not yet delivered
        call.reset();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QVERIFY(!heard);
        QVERIFY(!progressHeard);
    }

    // The owner's end does not wait for a call that does not return; the call ends alone later.
    void stuckCallIsLeftBehind() {
        auto gate = std::make_shared<Gate>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        bool heard = false;
        {
            BlockingCall<int> call(
                [gate, ended] {
                    gate->pass();
                    *ended = true;
                    return 0;
                },
                this, [&] { heard = true; });
            QTRY_COMPARE(gate->waiting(), 1);
            QVERIFY(!call.wait(std::chrono::milliseconds(1)));
        }
        gate->open();
        QTRY_VERIFY(*ended);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!heard);
    }
};

} // namespace banksift::test

QTEST_GUILESS_MAIN(banksift::test::BlockingCallTest)
#include "BlockingCallTest.moc"
