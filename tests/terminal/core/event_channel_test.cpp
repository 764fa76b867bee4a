/*
 * Pushes terminal events into a channel and checks what a take hands back: everything pushed since
 * the previous take, merged into one small result. A take also empties the channel and lets the
 * waker fire again, so the tests depend on the exact order of pushes and takes. The last test
 * sends events through a proxy, which passes replies to a loop's mailbox when one accepts them and
 * into the channel otherwise.
 */
#include "terminal/core/event_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nubex::terminal {
namespace {

TerminalEvent text_event(TerminalEvent::Kind kind, std::string text) {
    TerminalEvent e = TerminalEvent::of(kind);
    e.text = std::move(text);
    return e;
}

TEST(EventChannel, StaysBoundedHoweverMuchTheApplicationWrites) {
    EventChannel channel;
    // No take happens inside the loop, so all rounds merge into one result. The last round has i =
    // 99999, which gives "t99999" and "c99999", while the 100000 replies are cut to MAX_REPLIES.
    for (int i = 0; i < 100000; ++i) {
        channel.push(TerminalEvent::of(TerminalEvent::Kind::Wakeup));
        channel.push(text_event(TerminalEvent::Kind::Title, "t" + std::to_string(i)));
        channel.push(text_event(TerminalEvent::Kind::ClipboardStore, "c" + std::to_string(i)));
        channel.push(text_event(TerminalEvent::Kind::PtyWrite, "r"));
        channel.push(TerminalEvent::of(TerminalEvent::Kind::Bell));
    }
    PendingEvents p = channel.take();
    EXPECT_TRUE(p.wakeup);
    EXPECT_EQ(p.title, std::optional<std::string>("t99999"));
    EXPECT_EQ(p.clipboard, "c99999");
    EXPECT_EQ(p.replies.size(), PendingEvents::MAX_REPLIES);

    // The latest title or exit wins, also when the title was reset.
    channel.push(text_event(TerminalEvent::Kind::Title, "x"));
    channel.push(TerminalEvent::of(TerminalEvent::Kind::TitleReset));
    TerminalEvent child = TerminalEvent::of(TerminalEvent::Kind::ChildExit);
    child.exit_code = 127;
    channel.push(child);
    p = channel.take();
    // The title is an optional inside an optional: the outer one says that the title changed, the
    // empty inner one that it went back to none. The assert must come first because the next line
    // dereferences the outer one.
    ASSERT_TRUE(p.title);
    EXPECT_FALSE(*p.title);
    EXPECT_EQ(p.exit_message, "Shell exited with code 127.");
    // No Wakeup was pushed since the first take, so a set flag here would mean that take left old
    // state behind.
    EXPECT_FALSE(p.wakeup);

    child.exit_code = -1;
    channel.push(child);
    EXPECT_EQ(channel.take().exit_message, "Shell exited with code -1.");
    channel.push(child);
    // Exit and ChildExit fill the same message, so this push replaces the text for code -1 that is
    // still waiting.
    channel.push(TerminalEvent::of(TerminalEvent::Kind::Exit));
    EXPECT_EQ(channel.take().exit_message, "Terminal requested shutdown.");

    channel.close();
    channel.push(TerminalEvent::of(TerminalEvent::Kind::Wakeup));
    EXPECT_FALSE(channel.take().wakeup);
}

TEST(EventChannel, WakesTheUiThreadOnceUntilItTakesAndNeverForWhatItIgnores) {
    using Kind = TerminalEvent::Kind;
    EventChannel channel;
    channel.push(TerminalEvent::of(Kind::Wakeup));
    int wakes = 0;
    // Events waiting when the waker arrives wake at once.
    channel.set_waker([&] { ++wakes; });
    EXPECT_EQ(wakes, 1);
    // The first Wakeup has not been taken yet, so this push joins it without a second wake. The
    // take below ends that state before the table runs.
    channel.push(TerminalEvent::of(Kind::Wakeup));
    EXPECT_EQ(wakes, 1);
    channel.take();

    struct Case {
        Kind kind;
        bool wakes;
    };
    const Case cases[] = {{Kind::Wakeup, true},        {Kind::Title, true},
                          {Kind::TitleReset, true},    {Kind::ClipboardStore, true},
                          {Kind::PtyWrite, true},      {Kind::TextAreaSizeRequest, true},
                          {Kind::Exit, true},          {Kind::ChildExit, true},
                          {Kind::Bell, false},         {Kind::ColorRequest, false},
                          {Kind::CursorBlinkingChange, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        wakes = 0;
        channel.push(TerminalEvent::of(c.kind));
        // The second push shows that a kept kind wakes once, not twice, and that an ignored kind
        // stays at zero. The take at the end of the round empties the channel for the next case.
        channel.push(TerminalEvent::of(c.kind));
        EXPECT_EQ(wakes, c.wakes ? 1 : 0);
        EXPECT_EQ(channel.take().any(), c.wakes);
    }

    // A push after a take wakes again, however the take and the pushes interleave.
    wakes = 0;
    for (int i = 0; i < 3; ++i) {
        channel.push(TerminalEvent::of(Kind::Wakeup));
        channel.take();
    }
    EXPECT_EQ(wakes, 3);

    // Once closed, nothing wakes, not even a waker set afterwards.
    channel.push(TerminalEvent::of(Kind::Wakeup));
    channel.close();
    // The reset drops the wake from the push before close. That event was not taken, so on an open
    // channel set_waker would fire at once, as at the start of this test.
    wakes = 0;
    channel.push(TerminalEvent::of(Kind::Wakeup));
    channel.set_waker([&] { ++wakes; });
    channel.push(TerminalEvent::of(Kind::Wakeup));
    EXPECT_EQ(wakes, 0);
}

TEST(TerminalEventProxy, AnswersThroughTheLoopOnceThereIsOneAndHandsTheRestToTheUiThread) {
    auto channel = std::make_shared<EventChannel>();
    auto slot = std::make_shared<PtyWriterSlot>();
    auto size = std::make_shared<SharedWindowSize>();
    size->size = WindowSize{24, 80, 8, 16};
    const TerminalEventProxy proxy(channel, slot, size);
    TerminalEvent size_request = TerminalEvent::of(TerminalEvent::Kind::TextAreaSizeRequest);
    // The reply is computed from the shared size when the event is sent: 24 lines times a cell
    // height of 16 gives the "384" expected below.
    size_request.size_reply = [](WindowSize w) { return std::to_string(w.lines * w.cell_height); };

    // No loop yet: replies wait for the UI thread.
    proxy.send_event(text_event(TerminalEvent::Kind::PtyWrite, "early"));
    proxy.send_event(size_request);
    EXPECT_EQ(channel->take().replies.size(), 2u);

    auto mailbox = std::make_shared<detail::LoopMailbox>();
    // Filling the slot switches the proxy over: the same two calls as before now land in the
    // mailbox, in sending order, and the channel stays empty.
    slot->fill(LoopSender(mailbox));
    proxy.send_event(text_event(TerminalEvent::Kind::PtyWrite, "late"));
    proxy.send_event(size_request);
    EXPECT_TRUE(channel->take().replies.empty());
    ASSERT_EQ(mailbox->messages.size(), 2u);
    EXPECT_EQ(mailbox->messages[0].bytes, "late");
    EXPECT_EQ(mailbox->messages[1].bytes, "384");

    // A loop that has ended takes nothing; the reply goes to the UI thread again.
    mailbox->closed = true;
    proxy.send_event(text_event(TerminalEvent::Kind::PtyWrite, "gone"));
    EXPECT_EQ(channel->take().replies.size(), 1u);
}

} // namespace
} // namespace nubex::terminal
