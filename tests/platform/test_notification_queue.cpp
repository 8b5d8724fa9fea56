// Notification delivery across threads: the queue for a consumer thread of its
// own and the queued sink that re-emits on its owner's thread.
#include "platform/notification_queue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace zendra::platform;

namespace {

TEST(NotificationQueue, DeliversInOrderFromManySendersAndDrainsAfterClose) {
    NotificationQueue queue;
    constexpr int kSenders = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&queue, s] {
            for (int i = 0; i < kEach; ++i)
                queue.post(statusNotification(0, std::uint16_t(s), std::uint32_t(i)));
        });
    // Each entry starts at −1, so every sender's first notification must carry 0.
    std::vector<int> lastSeen(kSenders, -1);
    int received = 0;
    while (received < kSenders * kEach) {
        // The five-second wait keeps a lost notification from hanging the test; an empty result
        // stops the test at once.
        const std::optional<Notification> n = queue.take(std::chrono::seconds(5));
        ASSERT_TRUE(n);
        const int sender = jobCodeOf(*n);
        // Each sender's notifications arrive in the order it posted them.
        EXPECT_EQ(int(n->lParam), lastSeen[std::size_t(sender)] + 1);
        lastSeen[std::size_t(sender)] = int(n->lParam);
        ++received;
    }
    // The senders are joined only after all 2000 notifications are taken, so take never waits for
    // a sender to finish.
    for (std::thread& t : senders)
        t.join();

    // 30 is posted before close and still comes out. 31 is posted after close and never appears.
    // Once the queue is drained, take returns empty at once, with or without a timeout.
    queue.post(importNotification(30));
    queue.close();
    queue.post(importNotification(31)); // after close: dropped
    EXPECT_EQ(queue.take()->wParam, 30u);
    EXPECT_FALSE(queue.take());
    EXPECT_FALSE(queue.take(std::chrono::milliseconds(10)));
}

// A take with no timeout blocks until the other thread's close wakes it with an empty result; if
// close did not wake waiters, this test would hang.
TEST(NotificationQueue, CloseWakesAWaitingTaker) {
    NotificationQueue queue;
    std::thread closer([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.close();
    });
    EXPECT_FALSE(queue.take());
    closer.join();
}

TEST(QueuedNotificationSink, EmitsOnTheOwnersThreadWithoutBlockingTheSender) {
    // The sink is made on the test's thread, and the test later checks that the slot ran on that
    // thread.
    QueuedNotificationSink sink;
    std::vector<Notification> received;
    Qt::HANDLE receivingThread = nullptr;
    QObject::connect(&sink, &QueuedNotificationSink::notified, [&](const Notification& n) {
        received.push_back(n);
        receivingThread = QThread::currentThreadId();
    });

    // The sender finishes although nobody runs the event loop yet.
    std::thread sender([&sink] {
        sink.post(statusNotification(33, 0, 0));
        Notification text = textNotification(0, QStringLiteral("template missing"));
        sink.post(text);
    });
    // After the join both posts have returned, but received is still empty: the notifications wait
    // as queued events until this thread runs its event loop.
    sender.join();
    EXPECT_TRUE(received.empty());

    QElapsedTimer timer;
    timer.start();
    // processEvents delivers the queued notifications here, in the order they were posted. The
    // five-second cap stops a lost event from hanging the test.
    while (received.size() < 2 && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(statusCodeOf(received[0]), 33);
    EXPECT_EQ(received[1].text, QStringLiteral("template missing"));
    EXPECT_EQ(receivingThread, QThread::currentThreadId());
}

} // namespace
