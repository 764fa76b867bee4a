// Every write of the program's own state on a disk that refuses it: the settings folder on a
// small tmpfs filled to the last byte, or remounted read-only. The window says it once, naming
// the folder and why; the change stays in effect for the run; and the next write that gets
// through saves it, as the next start reads it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>

#include <QLabel>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include "api/json_reader.h"
#include "support/small_disk.h"
#include "core/sha256.h"
#include "crash/crash_report.h"
#include "framework/keystroke.h"
#include "kit/button.h"
#include "support/https_server.h"
#include "workspace/config/config.h"
#include "workspace/config/pull_request_tabs.h"
#include "workspace/crash_report/crash_prompt.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_page/github_page.h"
#include "workspace/github_page/repository_list.h"
#include "workspace/services/own_state.h"
#include "workspace/settings_page/settings_page.h"
#include "workspace/shortcuts/shortcuts.h"
#include "workspace/updates/update_flow.h"
#include "workspace_window.h"

namespace nubex::workspace {
namespace {

namespace fs = std::filesystem;
using test::OwnMounts;

// The way the disk turns a write away. Full is undone by making room and ReadOnly by clearing the
// read-only mode, so allow() has to be given the value that refuse() got.
enum class Refusal { Full, ReadOnly };

// Served by packages_ as the update's file. offer_update() computes the sha256 and size of its
// reply from this same string, so the file and its description agree if the length is changed.
const std::string PACKAGE(64 * 1024, 'p');
// The same text goes into pending.json and is parsed for the prompt, so the report on disk and the
// one shown are the same.
const std::string CRASH_REPORT =
    R"({"crashId":"crash-1700000000000-42","message":"boom","appVersion":"0.1.0","os":"linux",)"
    R"("arch":"x86_64","appProfile":"prod","happenedAt":"2024-01-01T00:00:00Z"})";
const std::string RECENT = "/tmp/nubex-recent-repository";

// Declared ahead because the callbacks of OwnWrite take the fixture by reference, while the
// fixture's parameter type in turn holds an OwnWrite.
class UnsavedOwnState;

// One write the program makes of its own state, as the user causes it.
struct OwnWrite {
    // The first half of the test's name, so it must differ from the other rows and hold just
    // letters, digits or underscores, as gtest requires.
    const char* name;
    // Picks the notice that expected_notice() builds, and also which further writes the test makes
    // while the disk still refuses.
    OwnState said_as;
    // A removal goes through on a full disk; only a read-only one refuses it.
    bool refused_when_full;
    // While the disk still takes writes: what the write needs first.
    std::function<void(UnsavedOwnState&)> prepare;
    // Runs when the disk already refuses, so it has to change the running program and attempt the
    // save in one go.
    std::function<void(UnsavedOwnState&)> change;
    // True while the change is in effect in this run.
    std::function<bool(UnsavedOwnState&)> in_effect;
    // True once it is saved, as the next start reads it; none when nothing waits to be saved.
    std::function<bool(UnsavedOwnState&)> saved;
    // The next write, once the disk takes writes again; none: any settings change.
    std::function<void(UnsavedOwnState&)> next_write;
};

// How a case shows in the test's name and listing.
void PrintTo(const OwnWrite& write, std::ostream* out) {
    *out << write.name;
}
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Refusal;
// elsewhere gtest would fall back to its generic printing.
void PrintTo(Refusal refusal, std::ostream* out) {
    *out << (refusal == Refusal::Full ? "full" : "read-only");
}

// Runs a workspace window with its settings folder on a small disk that can be made to refuse
// writes. The accessors and offer_ methods are public because the lambdas in WRITES are not
// members and reach the window through them; the mount handling and the notice helpers are
// protected, for the test bodies.
class UnsavedOwnState : public testing::WorkspaceWindow,
                        public ::testing::WithParamInterface<std::tuple<OwnWrite, Refusal>> {
  public:
    fw::GlobalStores& stores() { return stores_; }
    // The cast is unchecked here and in git() and home(): the enumerator passed to page() and the
    // class cast to must belong together, or the behaviour is undefined.
    settings_page::SettingsPage& settings() const {
        return static_cast<settings_page::SettingsPage&>(view_->page(WorkspaceView::Settings));
    }
    git_page::GitPage& git() const {
        return static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
    }
    github_page::GithubPage& home() const {
        return static_cast<github_page::GithubPage&>(view_->page(WorkspaceView::GithubHome));
    }
    app_update::UpdateFlow& updates() const { return view_->updates(); }
    app_update::UpdateState update_state() const {
        return app_update::AppUpdateStore::get(stores_);
    }
    // Reads the value this run uses from the stores. The saved checks call config::load_settings()
    // instead, and a refused write shows as a difference between the two.
    config::AppSettings settings_in_effect() const {
        return stores_.get_or_default<config::AppSettings>();
    }
    bool overridden(shortcuts::ShortcutId id) const {
        return stores_.get_or_default<shortcuts::ShortcutOverrides>().map.contains(id);
    }
    // A database that cannot be opened gives an empty list, which differs from the one id expected
    // and so counts as not saved.
    std::vector<std::string> saved_tab_ids() const {
        std::vector<std::string> ids;
        auto db = config::open_database();
        if (!db) return ids;
        for (const auto& tab : config::read_github_home_pr_tabs(*db))
            ids.push_back(tab.id);
        return ids;
    }
    // Null once the prompt is gone, which is how the dismissed case sees that its change is in
    // effect.
    QFrame* crash_prompt() const {
        return root_->notifications().find(crash_report::CRASH_PROMPT_ID);
    }
    // Makes version 1.3.0 available over 0.1.0, so that install_update() has something to
    // download. The path in the URL must stay the same as the route registered in packages_.
    void offer_update() {
        const std::string url = packages_.base_url() + "/nubex_1.3.0_amd64.deb";
        backend_.on("POST", "/desktop/update/check",
                    test::FakeReply(200, R"({"updateAvailable":true,"forceUpdate":false,)"
                                         R"("currentVersion":"0.1.0","latestVersion":"1.3.0",)"
                                         R"("minimumSupportedVersion":"0.1.0",)"
                                         R"("releaseNotesUrl":"","artifact":{"url":")" +
                                             url + R"(","sha256":")" + sha256_hex(PACKAGE) +
                                             R"(","size":)" + std::to_string(PACKAGE.size()) +
                                             "}}"));
        updates().start_update_check();
        settle();
    }
    // Puts a report in the crash folder and shows its prompt. It has to run while the disk takes
    // writes, since dismissing the prompt must find a file whose removal can be refused.
    void offer_crash_report() {
        const auto dir = *crash::crash_report::crash_dir();
        fs::create_directories(dir);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the prompt appears.
        std::ofstream(dir / "pending.json") << CRASH_REPORT;
        crash_report::show_pending_report(
            *root_, stores_, *api::json_read_document<api::StartupCrashReport>(CRASH_REPORT));
        settle();
    }

  protected:
    void SetUp() override {
        // The test runs again in a child of its own mount namespace; its failures there are
        // this test's, and here nothing else is done.
        mounts_ = test::own_mounts();
        // GTEST_SKIP returns from SetUp and keeps the test body from running, but TearDown still
        // runs, with no window set up.
        if (mounts_ == OwnMounts::Refused)
            GTEST_SKIP() << "this system allows no user and mount namespace, where the test "
                            "mounts the small disk it fills";
        // Returning here does not stop gtest from running the test body, so each body must begin
        // by checking inside().
        if (mounts_ != OwnMounts::Here) return;
        WorkspaceWindow::SetUp();
        // Over the settings folder: the file the window read is hidden, and a fresh one is
        // made on the small disk.
        disk_ = std::make_unique<test::SmallDisk>(settings_folder(), 1 << 20);
        // A value carried over from the hidden file would fail here, before a case could take it
        // for a saved change. ASSERT ends SetUp on failure and the body is not run.
        ASSERT_EQ(config::load_settings(), config::AppSettings{});
        // Downloads go to a folder on the small disk, so they meet the same refusal as the
        // settings; "updates" is also the folder named in the expected notice. The CA file lets
        // the downloader verify the test server's certificate.
        app_update::DownloadOptions options;
        options.folder = settings_folder() / "updates";
        options.ca_file = packages_.ca_file();
        updates().set_download_options(options);
    }
    // gtest calls this after a skip or an early return too, when the base SetUp has not run, hence
    // the guard. The disk goes first, as it was mounted last, over a folder the base fixture had
    // prepared.
    void TearDown() override {
        if (mounts_ != OwnMounts::Here) return;
        disk_.reset();
        WorkspaceWindow::TearDown();
    }
    bool inside() const { return mounts_ == OwnMounts::Here; }
    // The mount point, and the folder the notices must name. The qualifier is needed because plain
    // root_ in this class is the window's root, the one with notifications().
    fs::path settings_folder() const { return config::testing::ConfigFolder::root_ / "nubex"; }

    // Callers settle() the preparation first, so that writes still under way are not refused along
    // with the one being tested.
    void refuse(Refusal refusal) {
        if (refusal == Refusal::Full)
            disk_->fill();
        else
            disk_->set_read_only(true);
    }
    // Undoes refuse() for the same value; allow(ReadOnly) after refuse(Full) would leave the disk
    // full.
    void allow(Refusal refusal) {
        if (refusal == Refusal::Full)
            disk_->make_room();
        else
            disk_->set_read_only(false);
    }
    // The texts of the notices of unsaved writes shown in the window.
    std::vector<std::string> unsaved_notices() const {
        std::vector<std::string> out;
        for (const auto& id : root_->notifications().ids()) {
            // Other cards, such as the crash prompt, may be open at the same time and must not
            // count.
            if (!id.startsWith("unsaved-")) continue;
            QFrame* card = root_->notifications().find(id);
            // Joined as "title / message", the form expected_notice() builds. The zero-width
            // spaces (U+200B) are taken out of the message because the expected text holds the
            // plain path.
            out.push_back(card->findChild<QLabel*>("notification-title")->text().toStdString() +
                          " / " +
                          card->findChild<QLabel*>("notification-message")
                              ->text()
                              .remove(QChar(0x200B))
                              .toStdString());
        }
        return out;
    }
    // Builds the whole text, so a wrong folder or reason fails the comparison. For Update and
    // Full, the part after the settings folder reads "/updates: the disk is full. Download it
    // again", and so on.
    std::string expected_notice(OwnState said_as, Refusal refusal) const {
        const std::string why =
            refusal == Refusal::Full ? "the disk is full" : "the folder is read-only";
        const std::string folder = settings_folder().string();
        switch (said_as) {
        case OwnState::Changes:
            return "Changes not saved / Couldn't save your changes in " + folder + ": " + why +
                   ". They stay in effect until you quit; Nubex tries again with your next "
                   "change and when you quit.";
        case OwnState::Update:
            return "Update not downloaded / Couldn't save the update in " + folder +
                   "/updates: " + why + ". Download it again once Nubex can write there.";
        case OwnState::CrashReport:
            return "Crash report not removed / Couldn't remove the crash report from " + folder +
                   "/crash-reports: " + why + ". It will be offered again at the next start.";
        // An empty text cannot equal a shown notice, as those contain at least " / ".
        default:
            return "";
        }
    }

    // Until SetUp has asked, the fixture counts as not being in the mount namespace, so inside()
    // is false and TearDown does nothing.
    OwnMounts mounts_ = OwnMounts::Elsewhere;
    // A pointer because the disk can be mounted only after the base SetUp, and must be released
    // before the base TearDown.
    std::unique_ptr<test::SmallDisk> disk_;
    test::HttpsServer packages_{[](httplib::Server& s) {
        s.Get("/nubex_1.3.0_amd64.deb", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(PACKAGE, "application/vnd.debian.binary-package");
        });
    }};
};

using shortcuts::ShortcutId;

// The fields are positional: name, notice, refused when full, prepare, change, in effect, saved,
// next write. The lambdas capture nothing and work on the fixture passed in, since the table
// outlives each fixture. The in-effect checks ask the running program, while the saved checks read
// the settings folder again.
const OwnWrite WRITES[] = {
    {"FontSize", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.settings().set_font_size(20.0f); },
     [](UnsavedOwnState& t) {
         // The page's own value and the shared settings must both have changed. Comparing floats
         // exactly is fine, as 20 has an exact representation and is stored without arithmetic.
         return t.settings().font_size() == 20.0f && t.settings_in_effect().font_size == 20.0f;
     },
     [](UnsavedOwnState&) { return config::load_settings().font_size == 20.0f; }, nullptr},
    {"SplitDiffViewSwitch", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.settings().set_split_diff_view(true); },
     [](UnsavedOwnState& t) { return t.settings_in_effect().split_diff_view; },
     [](UnsavedOwnState&) { return config::load_settings().split_diff_view; }, nullptr},
    {"GitPageDiffToggle", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.git().toggle_diff_view(); },
     [](UnsavedOwnState& t) { return t.settings_in_effect().split_diff_view; },
     [](UnsavedOwnState&) { return config::load_settings().split_diff_view; }, nullptr},
    {"ReboundShortcut", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) {
         shortcuts::set_shortcut_override(t.stores(), ShortcutId::OpenGitPage,
                                          *fw::Keystroke::parse("alt-g"));
     },
     [](UnsavedOwnState& t) { return t.overridden(ShortcutId::OpenGitPage); },
     [](UnsavedOwnState&) {
         // Compares the whole list, so a leftover or duplicate row fails as well as a missing one.
         return config::read_shortcut_override_rows() ==
                std::vector<std::pair<std::string, std::string>>{{"open_git_page", "alt-g"}};
     },
     nullptr},
    {"ResetShortcut", OwnState::Changes, true,
     [](UnsavedOwnState& t) {
         // Saves an override while the disk still takes writes. Without that row the list would be
         // empty from the start, and the reset would look saved although its write was refused.
         shortcuts::set_shortcut_override(t.stores(), ShortcutId::OpenGitPage,
                                          *fw::Keystroke::parse("alt-g"));
     },
     [](UnsavedOwnState& t) {
         shortcuts::clear_shortcut_override(t.stores(), ShortcutId::OpenGitPage);
     },
     [](UnsavedOwnState& t) { return !t.overridden(ShortcutId::OpenGitPage); },
     [](UnsavedOwnState&) { return config::read_shortcut_override_rows().empty(); }, nullptr},
    {"Pin", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.home().repository_delegate().toggle_pin("acme/api"); },
     [](UnsavedOwnState& t) {
         return t.home().repository_delegate().pinned().contains("acme/api");
     },
     [](UnsavedOwnState&) {
         return config::load_pinned_repositories() == std::vector<std::string>{"acme/api"};
     },
     nullptr},
    {"SavedTabDeleted", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.home().delete_pull_request_tab("github-home-my-open-prs"); },
     [](UnsavedOwnState& t) { return t.home().pull_request_tabs().size() == 1; },
     [](UnsavedOwnState& t) {
         // Names the tab that remains, so deleting the wrong one fails even though the count in
         // memory would still be 1.
         return t.saved_tab_ids() == std::vector<std::string>{"github-home-need-review"};
     },
     nullptr},
    {"RecentRepository", OwnState::Changes, true, nullptr,
     [](UnsavedOwnState& t) { t.git().select_repository(RECENT); },
     [](UnsavedOwnState& t) { return t.git().selected_repository() == RECENT; },
     [](UnsavedOwnState&) {
         const auto recent = config::load_recent_repositories();
         // The emptiness check comes first because front() on an empty vector is undefined.
         return !recent.empty() && recent.front() == RECENT;
     },
     nullptr},
    {"UpdateDownload", OwnState::Update, true, [](UnsavedOwnState& t) { t.offer_update(); },
     [](UnsavedOwnState& t) { t.updates().install_update(); },
     // It can be downloaded again.
     [](UnsavedOwnState& t) { return app_update::available_update(t.update_state()).has_value(); },
     [](UnsavedOwnState& t) { return std::holds_alternative<app_update::Ready>(t.update_state()); },
     [](UnsavedOwnState& t) { t.updates().install_update(); }},
    {"CrashReportDismissed", OwnState::CrashReport, false,
     [](UnsavedOwnState& t) { t.offer_crash_report(); },
     [](UnsavedOwnState& t) {
         // Clicks the real button, so the prompt must be open; the preparation step opened it.
         QTest::mouseClick(t.crash_prompt()->findChild<kit::Button*>("startup-crash-dismiss"),
                           Qt::LeftButton);
     },
     [](UnsavedOwnState& t) { return t.crash_prompt() == nullptr; }, nullptr, nullptr},
};

// Pairs each write with the refusals that can stop it. Nine of the ten rows are refused both ways
// and the crash report's removal only by a read-only disk, which gives 9 * 2 + 1 = 19 cases.
std::vector<std::tuple<OwnWrite, Refusal>> cases() {
    std::vector<std::tuple<OwnWrite, Refusal>> out;
    for (const auto& write : WRITES) {
        if (write.refused_when_full) out.emplace_back(write, Refusal::Full);
        out.emplace_back(write, Refusal::ReadOnly);
    }
    return out;
}

// Takes one write through a refusal, further refused writes and a disk that accepts again,
// checking at each stage what is in effect, what is on disk and which notices show.
TEST_P(UnsavedOwnState, IsSaidOnceStaysInEffectAndIsSavedByTheNextWriteThatGetsThrough) {
    // Outside the child's namespace no window was set up, so nothing below could run.
    if (!inside()) return;
    const auto& [write, refusal] = GetParam();
    if (write.prepare) write.prepare(*this);
    settle();
    // A notice left by the preparation would otherwise be taken for one caused by the change.
    ASSERT_TRUE(unsaved_notices().empty());

    refuse(refusal);
    write.change(*this);
    settle();
    EXPECT_TRUE(write.in_effect(*this));
    if (write.saved) {
        // Proves that the disk did refuse; had the write got through, the later check for a saved
        // change would show nothing.
        EXPECT_FALSE(write.saved(*this));
    }
    // A list of exactly one text, so a second copy of the same notice fails too.
    const std::vector<std::string> said{expected_notice(write.said_as, refusal)};
    EXPECT_EQ(unsaved_notices(), said);

    // More writes refused the same way add nothing.
    if (write.said_as == OwnState::Changes) {
        // Two more settings writes, both refused. The update case downloads again instead, and the
        // crash report has no further write to try.
        settings().set_indent_rainbow(true);
        settings().set_indent_rainbow(false);
    } else if (write.next_write) {
        write.next_write(*this);
    }
    settle();
    EXPECT_EQ(unsaved_notices(), said);
    if (!write.saved) return; // removed or not, the next start offers it again

    allow(refusal);
    // Hiding whitespace is not what any row changes, so if the row's own change is now on disk, it
    // was kept and saved along with this write.
    if (write.next_write)
        write.next_write(*this);
    else
        settings().set_hide_whitespace(true);
    settle();
    EXPECT_TRUE(write.in_effect(*this));
    EXPECT_TRUE(write.saved(*this));
    EXPECT_TRUE(unsaved_notices().empty()); // nothing is left unsaved
}

// gtest does not allow TEST_F and TEST_P in one suite, so this gives the plain test a suite of its
// own. It has no parameter, so GetParam() must not be called in it.
class OwnStateRefusals : public UnsavedOwnState {};

// Lets the reason change while a font size is still unsaved, then saves all that was kept in one
// call without a further change.
TEST_F(OwnStateRefusals, ADifferentRefusalIsSaidAgainAndQuittingSavesWhatWasKept) {
    if (!inside()) return;
    refuse(Refusal::Full);
    settings().set_font_size(20.0f);
    settle();
    EXPECT_EQ(unsaved_notices(), std::vector{expected_notice(OwnState::Changes, Refusal::Full)});
    // No change is made between these two calls, so the font size is still waiting when the reason
    // becomes a different one.
    allow(Refusal::Full);
    refuse(Refusal::ReadOnly);
    shortcuts::set_shortcut_override(stores(), ShortcutId::OpenGitPage,
                                     *fw::Keystroke::parse("alt-g"));
    settle();
    // The new reason takes the place of the old one.
    EXPECT_EQ(unsaved_notices(),
              std::vector{expected_notice(OwnState::Changes, Refusal::ReadOnly)});
    // Closed by the user, it does not come back for the same refusal.
    root_->notifications().clear();
    settings().set_indent_rainbow(true);
    settle();
    EXPECT_TRUE(unsaved_notices().empty());

    allow(Refusal::ReadOnly);
    OwnStateStore::of(stores_)->save_unsaved(); // as quitting does
    EXPECT_FALSE(OwnStateStore::of(stores_)->has_unsaved());
    // Reads the folder again, because an empty list of unsaved writes alone would not show that
    // they reached the disk. The font size was refused by the full disk, the other two by the
    // read-only one.
    const config::AppSettings saved = config::load_settings();
    EXPECT_EQ(saved.font_size, 20.0f);
    EXPECT_TRUE(saved.indent_rainbow);
    EXPECT_EQ(config::read_shortcut_override_rows(),
              (std::vector<std::pair<std::string, std::string>>{{"open_git_page", "alt-g"}}));
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, UnsavedOwnState, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<std::tuple<OwnWrite, Refusal>>& info) {
                             // Gives names such as FontSizeOnAFullDisk. The text from PrintTo
                             // cannot be used here, since the hyphen in "read-only" is not allowed
                             // in a gtest name.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Refusal::Full ? "OnAFullDisk"
                                                                              : "OnAReadOnlyDisk");
                         });

} // namespace
} // namespace nubex::workspace
