/*
 * Pins the contract between the two ends that make_channel returns: items come out in sending
 * order, a drained channel reports Closed once no sender is left, and send returns false when
 * nobody can receive. Three tests run on one thread with try_receive. The last moves the sender
 * into a second thread and waits for it with receive_until.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "updater/channel.h"
#include "updater/update_messages.h"

namespace quorvel {
namespace {

TEST(Channel, ItemsArriveInOrderThenTheChannelCloses) {
    auto [tx, rx] = make_channel<int>();
    std::optional<int> got;
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Empty);
    EXPECT_TRUE(tx.send(1));
    EXPECT_TRUE(tx.send(2));
    tx.reset();
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Item);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Item);
    EXPECT_EQ(got, 2);
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Closed);  // only once nothing is left
}

TEST(Channel, ACopiedSenderKeepsItOpen) {
    auto [tx, rx] = make_channel<int>();
    Sender<int> copy = tx;
    tx.reset();
    std::optional<int> got;
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Empty);
    copy.reset();
    EXPECT_EQ(rx.try_receive(got), ReceiveStatus::Closed);
}

TEST(Channel, SendingFailsOnceTheReceiverIsGone) {
    auto [tx, rx] = make_channel<UpdateRequest>();
    rx.reset();
    EXPECT_FALSE(tx.send(UpdateRequest{}));
    // A default-constructed sender belongs to no channel, and send must report that as false.
    Sender<int> none;
    EXPECT_FALSE(none.send(1));
}

TEST(Channel, TimedWaitEndsAtTheDeadlineOrWithAnItemFromAnotherThread) {
    auto [tx, rx] = make_channel<UpdateMessage>();
    std::optional<UpdateMessage> got;
    const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    EXPECT_EQ(rx.receive_until(soon, got), ReceiveStatus::TimedOut);

    // Moving the sender in leaves no other one behind, so the thread's reset closes the channel.
    std::thread thread([tx = std::move(tx)]() mutable {
        tx.send(update_message::Failed{"offline", true});
        tx.reset();
    });
    const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    EXPECT_EQ(rx.receive_until(later, got), ReceiveStatus::Item);
    ASSERT_TRUE(got && std::holds_alternative<update_message::Failed>(*got));
    // Without a deadline this wait ends because the thread dropped its sender; a leftover copy
    // would hang the test here.
    EXPECT_EQ(rx.receive_until(std::nullopt, got), ReceiveStatus::Closed);
    thread.join();
}

}  // namespace
}  // namespace quorvel
