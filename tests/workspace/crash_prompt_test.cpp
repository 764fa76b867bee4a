/*
 * Drives the crash prompt in a workspace window, from a pending report on disk to its upload or
 * dismissal, and checks what becomes of the file. The fixture writes the report to pending.json,
 * and show() passes the same report, already parsed, to show_pending_report. The backend answers
 * uploads with the reply a test has set, and the test moves the executor by hand, so it can stop
 * between a click and its result. Which reports are being sent is remembered per crash id, outside
 * the window.
 */
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "api/json_reader.h"
#include "crash/crash_report.h"
#include "kit/button.h"
#include "kit/notification.h"
#include "workspace/crash_report/crash_prompt.h"
#include "workspace_window.h"

namespace nubex::workspace::crash_report {
namespace {

namespace fs = std::filesystem;

// One test turns the "-42" in the id into "-43" to get a second report that differs in nothing
// else.
const std::string REPORT_JSON =
    R"({"crashId":"crash-1700000000000-42","message":"boom","threadName":"main",)"
    R"("appVersion":"0.1.0","os":"linux","arch":"x86_64","appProfile":"prod",)"
    R"("happenedAt":"2024-01-01T00:00:00Z","workspacePage":"git"})";

// Makes deleting files in `dir` fail: a folder without write permission, or, for root, whom
// permissions do not stop, an immutable folder. False when neither can be arranged.
bool protect(const fs::path& dir, bool on) {
    // The owner keeps read and execute, so the file can still be found and read. Deleting an entry
    // needs write permission on the folder, and that is what is taken away.
    if (::geteuid() != 0) {
        fs::permissions(dir,
                        on ? fs::perms::owner_read | fs::perms::owner_exec : fs::perms::owner_all);
        return true;
    }
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // FS_IOC_SETFLAGS replaces the whole set of flags, so the current ones are read first and only
    // the immutable bit is changed.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

class CrashPromptTest : public testing::WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        report_ = *api::json_read_document<api::StartupCrashReport>(REPORT_JSON);
        const auto dir = *crash::crash_report::crash_dir();
        fs::create_directories(dir);
        pending_ = dir / "pending.json";
        std::ofstream(pending_) << REPORT_JSON;
    }
    void TearDown() override {
        // Comes first, because later cleanup could not delete the file while the folder is
        // protected.
        if (protected_) protect(pending_.parent_path(), false);
        // The tests share one crash id, so a mark left behind would make the next test's report
        // look as if it were already being sent.
        end_send(report_.crash_id); // the set is process-wide
        WorkspaceWindow::TearDown();
    }
    void show() {
        show_pending_report(*root_, stores_, report_);
        settle();
    }
    // Null once the prompt is gone. send() and dismiss() search inside it, so they may be called
    // only while it is shown.
    QFrame* prompt() { return root_->notifications().find(CRASH_PROMPT_ID); }
    kit::Button* send() { return prompt()->findChild<kit::Button*>("startup-crash-send"); }
    kit::Button* dismiss() { return prompt()->findChild<kit::Button*>("startup-crash-dismiss"); }
    // The messages of the other notifications, the prompt left out.
    QStringList messages() { return notification_messages(CRASH_PROMPT_ID); }
    // Counts by path whatever the reply was, so a failed upload counts as well.
    std::size_t uploads() {
        std::size_t n = 0;
        for (const auto& r : backend_.requests())
            n += r.path == "/crash-reports";
        return n;
    }

    api::StartupCrashReport report_;
    fs::path pending_;
    // Holds the result of protect(), so TearDown lifts the protection only where it was put in
    // place.
    bool protected_ = false;
};

TEST_F(CrashPromptTest, ThePromptStaysUntilAnsweredAndSendingDeletesThePendingReport) {
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    show();
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(prompt()->findChild<QLabel*>("notification-title")->text(),
              QStringLiteral("Nubex recovered from a crash"));
    EXPECT_EQ(send()->label(), QStringLiteral("Send report"));
    EXPECT_TRUE(send()->isEnabled());
    executor_.advance(std::chrono::minutes(1)); // no automatic hiding
    ASSERT_NE(prompt(), nullptr);
    EXPECT_TRUE(fs::exists(pending_));

    QTest::mouseClick(send(), Qt::LeftButton);
    // A single turn and not settle(): the upload has to be still under way for the next checks.
    executor_.run_one_turn();
    // While the upload runs: "Sending...", disabled; a second click starts nothing.
    EXPECT_EQ(send()->label(), QStringLiteral("Sending..."));
    EXPECT_FALSE(send()->isEnabled());
    // Calls the handler directly, because a disabled button ignores mouse clicks. This shows that
    // the handler itself refuses a second upload of the same report.
    on_send_clicked(*root_, stores_, report_);
    settle();
    EXPECT_EQ(uploads(), 1u);
    // The report as it was loaded, nothing added or changed.
    const auto sent =
        api::json_read_document<api::StartupCrashReport>(backend_.requests().back().body);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(*sent, report_);
    EXPECT_EQ(prompt(), nullptr);
    EXPECT_EQ(messages(), QStringList{"Crash report sent successfully. Thank you."});
    EXPECT_FALSE(fs::exists(pending_));
}

TEST_F(CrashPromptTest, AFailedUploadOffersThePromptAgainAndKeepsTheFile) {
    backend_.on("POST", "/crash-reports", test::FakeReply(500, "{}"));
    show();
    click(send());
    ASSERT_NE(prompt(), nullptr);
    EXPECT_EQ(send()->label(), QStringLiteral("Send report"));
    EXPECT_TRUE(send()->isEnabled());
    EXPECT_EQ(messages(), QStringList{"Failed to send crash report"});
    EXPECT_TRUE(fs::exists(pending_));

    // Takes the place of the 500 reply for the same route, so the second attempt from the same
    // prompt succeeds and the count reaches 2.
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    click(send());
    EXPECT_EQ(uploads(), 2u);
    EXPECT_FALSE(fs::exists(pending_));
}

TEST_F(CrashPromptTest, DismissDeletesAtOnceAndAnUploadThatThenFailsOffersTheReportAgain) {
    backend_.on("POST", "/crash-reports", test::FakeReply(503, "{}"));
    show();
    QTest::mouseClick(send(), Qt::LeftButton);
    executor_.run_one_turn();
    QTest::mouseClick(dismiss(), Qt::LeftButton);
    executor_.run_one_turn();
    EXPECT_EQ(prompt(), nullptr);
    // The file is gone before the upload has ended, so the prompt that returns after the failure
    // has to come from the report held in memory.
    EXPECT_FALSE(fs::exists(pending_));
    settle(); // the upload fails
    ASSERT_NE(prompt(), nullptr);
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    click(send());
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(prompt(), nullptr);
}

TEST_F(CrashPromptTest, ANewerCrashsReportIsKeptAndAFailedDeletionIsReported) {
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    show();
    // A crash during this run replaced the file: sending the old report leaves it.
    std::string newer = REPORT_JSON;
    // With only the id changed, the id is what has to keep the file from being deleted along with
    // the old report.
    newer.replace(newer.find("-42"), 3, "-43");
    std::ofstream(pending_) << newer;
    click(send());
    EXPECT_TRUE(fs::exists(pending_));
    EXPECT_EQ(messages(), QStringList{"Crash report sent successfully. Thank you."});

    // Removes the success message, which would otherwise be part of the text compared at the end.
    root_->notifications().clear();
    // Puts the original report back, so that its id matches the dismissed one and the deletion is
    // really attempted.
    std::ofstream(pending_) << REPORT_JSON;
    protected_ = protect(pending_.parent_path(), true);
    if (!protected_) GTEST_SKIP() << "cannot make the crash folder refuse deletions here";
    show();
    click(dismiss());
    EXPECT_TRUE(fs::exists(pending_));
    // The immutable folder refuses the deletion as not permitted.
    EXPECT_EQ(messages().join("\n").toStdString(),
              "Couldn't remove the crash report from " + pending_.parent_path().string() +
                  ": Nubex may not write there. It will be offered again at the next start.");
}

TEST_F(CrashPromptTest, AResultArrivingAfterTheWindowIsGoneIsDropped) {
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    show();
    QTest::mouseClick(send(), Qt::LeftButton);
    executor_.run_one_turn();
    // Destroys the window while the upload is under way. Clearing root_ keeps the fixture from
    // holding a dangling pointer.
    delete root_;
    root_ = nullptr;
    executor_.run_until_idle();
    EXPECT_EQ(uploads(), 1u);
    EXPECT_TRUE(fs::exists(pending_)); // offered again at the next start
    // With the window gone the result is not handled, so the id stays marked until TearDown calls
    // end_send.
    EXPECT_TRUE(is_sending(report_.crash_id));
    view_.reset();
}

} // namespace
} // namespace nubex::workspace::crash_report
