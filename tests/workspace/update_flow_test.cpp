/*
 * Runs the update flow from the check to the installer against a fake backend, which answers the
 * check, and a local HTTPS server, which serves the package. A reply or a press changes the state
 * in AppUpdateStore, and the tests compare that state with what the title bar button, the
 * notification and the About page show. A test scripts the reply with answer_checks before it
 * triggers a check. Time passes only as the executor is advanced, so the 12-hour turns take no
 * real waiting.
 */
#include <filesystem>
#include <fstream>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include "core/profile.h"
#include "core/sha256.h"
#include "kit/button.h"
#include "kit/label.h"
#include "support/https_server.h"
#include "workspace/about_page/about_page.h"
#include "workspace/updates/update_flow.h"
#include "workspace/updates/update_notification.h"
#include "workspace_window.h"

namespace nubex::workspace::app_update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 65,541 bytes, five more than 64 KiB, so the body does not end on a block boundary. The size and
// the default digest in the replies are both computed from it.
const std::string PACKAGE(64 * 1024 + 5, 'p');

// An empty url gives a null artifact whatever `available` says, which is how an update without a
// package is expressed. The url and digest are inserted unescaped, so they must hold no quotes or
// backslashes.
std::string reply_json(bool available, const std::string& url, const std::string& sha) {
    std::string body = std::string(R"({"updateAvailable":)") + (available ? "true" : "false") +
                       R"(,"forceUpdate":false,"currentVersion":"0.1.0","latestVersion":"1.3.0",)"
                       R"("minimumSupportedVersion":"0.1.0","releaseNotesUrl":"",)";
    if (url.empty()) return body + R"("artifact":null})";
    return body + R"("artifact":{"url":")" + url + R"(","sha256":")" + sha + R"(","size":)" +
           std::to_string(PACKAGE.size()) + "}}";
}

class UpdateFlowTest : public testing::WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        // The download has to land in the folder that files() lists, and it needs the test
        // server's own CA file to accept its certificate.
        DownloadOptions options;
        options.folder = *profile::updates_directory();
        options.ca_file = packages_.ca_file();
        options.low_speed_time = 2s;
        view_->updates().set_download_options(options);
    }
    // The default digest matches PACKAGE, and a test passes another to make verification fail.
    // Calling this again changes the answer for later checks, which is how a test moves from one
    // reply to the next.
    void answer_checks(bool available, const std::string& sha = sha256_hex(PACKAGE),
                       bool with_package = true) {
        const std::string url =
            available && with_package ? packages_.base_url() + "/nubex_1.3.0_amd64.deb" : "";
        backend_.on("POST", "/desktop/update/check",
                    test::FakeReply(200, reply_json(available, url, sha)));
    }
    // Counts from the start of the test, so the expected numbers add up across its steps. Each
    // comparison adds 0 or 1.
    std::size_t checks() {
        std::size_t n = 0;
        for (const auto& r : backend_.requests()) n += r.path == "/desktop/update/check";
        return n;
    }
    UpdateState state() { return AppUpdateStore::get(stores_); }
    // The title bar's update button: its label, or empty while it is hidden.
    std::string update_button() {
        auto* button = find<kit::Button>("workspace-global-update-download");
        return button->isVisibleTo(root_) ? button->label().toStdString() : "";
    }
    // A missing folder counts as empty, because iterating over it would throw. The order of the
    // names is unspecified, so compare only lists of one name or none without sorting.
    std::vector<std::string> files() {
        std::vector<std::string> out;
        const auto folder = *profile::updates_directory();
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
        return out;
    }
    QString notification_title() {
        QFrame* n = root_->notifications().find(UPDATE_NOTIFICATION_ID);
        return n ? n->findChild<QLabel*>("notification-title")->text() : QString();
    }
    // Empty also when another page is on screen, so go to /about before reading it.
    QString about_status() {
        auto* label = find<kit::Label>("about-update-status");
        return label->isVisibleTo(root_) ? label->text() : QString();
    }

    // Atomic because the server's handler counts on another thread than the test reads on.
    // Declared before the server so that it outlives it.
    std::atomic<int> package_requests_{0};
    test::HttpsServer packages_{[this](httplib::Server& s) {
        s.Get("/nubex_1.3.0_amd64.deb", [this](const httplib::Request&, httplib::Response& res) {
            ++package_requests_;
            res.set_content(PACKAGE, "application/vnd.debian.binary-package");
        });
    }};
};

TEST_F(UpdateFlowTest, TheWorkspaceChecksAtStartAndEvery12HoursWhileNoUpdateIsKnown) {
    answer_checks(false);
    view_->updates().start();
    settle();
    EXPECT_EQ(checks(), 1u);
    EXPECT_EQ(state(), UpdateState(Idle{}));
    EXPECT_EQ(update_button(), "");
    const auto sent = backend_.requests().back().body;
    EXPECT_NE(sent.find(R"("platform":"linux")"), std::string::npos) << sent;

    // Eleven hours fall one short of the turn, and the next hour completes it.
    executor_.advance(11h);
    EXPECT_EQ(checks(), 1u);
    executor_.advance(1h);
    EXPECT_EQ(checks(), 2u);

    // No package for this system: checked again at the next turn.
    answer_checks(true, sha256_hex(PACKAGE), false);
    executor_.advance(12h);
    EXPECT_EQ(checks(), 3u);
    // This failure carries no update info and the button stays hidden. A failure that does carry
    // it, as in the last test, shows the button again.
    EXPECT_EQ(state(), UpdateState(Failed{"Update artifact is missing for this platform.", {}}));
    EXPECT_EQ(update_button(), "");

    answer_checks(true);
    executor_.advance(12h);
    settle();
    EXPECT_EQ(checks(), 4u);
    ASSERT_TRUE(std::holds_alternative<Available>(state()));
    EXPECT_EQ(notification_title(), QStringLiteral("New Nubex version 1.3.0 available"));
    EXPECT_EQ(update_button(), "New version available");

    // A known update is not checked again.
    executor_.advance(36h);
    // Three turns of 12 hours have passed and the count is still 4.
    EXPECT_EQ(checks(), 4u);

    // The changelog opens in the browser.
    click(find("workspace-update-changelog"));
    ASSERT_EQ(platform_.opened_urls().size(), 1u);
    EXPECT_TRUE(platform_.opened_urls()[0].ends_with("/changelog"));
}

TEST_F(UpdateFlowTest, DownloadVerifiesThePackageAndTheNextPressHandsItToTheInstaller) {
    answer_checks(true);
    view_->updates().start();
    settle();
    QSignalSpy quit(&view_->updates(), &UpdateFlow::quit_requested);

    auto* download = find<kit::Button>("workspace-update-download");
    ASSERT_NE(download, nullptr);
    // A bare mouse click, so that the download is still running for the checks below.
    QTest::mouseClick(download, Qt::LeftButton);
    view_->install_update(); // a second press while it runs does nothing
    EXPECT_TRUE(view_->updates().is_downloading());
    EXPECT_TRUE(std::holds_alternative<Downloading>(state()));
    executor_.run_one_turn(); // the title bar's redraw, not yet the download
    EXPECT_EQ(update_button(), "Downloading... 0%");
    EXPECT_FALSE(find<kit::Button>("workspace-global-update-download")->isEnabled());
    EXPECT_EQ(notification_title(), QString());

    // A check that announces the same version meanwhile leaves the download be.
    view_->updates().start_update_check();
    settle();
    // One request in all: neither the second press nor the repeated check started another
    // download.
    EXPECT_EQ(package_requests_.load(), 1);
    // A named copy, because `ready` points into it and is read again after the installer has been
    // opened.
    const UpdateState done = state();
    const auto* ready = std::get_if<Ready>(&done);
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(files(), std::vector<std::string>{"nubex_1.3.0_amd64.deb"});
    EXPECT_EQ(update_button(), "Install update");
    go_to("/about");
    EXPECT_EQ(about_status(),
              QStringLiteral("Update ready. Run the installer to finish applying it."));

    // A check reply for the same version keeps the package ready.
    view_->updates().start_update_check();
    settle();
    EXPECT_TRUE(std::holds_alternative<Ready>(state()));

    click(find("workspace-global-update-download"));
    EXPECT_EQ(platform_.opened_packages(), std::vector<fs::path>{ready->installer_path});
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(UpdateFlowTest, ProgressShowsInTheTitleBarAndOnTheAboutPage) {
    UpdateInfo info;
    info.latest_version = "1.3.0";
    info.artifact = {"https://h/p.deb", std::string(64, 'a'), 200};
    // The state is put straight into the store, with no download behind it: 84 of 200 bytes is
    // 42%.
    AppUpdateStore::set(stores_, Downloading{info, 84});
    go_to("/about");
    EXPECT_EQ(update_button(), "Downloading... 42%");
    EXPECT_EQ(about_status(), QStringLiteral("Downloading update artifact... 42%"));
}

TEST_F(UpdateFlowTest, AFailedDownloadLeavesNothingAndTheUpdateCanBeDownloadedAgain) {
    // The digest has the right length but does not match PACKAGE, so the download completes and
    // then fails verification.
    answer_checks(true, std::string(64, 'a'));
    view_->updates().start();
    settle();
    click(find("workspace-global-update-download"));
    const UpdateState failed = state();
    ASSERT_TRUE(std::holds_alternative<Failed>(failed));
    EXPECT_EQ(std::get<Failed>(failed).message, "update artifact checksum mismatch");
    EXPECT_EQ(update_button(), "New version available");
    EXPECT_TRUE(files().empty());
    go_to("/about");
    EXPECT_EQ(about_status(), QStringLiteral("Update failed: update artifact checksum mismatch"));

    // The About page's check brings the right digest and its own notification; its Download
    // downloads again.
    answer_checks(true);
    click(find("about-check-updates"));
    EXPECT_EQ(about_status(), QStringLiteral("Update available: 1.3.0"));
    // The title differs from the one the check at start gives, which names the version.
    EXPECT_EQ(notification_title(), QStringLiteral("New version available"));
    click(find("about-update-download"));
    EXPECT_TRUE(std::holds_alternative<Ready>(state()));
    EXPECT_EQ(notification_title(), QString());
    EXPECT_EQ(about_status(),
              QStringLiteral("Update ready. Run the installer to finish applying it."));

    // No update any more: the state and the notification go.
    answer_checks(false);
    click(find("about-check-updates"));
    EXPECT_EQ(state(), UpdateState(Idle{}));
    EXPECT_EQ(about_status(), QStringLiteral("You're already on the latest version."));
    EXPECT_EQ(update_button(), "");
}

TEST_F(UpdateFlowTest, APackageOutsideTheUpdatesFolderIsNeverHandedOn) {
    const fs::path elsewhere = *profile::config_directory() / "nubex.deb";
    fs::create_directories(elsewhere.parent_path());
    std::ofstream(elsewhere) << PACKAGE;
    // The link lies inside the updates folder but leads out of it, so looking at the path's text
    // alone would accept it.
    const fs::path link = *profile::updates_directory() / "link.deb";
    fs::create_directories(link.parent_path());
    fs::create_symlink(elsewhere, link);
    UpdateInfo info;
    info.latest_version = "1.3.0";
    QSignalSpy quit(&view_->updates(), &UpdateFlow::quit_requested);
    for (const fs::path& path : {elsewhere, link}) {
        SCOPED_TRACE(path.string());
        // Set anew for each path, since the refusal replaces Ready with Failed.
        AppUpdateStore::set(stores_, Ready{info, path});
        view_->install_update();
        // The failure says why the system refused it, naming the package.
        const UpdateState now = state();
        const auto* failed = std::get_if<Failed>(&now);
        ASSERT_NE(failed, nullptr);
        // The info survives the refusal, so the update can still be offered.
        EXPECT_EQ(failed->info, info);
        EXPECT_TRUE(failed->message.starts_with("failed to launch installer: the update package is not "))
            << failed->message;
        EXPECT_NE(failed->message.find(path.string()), std::string::npos) << failed->message;
    }
    EXPECT_TRUE(platform_.opened_packages().empty());
    EXPECT_EQ(quit.count(), 0);
    // The update can be downloaded again.
    settle();
    EXPECT_EQ(update_button(), "New version available");
}

} // namespace
} // namespace nubex::workspace::app_update
