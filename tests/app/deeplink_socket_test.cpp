/*
 * Checks how a later start of the program hands its link to the running one over a local socket.
 * The sender connects and writes; the listener collects the bytes of a connection and puts them
 * into the queue as a batch. In nearly all tests both ends share one thread, so the listener moves
 * on only while wait_for_batches pumps events. Around this come the length limit, broken text, a
 * stalled client, a rival listener, a leftover socket file and a connection from another user.
 */
#include "app/deeplink_socket.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace nubex::app::main {
namespace {

using namespace std::chrono_literals;

class DeeplinkSocket : public ::testing::Test {
  protected:
    // Lies in a temporary folder of the test's own, so tests meet neither each other nor a program
    // that is really running.
    QString path() const { return dir_.filePath(QStringLiteral("nubex-deeplink")); }

    // Pumps events until the queue holds a batch or `timeout` passes.
    std::vector<std::vector<std::string>>
    wait_for_batches(std::chrono::milliseconds timeout = 2000ms) {
        // Returns at the first pass that yields something, so a batch arriving later is left for
        // another call. An empty result means the whole timeout went by, which is how tests show
        // that nothing came.
        QElapsedTimer clock;
        clock.start();
        std::vector<std::vector<std::string>> got;
        while (clock.elapsed() < timeout.count()) {
            // The 10 ms cap on a pass brings the loop back to check the deadline even when events
            // keep coming.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            for (auto& b : queue_->take_all())
                got.push_back(std::move(b));
            if (!got.empty()) break;
        }
        return got;
    }

    QTemporaryDir dir_;
    std::shared_ptr<DeepLinkQueue> queue_ = std::make_shared<DeepLinkQueue>();
};

// Writes raw bytes on a connection of its own and closes it, like another start would.
void write_raw(const QString& path, const QByteArray& bytes) {
    // Goes round the sender and its length check, so the listener can be given bytes that the
    // sender would refuse.
    QLocalSocket socket;
    socket.connectToServer(path, QIODevice::WriteOnly);
    // A failed ASSERT leaves only this helper; the calling test goes on and fails at its own
    // checks.
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    // write() only buffers, so the loop pushes the bytes out before disconnecting. It gives up
    // when a second passes without progress.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
    }
    socket.disconnectFromServer();
}

TEST_F(DeeplinkSocket, ARunningListenerReceivesTheLinkOfAnotherStart) {
    DeeplinkListener listener(queue_);
    ASSERT_TRUE(listener.listen(path()));
    // Connecting and writing into the socket buffer completes without the listener's loop.
    EXPECT_TRUE(send_deeplink_to_running_instance("nubex://open?url=x", path()));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (std::vector<std::string>{"nubex://open?url=x"}));
}

TEST_F(DeeplinkSocket, NothingListeningKeepsTheLinkWithTheSender) {
    // The folder is new and holds no socket, so the connection fails and false tells the caller
    // that the link is still its own to handle.
    EXPECT_FALSE(send_deeplink_to_running_instance("nubex://open?url=x", path()));
}

TEST_F(DeeplinkSocket, TheSenderNeverHandsOverALinkLongerThanTheLimit) {
    DeeplinkListener listener(queue_);
    ASSERT_TRUE(listener.listen(path()));
    const std::string longest = "nubex://open?url=" + std::string(MAX_DEEPLINK_MESSAGE - 17, 'a');
    ASSERT_EQ(longest.size(), MAX_DEEPLINK_MESSAGE);
    EXPECT_FALSE(send_deeplink_to_running_instance(longest + "a", path()));
    EXPECT_TRUE(send_deeplink_to_running_instance(longest, path()));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], longest);
}

TEST_F(DeeplinkSocket, TheListenerDiscardsAMessageLongerThanTheLimit) {
    DeeplinkListener listener(queue_);
    ASSERT_TRUE(listener.listen(path()));
    // The oversized message goes first, so the one that fits also shows that the listener carries
    // on after discarding. A message of exactly the limit is accepted on this side too.
    write_raw(path(), QByteArray(static_cast<int>(MAX_DEEPLINK_MESSAGE) + 1, 'b'));
    write_raw(path(), QByteArray(static_cast<int>(MAX_DEEPLINK_MESSAGE), 'c'));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], std::string(MAX_DEEPLINK_MESSAGE, 'c'));
    // Another 200 ms shows that the long message was dropped and not just late.
    EXPECT_TRUE(wait_for_batches(200ms).empty());
}

TEST_F(DeeplinkSocket, InvalidUtf8BecomesReplacementCharacters) {
    DeeplinkListener listener(queue_);
    ASSERT_TRUE(listener.listen(path()));
    // The size is given by hand: 18 characters of link and the one byte 0xFF, which cannot occur
    // in UTF-8. That byte comes out as the three bytes of U+FFFD, and the text before it is kept.
    write_raw(path(), QByteArray("nubex://open?url=a\xFF", 19));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], "nubex://open?url=a\xEF\xBF\xBD");
}

TEST_F(DeeplinkSocket, ASilentClientDoesNotHoldUpTheNextOne) {
    DeeplinkListener listener(queue_);
    // Shortened so that the listener gives up on the silent client well within the three seconds
    // allowed below.
    listener.set_read_timeout(300ms);
    ASSERT_TRUE(listener.listen(path()));
    QLocalSocket silent;
    silent.connectToServer(path());
    ASSERT_TRUE(silent.waitForConnected(1000));
    write_raw(path(), "nubex://open?url=after");
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], "nubex://open?url=after");
    // The silent connection is closed by the listener once its time is up.
    QElapsedTimer clock;
    clock.start();
    while (silent.state() != QLocalSocket::UnconnectedState && clock.elapsed() < 3000) {
        // Both ends need a turn: the event loop lets the listener's timeout run, and
        // waitForDisconnected lets the client notice the closing.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        silent.waitForDisconnected(10);
    }
    EXPECT_EQ(silent.state(), QLocalSocket::UnconnectedState);
}

TEST_F(DeeplinkSocket, ASecondListenerLeavesTheRunningInstanceAlone) {
    DeeplinkListener first(queue_);
    ASSERT_TRUE(first.listen(path()));
    // Has a queue of its own, so a link that went to this listener would be missing from queue_.
    // The failed listen() must also leave the first one's socket file in place, or the send below
    // would not arrive.
    DeeplinkListener second(std::make_shared<DeepLinkQueue>());
    EXPECT_FALSE(second.listen(path()));
    EXPECT_TRUE(send_deeplink_to_running_instance("nubex://", path()));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
}

TEST_F(DeeplinkSocket, AStaleSocketFileIsReplaced) {
    // A bound socket nobody listens on: what a crashed instance leaves behind.
    const QByteArray native = path().toLocal8Bit();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field holds; the structure was zeroed, so the path
    // stays terminated.
    std::strncpy(addr.sun_path, native.constData(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    // Closing the descriptor does not remove the file. Connecting to it is refused, so the sender
    // reports false just as it does when there is no file.
    ASSERT_TRUE(QFileInfo::exists(path()));
    EXPECT_FALSE(send_deeplink_to_running_instance("nubex://", path()));

    DeeplinkListener listener(queue_);
    // A file that refuses connections is replaced, while one with a live listener, as in the test
    // before, makes listen() fail.
    ASSERT_TRUE(listener.listen(path()));
    EXPECT_TRUE(send_deeplink_to_running_instance("nubex://open?url=y", path()));
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], "nubex://open?url=y");
}

TEST_F(DeeplinkSocket, AnotherUsersConnectionIsDropped) {
    // Only root can change to another user id, so for anyone else the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "needs to switch to another user";
    DeeplinkListener listener(queue_);
    ASSERT_TRUE(listener.listen(path()));
    // Open the folder and the socket to everyone, so only the peer check stands in the way.
    ASSERT_EQ(::chmod(dir_.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(path().toLocal8Bit().constData(), 0777), 0);
    // Prepared before the fork, so the child needs no Qt call and no allocation to get the path.
    const QByteArray native = path().toLocal8Bit();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed first, because after giving up root the process could no longer do it.
    // Each failing step has its own exit status, and _exit keeps the child from running the
    // parent's exit handlers.
    if (child == 0) {
        // Plain system calls only: the child of a threaded process.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, native.constData(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
        const char link[] = "nubex://open?url=other";
        if (::write(fd, link, sizeof link - 1) != static_cast<ssize_t>(sizeof link - 1)) ::_exit(4);
        ::close(fd);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status 0 means the connection and the write both succeeded. The silence that follows is
    // therefore the listener's doing and not a client that failed to get through.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(wait_for_batches(500ms).empty());
    // The same user still gets through.
    write_raw(path(), "nubex://open?url=mine");
    const auto batches = wait_for_batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0][0], "nubex://open?url=mine");
}

TEST_F(DeeplinkSocket, TheSocketLivesInTheRuntimeFolderUnderTheProfileName) {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(deeplink_socket_path("nubex"), runtime + QStringLiteral("/nubex-deeplink"));
    EXPECT_EQ(deeplink_socket_path("nubex-dev"), runtime + QStringLiteral("/nubex-dev-deeplink"));
}

} // namespace
} // namespace nubex::app::main
