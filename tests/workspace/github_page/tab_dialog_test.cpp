// The dialog that creates or edits a saved pull-request list: its values, suggestions, the
// filter-options requests and the submission.

#include "home_test_support.h"
#include "workspace/github_page/tab_dialog.h"

namespace nubex::workspace::github_page {
namespace {

using namespace testing;
using Field = GithubPullRequestTabDialog::Field;

// The logins are taken by value so each string can be moved into its option; the second member of
// every user stays empty.
std::vector<api::GithubPullRequestFilterOptionUser> users(std::vector<std::string> logins) {
    std::vector<api::GithubPullRequestFilterOptionUser> out;
    for (auto& login : logins) out.push_back({std::move(login), std::nullopt});
    return out;
}

// Keeps the order of the suggestions, so comparing the result checks the ranking as well as which
// logins are offered.
std::vector<std::string> logins(const std::vector<UserFilterSuggestion>& suggestions) {
    std::vector<std::string> out;
    for (const auto& s : suggestions) out.push_back(s.login);
    return out;
}

// The return value says whether the list grew. "  ready " is stored trimmed as "ready"; "READY"
// then matches it and is refused, so the first spelling stays. " \t" trims to nothing and is
// refused too.
TEST(TabDialogValues, AddingTrimsAndRefusesBlanksAndAsciiCaseDuplicates) {
    std::vector<std::string> list;
    EXPECT_TRUE(add_filter_value(list, "  ready "));
    EXPECT_FALSE(add_filter_value(list, "READY"));
    EXPECT_FALSE(add_filter_value(list, " \t"));
    EXPECT_TRUE(add_filter_value(list, "Ärger"));
    EXPECT_TRUE(add_filter_value(list, "ärger")); // Ä does not fold
    EXPECT_EQ(list, (std::vector<std::string>{"ready", "Ärger", "ärger"}));
    // Filled directly, because add_filter_value would refuse this pair. Removing "ready" takes out
    // every spelling that matches without regard to ASCII case, not just the first, which leaves
    // only "wip".
    std::vector<std::string> chips = {"ready", "READY", "wip"};
    remove_filter_value(chips, "ready");
    EXPECT_EQ(chips, (std::vector<std::string>{"wip"}));
}

// The limit of six includes "@me", and values already chosen are left out before it is applied.
TEST(TabDialogValues, UserSuggestionsPutMeFirstAndStopAtSix) {
    const auto options = users({"alice", "Bob", "carol", "dave", "erin", "frank", "gina"});
    struct Case {
        std::string typed;
        std::vector<std::string> chosen;
        std::vector<std::string> expected;
    };
    // With nothing typed or chosen, "@me" and five of the seven logins make six, so frank and gina
    // fall off. In the second row "@ME" and "ALICE" drop out whatever their case, and the
    // remaining six all fit. " @M " is trimmed and matched without regard to case, while "me2"
    // matches nothing, not even "@me".
    const std::vector<Case> cases = {
        {"", {}, {"@me", "alice", "Bob", "carol", "dave", "erin"}},
        {"", {"@ME", "ALICE"}, {"Bob", "carol", "dave", "erin", "frank", "gina"}},
        {" @M ", {}, {"@me"}},
        {"me2", {}, {}},
        {"b", {}, {"Bob"}},
    };

    for (const auto& c : cases) {
        // The first two rows both type an empty text, so a failure there is told apart by its
        // expected list.
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(logins(user_filter_suggestions(options, c.typed, c.chosen)), c.expected);
    }
    EXPECT_EQ(logins(user_filter_suggestions(users({"DevBot", "memo"}), " DEV ", {})),
              (std::vector<std::string>{"DevBot"}));
    // A chosen "@Me" keeps "@me" out of the suggestions, but "memo" is a different login and is
    // still offered.
    EXPECT_EQ(logins(user_filter_suggestions(users({"memo", "sam"}), "me", {"@Me"})),
              (std::vector<std::string>{"memo"}));
    // Duplicates go before the cut: logins listed twice still leave six suggestions.
    EXPECT_EQ(logins(user_filter_suggestions(users({"alice", "ALICE", "bob", "alice", "carol", "dave", "erin", "frank"}),
                                             "", {})),
              (std::vector<std::string>{"@me", "alice", "bob", "carol", "dave", "erin"}));
}

// Runs the dialog against a real page and the fake backend. Requests and saves wait for the
// executor, so a test can look at the dialog between starting one and its result being applied.
class TabDialogTest : public HomeFixture {
protected:
    std::vector<api::GithubUserRepository> repositories(std::vector<std::string> names) {
        std::vector<api::GithubUserRepository> out;
        for (auto& name : names) {
            api::GithubUserRepository r;
            r.full_name = std::move(name);
            out.push_back(std::move(r));
        }
        return out;
    }
    // Each call replaces page_, which destroys the page given to an earlier dialog, so a test
    // should build one dialog only. Passing a tab opens the dialog for editing; without one it
    // creates a list.
    std::unique_ptr<GithubPullRequestTabDialog>
    dialog(std::optional<GithubHomePullRequestTab> tab = std::nullopt,
           std::vector<std::string> repos = {"octo/widgets", "octo/wider", "acme/web"}) {
        page_ = std::make_unique<GithubPage>(stores_, &platform_);
        const bool editing = tab.has_value();
        auto d = std::make_unique<GithubPullRequestTabDialog>(
            stores_.get<WorkspaceApi>()->client, fw::WeakHandle<GithubPage>(page_.get()), editing,
            std::move(tab), repositories(std::move(repos)));
        // A fixed clock makes the id of a new list predictable: its milliseconds become the end of
        // the id.
        d->set_clock([] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123)); });
        return d;
    }
    std::size_t option_requests() const { return count_requests("POST /github/pr/filter-options"); }

    // Owned by the fixture, so it outlives the dialog, which is a local of the test body and is
    // handed only a weak handle.
    std::unique_ptr<GithubPage> page_;
};

TEST_F(TabDialogTest, RepositorySuggestionsAndEnterPickTheFirstSuggestion) {
    auto d = dialog();
    // Matches inside the full name and without regard to case: "WID" finds both octo repositories,
    // in the order they were passed in.
    d->set_input_text(Field::Repos, "WID");
    EXPECT_EQ(d->repository_suggestions(), (std::vector<std::string>{"octo/widgets", "octo/wider"}));
    d->set_input_text(Field::Repos, "zzz");
    EXPECT_TRUE(d->repository_suggestions().empty());
    d->press_enter(Field::Repos); // no suggestion: the typed text itself
    EXPECT_EQ(d->values(Field::Repos), (std::vector<std::string>{"zzz"}));
    EXPECT_EQ(d->input_text(Field::Repos), "");
    d->set_input_text(Field::Repos, "wid");
    // Takes "octo/widgets", the first suggestion, rather than the typed "wid". A successful add
    // also clears the input, which the next Enter relies on.
    d->press_enter(Field::Repos);
    EXPECT_EQ(d->values(Field::Repos), (std::vector<std::string>{"zzz", "octo/widgets"}));
    d->press_enter(Field::Repos); // empty input: the first repository not chosen
    EXPECT_EQ(d->values(Field::Repos).back(), "octo/wider");

    // The executor has not run since the repositories were added, so no label options have arrived
    // and Enter adds the typed text, trimmed.
    d->set_input_text(Field::Labels, " ready ");
    d->press_enter(Field::Labels);
    d->set_input_text(Field::Labels, "READY");
    d->press_enter(Field::Labels);
    EXPECT_EQ(d->values(Field::Labels), (std::vector<std::string>{"ready"}));
    EXPECT_EQ(d->input_text(Field::Labels), "READY"); // not added: the text stays
    // A clicked suggestion chosen in another case changes nothing either.
    EXPECT_FALSE(d->add_suggestion(Field::Labels, "Ready"));
}

TEST_F(TabDialogTest, FilterOptionsFollowTheRepositoriesAndALateReplyCannotRefillThem) {
    auto d = dialog();
    EXPECT_EQ(d->label_suggestions(), std::vector<std::string>{});
    EXPECT_EQ(logins(d->user_suggestions(Field::RequestedReviewers)), (std::vector<std::string>{"@me"}));
    EXPECT_TRUE(d->add_suggestion(Field::Repos, "acme/web"));
    EXPECT_TRUE(d->loading_filter_options());
    executor_.run_blocking_jobs(); // the reply is on its way to the UI thread
    // The last repository goes before the reply is applied: the request is dropped with it.
    d->remove_value(Field::Repos, "ACME/WEB");
    // Gives the waiting reply its chance to land; without this the empty labels below would prove
    // nothing.
    settle();
    EXPECT_FALSE(d->loading_filter_options());
    EXPECT_TRUE(d->filter_options().labels.empty());
    // Removing the last repository sends no request for an empty selection.
    EXPECT_EQ(option_requests(), 1u);

    d->add_suggestion(Field::Repos, "acme/web");
    settle();
    EXPECT_EQ(d->label_suggestions(), (std::vector<std::string>{"ui", "bug", "docs"}));
    EXPECT_EQ(logins(d->user_suggestions(Field::Authors)), (std::vector<std::string>{"@me", "ada", "grace"}));
    // Reviewers are suggested from the assignees.
    EXPECT_EQ(logins(d->user_suggestions(Field::RequestedReviewers)),
              (std::vector<std::string>{"@me", "grace", "linus"}));
    const auto body = backend_.requests().back().body;
    EXPECT_EQ(body, R"({"repos":["acme/web"]})");

    // A failing request keeps what arrived before.
    backend_.on("POST", "/github/pr/filter-options", test::FakeReply(500, "{}"));
    // The new request names all the chosen repositories, not just the added one. Its failure ends
    // the loading state but leaves the three labels from the earlier reply.
    d->add_suggestion(Field::Repos, "octo/wider");
    settle();
    EXPECT_FALSE(d->loading_filter_options());
    EXPECT_EQ(d->filter_options().labels.size(), 3u);
    EXPECT_EQ(backend_.requests().back().body, R"({"repos":["acme/web","octo/wider"]})");
}

TEST_F(TabDialogTest, SubmitValidatesBuildsTheTabOnceAndAsksToClose) {
    auto d = dialog();
    int closes = 0;
    // The dialog only signals that it wants to close, so the test counts the signals in place of
    // an owner.
    QObject::connect(d.get(), &GithubPullRequestTabDialog::close_requested, [&] { ++closes; });
    // A name of spaces counts as missing. The dialog does not enter the submitting state, so a
    // corrected name can be submitted straight away.
    d->set_name_text("   ");
    d->submit();
    EXPECT_EQ(d->error(), "List name is required.");
    EXPECT_FALSE(d->submitting());

    d->set_name_text("  Reviews  ");
    d->add_suggestion(Field::Authors, "@me");
    // Index 4 is the None filter, as the saved tab shows below.
    d->select_review_status(4);
    d->set_include_drafts(false);
    d->submit();
    d->submit(); // before the save ran: ignored
    EXPECT_TRUE(d->submitting());
    EXPECT_EQ(d->error(), std::nullopt);
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(d->submitting());
    const auto& tabs = page_->pull_request_tabs();
    // The page starts with two lists, so three means the double submit added one only, in line
    // with the single close signal.
    ASSERT_EQ(tabs.size(), 3u);
    const auto& tab = tabs.back().tab;
    EXPECT_EQ(tab.id, "github-home-tab-1700000000123");
    EXPECT_EQ(tab.name, "Reviews");
    EXPECT_EQ(tab.filters.authors, (std::vector<std::string>{"@me"}));
    EXPECT_EQ(tab.filters.review_status, api::PullRequestReviewStatusFilter::None);
    EXPECT_FALSE(tab.filters.include_drafts);
    EXPECT_EQ(page_->active_pull_request_tab_id(), tab.id);
}

TEST_F(TabDialogTest, EditingKeepsTheTabsIdBaseBranchAndOrder) {
    // Carries the id of a list the page already holds, so saving replaces that entry instead of
    // adding another.
    GithubHomePullRequestTab stored{"github-home-need-review", "Need Review", {}};
    stored.filters.requested_reviewers = {"@me"};
    stored.filters.repos = {"acme/web"};
    // The test changes only the name, so the base branch and the sort order have to come through
    // from the stored tab.
    stored.filters.base = "release";
    stored.filters.sort = api::PullRequestSortOrder::CreatedAsc;
    stored.filters.review_status = api::PullRequestReviewStatusFilter::None;
    auto d = dialog(stored);
    EXPECT_TRUE(d->is_editing());
    EXPECT_EQ(d->name_text(), "Need Review");
    EXPECT_EQ(d->review_status_index(), 4u); // "No review"
    EXPECT_TRUE(d->loading_filter_options()); // a stored repository asks at once
    d->set_name_text("Needs my review");
    d->submit();
    settle();
    const auto& tabs = page_->pull_request_tabs();
    // Still two lists, with the edited one in second place: saving neither adds nor moves it.
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[1].tab.id, "github-home-need-review");
    EXPECT_EQ(tabs[1].tab.name, "Needs my review");
    EXPECT_EQ(tabs[1].tab.filters.base, "release");
    EXPECT_EQ(tabs[1].tab.filters.sort, api::PullRequestSortOrder::CreatedAsc);
}

} // namespace
} // namespace nubex::workspace::github_page
