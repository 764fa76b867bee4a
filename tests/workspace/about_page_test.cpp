/*
 * Drives the about page inside a whole workspace window against a fake backend, and checks its
 * version labels, its status line and the ways to close it. A check runs from a button press
 * through a scripted reply to POST /desktop/update/check and ends in the text of the status label.
 * The update state sits in the window's shared stores, so a test can also set it directly to play
 * a background check or a download. A state set that way is followed by settle() before the label
 * is read.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "core/build_target.h"
#include "framework/app_actions.h"
#include "kit/button.h"
#include "kit/label.h"
#include "workspace/about_page/about_page.h"
#include "workspace/updates/update_flow.h"
#include "workspace_window.h"

namespace nubex::workspace::about_page {
namespace {

// The two flags are independent, so a reply can announce an update and still carry a null
// artifact, which the page reports as a failure. The version is pasted in unescaped and must hold
// no quotes or backslashes.
std::string check_reply(bool available, bool artifact, const std::string& version = "1.3.0") {
    std::string body = std::string(R"({"updateAvailable":)") + (available ? "true" : "false") +
                       R"(,"forceUpdate":false,"currentVersion":"0.1.0","latestVersion":")" +
                       version + R"(","minimumSupportedVersion":"0.1.0","releaseNotesUrl":"",)";
    body += artifact ? R"("artifact":{"url":"https://example.com/nubex.deb","sha256":")" +
                           std::string(64, 'a') + R"(","size":10}})"
                     : R"("artifact":null})";
    return body;
}

class AboutPageTest : public testing::WorkspaceWindow {
  protected:
    // The base class has to build the window first, since view_ is used on the next line. If the
    // cast gives null, the fatal assertion ends SetUp and the test body does not run.
    void SetUp() override {
        WorkspaceWindow::SetUp();
        page_ = qobject_cast<AboutPage*>(&view_->page(WorkspaceView::About));
        ASSERT_NE(page_, nullptr);
        go_to("/about");
    }
    // A hidden label counts as an empty line, whatever text it still holds. Visibility is asked
    // relative to root_, so the answer does not depend on the window being on screen.
    std::string status() {
        auto* label = find<kit::Label>("about-update-status");
        return label->isVisibleTo(root_) ? label->text().toStdString() : std::string();
    }
    AboutPage* page_ = nullptr;
};

TEST_F(AboutPageTest, ShowsTheVersionsAndChecksWithThisBuildsSystem) {
    EXPECT_EQ(find<kit::Label>("about-build-version")->text(),
              QStringLiteral("Build version: " NUBEX_TEST_VERSION));
    EXPECT_EQ(find<kit::Label>("about-client-version")->text(),
              QStringLiteral("Client version: " NUBEX_TEST_VERSION));
    EXPECT_EQ(status(), "");

    backend_.on("POST", "/desktop/update/check", test::FakeReply(200, check_reply(false, false)));
    auto* check = find<kit::Button>("about-check-updates");
    QTest::mouseClick(check, Qt::LeftButton);
    // A single turn stops while the check is still under way; settle() here would run past the
    // "Checking..." label.
    executor_.run_one_turn();
    EXPECT_EQ(check->label(), QStringLiteral("Checking..."));
    page_->check_for_updates(); // a second press while checking does nothing
    settle();
    ASSERT_EQ(backend_.request_count(), 1u);
    // The body is compared as text, so the order of the keys and the lack of spaces count too.
    EXPECT_EQ(backend_.requests()[0].body,
              R"({"currentVersion":")" NUBEX_TEST_VERSION R"(","platform":")" +
                  std::string(build_target::OS_NAME) + R"(","arch":")" +
                  std::string(build_target::ARCH_NAME) + R"("})");
    EXPECT_EQ(check->label(), QStringLiteral("Check for updates"));
    EXPECT_EQ(status(), "You're already on the latest version.");
}

TEST_F(AboutPageTest, TheStatusLineNamesTheOutcomeOfACheck) {
    struct Case {
        int http;
        std::string body;
        std::string line;
    };
    // The second reply is a 200 that still fails, for want of an artifact. In the third the line
    // is made from the status code, and the body "oops" does not show up in it.
    const Case cases[] = {
        {200, check_reply(true, true), "Update available: 1.3.0"},
        {200, check_reply(true, false),
         "Update failed: Update artifact is missing for this platform."},
        {500, "oops", "Update failed: unexpected status: 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        backend_.on("POST", "/desktop/update/check", test::FakeReply(c.http, c.body));
        click(find<kit::Button>("about-check-updates"));
        EXPECT_EQ(status(), c.line);
    }
}

TEST_F(AboutPageTest, ThePagesOwnMessageStaysWhenABackgroundCheckChangesTheUpdateState) {
    app_update::UpdateInfo update;
    update.latest_version = "2.0.0";
    const std::pair<std::string, std::string> cases[] = {
        {check_reply(false, false), "You're already on the latest version."},
        {"oops", "Update failed: unexpected status: 500"},
    };
    for (const auto& [reply, line] : cases) {
        SCOPED_TRACE(line);
        // The round before ended in Failed, so each one starts again from Idle.
        app_update::AppUpdateStore::set(stores_, app_update::Idle{});
        backend_.on("POST", "/desktop/update/check",
                    test::FakeReply(reply == "oops" ? 500 : 200, reply));
        click(find<kit::Button>("about-check-updates"));
        ASSERT_EQ(status(), line);
        // The workspace's own check lands: the state moves, the page's message stays.
        app_update::AppUpdateStore::set(stores_, app_update::Available{update});
        settle();
        EXPECT_EQ(status(), line);
        // This failure carries no update, as from a check, and leaves the line alone. The later
        // one follows a download and carries its update, and that one is shown.
        app_update::AppUpdateStore::set(stores_, app_update::Failed{"offline", std::nullopt});
        settle();
        EXPECT_EQ(status(), line);
        // A download the user started is theirs: the line follows it, and its failure.
        app_update::AppUpdateStore::set(stores_, app_update::Downloading{update, 0});
        settle();
        EXPECT_EQ(status(), "Downloading update artifact... 0%");
        app_update::AppUpdateStore::set(stores_, app_update::Failed{"disk full", update});
        settle();
        EXPECT_EQ(status(), "Update failed: disk full");
    }
}

TEST_F(AboutPageTest, ClosingGoesBack) {
    // Gives the history a place other than the about page to return to. The action and the button
    // are then each tried from the same starting point.
    go_to("/settings");
    go_to("/about");
    fw::dispatch_action(page_widget(WorkspaceView::About), CloseWorkspacePage{});
    settle();
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    go_to("/about");
    click(find("close-about"));
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
}

} // namespace
} // namespace nubex::workspace::about_page
