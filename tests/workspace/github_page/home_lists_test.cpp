// The three lists of the home page as their delegates derive them: grouping, collapsing,
// searching, row heights, read markings and pins.

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QMouseEvent>

#include "kit/theme.h"
#include "workspace/github_page/notification_list.h"
#include "workspace/github_page/pull_request_list.h"
#include "workspace/github_page/repository_list.h"
#include "workspace/github_repo_page/list_delegates.h"

namespace nubex::workspace::github_page {
namespace {

// Builds a pull request with just the fields grouping, searching and row heights are tested on;
// the rest keep their defaults. The fields are filled before the record goes behind a pointer to
// const, since it can't be changed through that pointer afterwards. `labelled` adds one label.
PullRequestRef pr(std::uint64_t number, std::string owner, std::string repo, std::string title,
                  std::string author = "alice", bool labelled = false) {
    api::GithubPullRequest p;
    p.number = number;
    p.title = std::move(title);
    p.repository.owner = std::move(owner);
    p.repository.repo = std::move(repo);
    p.author.login = std::move(author);
    if (labelled) p.labels.push_back({"ui", "1d76db"});
    return std::make_shared<const api::GithubPullRequest>(std::move(p));
}

// A row as "key" for a header (with "+" when collapsed) or "#number".
std::vector<std::string> shown(const GithubPullRequestListDelegate& d) {
    // Lists `rows()`, which leaves out whatever a search or a collapsed header hides, in display
    // order. `row.item` is read for pull-request rows alone; a header is told by its `key`.
    std::vector<std::string> out;
    for (const auto& row : d.rows())
        out.push_back(row.is_header ? row.key + (row.collapsed ? "+" : "")
                                    : "#" + std::to_string(row.item->number));
    return out;
}

// `confirm` takes no row and acts on the selection, so the row has to be selected first. Indexes
// count the rows on show, headers included, and shift whenever a group collapses.
void confirm_row(GithubPullRequestListDelegate& d, int index) {
    d.set_selected_index(index);
    d.confirm(false);
}

// One delegate goes through the whole test, so its collapsed groups, query and selection carry
// over from step to step. Moving a step changes what the later ones start from.
TEST(PullRequestList, GroupsByRepositoryInOrderOfFirstAppearanceAndCollapsesHeaders) {
    GithubPullRequestListDelegate d;
    d.set_items({pr(1, "o", "r1", "One"), pr(2, "o", "r2", "Two"), pr(3, "o", "r1", "Three")});
    // #3 arrives after #2 but joins the group that #1 opened. Row 0 is therefore the header of
    // o/r1 and row 4 is #2.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1", "#1", "#3", "o/r2", "#2"}));

    confirm_row(d, 0);
    // Collapsing takes #1 and #3 out of the rows but keeps their header, which leaves three rows.
    // Index 2, confirmed next, is now #2 and no longer #3.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1+", "o/r2", "#2"}));
    // A confirmed pull-request row changes nothing here: the page opens it.
    confirm_row(d, 2);
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1+", "o/r2", "#2"}));

    // A search showing the collapsed group shows it expanded; clearing it collapses it again.
    d.apply_search_query("Three");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1", "#3"}));
    d.apply_search_query("");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1+", "o/r2", "#2"}));

    // A group the search hides forgets that it was collapsed.
    d.apply_search_query("Two");
    // "Two" matches nothing in o/r1, so not even its header has a row. The search for "Three" kept
    // that header on show, which is why the collapse outlived it and doesn't outlive this one.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r2", "#2"}));
    d.apply_search_query("");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r1", "#1", "#3", "o/r2", "#2"}));

    // New items keep the query and the selection.
    d.set_selected_index(4);
    d.apply_search_query("one");
    // Index 4 was #2 in the list of five rows. The new items leave two rows, a header and #4,
    // which matches the kept query "one" whatever the case. The selection is neither clamped nor
    // reset, so it points past the end.
    d.set_items({pr(4, "o", "r3", "One more")});
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r3", "#4"}));
    EXPECT_EQ(d.selected(), 4);
    d.confirm(false); // past the rows: ignored
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/r3", "#4"}));
}

TEST(PullRequestList, SearchLooksAtTitleAuthorDisplayNameRepositoryAndNumber) {
    const auto p = pr(127, "octo", "widgets", "Fix the Ärger parser", "alice[bot]");
    struct Case {
        std::string_view query;
        bool matches;
    };
    // The author is searched by display name, without the "[bot]" of the login. A query has to lie
    // within one searched text: "octo/wid" runs across the slash of octo/widgets, but "widgets
    // fix" would need the repository and the title together.
    const Case cases[] = {{"", true},
                          {"ärger", true},
                          {"ALICE", true},
                          {"[bot]", false},
                          {"octo/wid", true},
                          {"widgets fix", false},
                          {"the ärger", true},
                          {"bob", false},
                          // The number: its digits anywhere, or "#" and exactly the number.
                          {"127", true},
                          {"27", true},
                          {"#127", true},
                          {"#12", false},
                          {"#", false},
                          {"128", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        GithubPullRequestListDelegate d;
        d.set_items({p});
        d.apply_search_query(std::string(c.query));
        // A match shows exactly two rows, the header of octo/widgets and the pull request, so one
        // pull request counts as 2 here.
        EXPECT_EQ(d.rows().size() == 2, c.matches);
    }
}

TEST(PullRequestList, RowHeightsFollowTheRowKind) {
    GithubPullRequestListDelegate d;
    // Both pull requests share a repository, so the rows are the header (0), the labelled one (1)
    // and the plain one (2). Having a label makes a row 24 taller, 80 against 56. Index 3 is past
    // the end and has height 0.
    d.set_items({pr(1, "o", "r", "Labelled", "a", true), pr(2, "o", "r", "Plain")});
    EXPECT_EQ(d.item_height(0), 26);
    EXPECT_EQ(d.item_height(1), 80);
    EXPECT_EQ(d.item_height(2), 56);
    EXPECT_EQ(d.item_height(3), 0);
}

// The defaults give an unread mention on an issue without an address. Tests that search by number
// must pass `url`, since the number is taken from its last path segment.
NotificationRef note(std::string id, std::string full_name, std::string title, bool unread = true,
                     std::string reason = "mention", std::string type = "Issue",
                     std::optional<std::string> url = std::nullopt) {
    api::GithubNotification n;
    n.id = std::move(id);
    n.repository.full_name = std::move(full_name);
    n.subject.title = std::move(title);
    n.subject.type_ = std::move(type);
    n.subject.url = std::move(url);
    n.reason = std::move(reason);
    n.unread = unread;
    return std::make_shared<const api::GithubNotification>(std::move(n));
}

// As for pull requests, but a notification appears as its bare id, without "#". Ids are strings
// and may occur more than once in a list.
std::vector<std::string> shown(const GithubNotificationListDelegate& d) {
    std::vector<std::string> out;
    for (const auto& row : d.rows())
        out.push_back(row.is_header ? row.key + (row.collapsed ? "+" : "") : row.item->id);
    return out;
}

TEST(NotificationList, GroupsSearchesAndCollapsesLikeThePullRequestList) {
    GithubNotificationListDelegate d;
    d.set_items({note("1", "acme/web", "Crash on Ärger"), note("2", "Acme/Web", "Typo"),
                 note("3", "acme/web", "Docs", false, "review_requested")});
    // Full names that differ in case are two groups.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"acme/web", "1", "3", "Acme/Web", "2"}));
    // Counts the notifications that match, not the rows: there are five rows here, two of them
    // headers.
    EXPECT_EQ(d.match_count(), 3u);

    struct Case {
        std::string query;
        std::vector<std::string> rows;
    };
    // Searching ignores case although grouping doesn't, so "ACME/WEB" finds both groups. Spaces
    // inside the query count as typed: "crash  on" with two spaces doesn't find "Crash on".
    const std::vector<Case> cases = {
        {"ÄRGER", {"acme/web", "1"}},                          // title, letters outside ASCII
        {"ACME/WEB", {"acme/web", "1", "3", "Acme/Web", "2"}}, // full name
        {"review", {"acme/web", "3"}},                         // reason
        {"on ärger", {"acme/web", "1"}},                       // inner space kept
        {"crash  on", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        // Each query replaces the one before and is matched against all the items. "ACME/WEB"
        // brings back notifications 2 and 3, which "ÄRGER" had hidden.
        d.apply_query(c.query);
        EXPECT_EQ(shown(d), c.rows);
    }
    d.apply_query("");
    d.set_selected_index(0);
    d.confirm(false);
    EXPECT_EQ(shown(d), (std::vector<std::string>{"acme/web+", "Acme/Web", "2"}));
    // While a query is set a collapsed group shows expanded; the toggle still counts.
    d.apply_query("docs");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"acme/web", "3"}));
    // The group is stored as collapsed but drawn expanded for the query, so this confirm flips the
    // stored state and has no effect to see until the query is cleared. Then both notifications of
    // acme/web show and the "+" is gone.
    d.set_selected_index(0);
    d.confirm(false);
    d.apply_query("");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"acme/web", "1", "3", "Acme/Web", "2"}));
}

TEST(NotificationList, EveryListFindsAnIssueOrPullRequestByItsNumberTheSameWay) {
    // Number 127 in each list that searches numbers: the home page's pull requests and
    // notifications, the repository page's issues and pull requests.
    const auto issue = [] {
        api::GithubIssue i;
        i.number = 127;
        // The title has no digits, so a query such as "27" can match this issue by its number
        // alone.
        i.title = "Crash";
        return std::make_shared<const api::GithubIssue>(std::move(i));
    }();
    const auto repo_pr =
        std::make_shared<const api::GithubPullRequest>(*pr(127, "octo", "web", "Fix"));
    struct Case {
        std::string query; // trimmed, as the lists hand it over
        bool matches;
    };
    // Plain digits match anywhere in the number, as "27" does in 127. After "#" the digits must be
    // the number exactly as written, so the leading zero in "#0127" rules it out.
    const Case cases[] = {{"127", true}, {"27", true},   {"#127", true},  {"#12", false},
                          {"#", false},  {"128", false}, {"#0127", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        GithubPullRequestListDelegate pulls;
        pulls.set_items({pr(127, "octo", "web", "Fix")});
        pulls.apply_search_query(c.query);
        EXPECT_EQ(!pulls.rows().empty(), c.matches);
        for (const char* type : {"Issue", "PullRequest"}) {
            SCOPED_TRACE(type);
            GithubNotificationListDelegate inbox;
            // The id, title and repository don't contain 127, so a match has to come from the end
            // of the address. Both types use the same address here.
            inbox.set_items({note("1", "octo/web", "Crash", true, "mention", type,
                                  "https://api.github.com/repos/octo/web/issues/127")});
            inbox.apply_query(c.query);
            EXPECT_EQ(inbox.match_count() == 1, c.matches);
        }
        github_repo_page::GithubRepoIssueListDelegate issues;
        issues.set_items({issue});
        issues.set_query(c.query);
        EXPECT_EQ(issues.matched_items().size() == 1, c.matches);
        github_repo_page::GithubRepoPullRequestListDelegate repo_pulls;
        repo_pulls.set_items({repo_pr});
        repo_pulls.set_query(c.query);
        EXPECT_EQ(repo_pulls.matched_items().size() == 1, c.matches);
    }
    // Only issues and pull requests have a number: a release's address ends in its id.
    GithubNotificationListDelegate inbox;
    // No match also shows that the address isn't searched as plain text, or the 127 at its end
    // would be found.
    inbox.set_items({note("1", "octo/web", "v2", true, "subscribed", "Release",
                          "https://api.github.com/repos/octo/web/releases/127")});
    inbox.apply_query("127");
    EXPECT_EQ(inbox.match_count(), 0u);
}

TEST(NotificationList, ReadMarkingAndRemovalActOnEveryNotificationWithTheId) {
    GithubNotificationListDelegate d;
    const auto twin_a = note("9", "o/a", "Twin");
    const auto twin_b = note("9", "o/b", "Twin");
    const auto other = note("5", "o/a", "Other");
    // The twins share id 9 but belong to different repositories, and `other` lies between them at
    // index 1. A change that stopped at the first match would leave the second twin as it was.
    d.set_items({twin_a, other, twin_b});
    EXPECT_EQ(d.unread_count(), 3u);
    d.apply_query("other"); // the count covers every item, whatever the search shows
    // Returns whether anything changed. Both twins become read, which takes the unread count from
    // 3 to 1; the second call finds no unread notification with that id and returns false.
    EXPECT_TRUE(d.mark_read("9"));
    EXPECT_EQ(d.unread_count(), 1u);
    EXPECT_FALSE(d.mark_read("9"));
    // Read copies replace the records; the untouched one is still the same record.
    EXPECT_TRUE(twin_a->unread);
    // Compares the pointers, not the contents: marking the twins must not copy a record that
    // didn't change.
    EXPECT_EQ(d.items()[1], other);
    d.apply_query("");
    d.remove_notification("9");
    // With its one notification removed, o/b loses its header too. o/a keeps its header because
    // notification 5 is still in it.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/a", "5"}));
    d.remove_notification("5");
    EXPECT_TRUE(d.rows().empty());
}

TEST(NotificationList, LastPathNumber) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> number;
    };
    // The number is what follows the last slash, or the whole text without one. It must be all
    // digits after at most one "+", so "7a" and "-7" give nothing. The largest 64-bit value is
    // accepted, and one more gives nothing instead of wrapping round to 0.
    const Case cases[] = {
        {"https://x/repos/o/r/pulls/7", 7},
        {"https://x/pulls/+7", 7},
        {"42", 42},
        {"https://x/pulls/7a", std::nullopt},
        {"https://x/pulls/-7", std::nullopt},
        {"https://x/pulls/", std::nullopt},
        {"https://x/pulls/+", std::nullopt},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_last_path_number(c.text), c.number);
    }
}

TEST(NotificationList, OnlyAnExactOwnerSlashRepoNamesARepositoryAndItsWebPage) {
    struct Case {
        std::string full_name;
        std::string type;
        std::optional<std::string> url;
        std::optional<std::string> web;
    };
    // The type picks the page under the repository, but only when the notification has an address:
    // a release without one leads to the repository itself. The address is not used as the link.
    // Owner and name are escaped separately, so the "?" in "c?d" becomes %3F and can't start a
    // query string.
    const std::vector<Case> cases = {
        {"acme/web", "Release", "https://x/1", "https://github.com/acme/web/releases"},
        {"acme/web", "Discussion", "https://x/1", "https://github.com/acme/web/discussions"},
        {"acme/web", "CheckSuite", "https://x/1", "https://github.com/acme/web"},
        {"acme/web", "Release", std::nullopt, "https://github.com/acme/web"},
        {"a b/c?d", "Commit", std::nullopt, "https://github.com/a%20b/c%3Fd"},
        {"acme", "Release", "https://x/1", std::nullopt},
        {"acme/", "Release", "https://x/1", std::nullopt},
        {"/web", "Release", "https://x/1", std::nullopt},
        {"acme/web/../../evil", "Release", "https://x/1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full_name + " " + c.type);
        EXPECT_EQ(notification_web_url(*note("1", c.full_name, "t", true, "r", c.type, c.url)),
                  c.web);
    }
    EXPECT_EQ(split_full_name("acme/web"), (RepositoryName{"acme", "web"}));
}

RepositoryRef repo(std::string full_name, std::optional<std::string> description = std::nullopt) {
    api::GithubUserRepository r;
    // Copied, not moved, because `full_name` is still read below to split off the owner and the
    // name.
    r.full_name = full_name;
    // The name is expected to hold a slash: "o/a" gives owner "o" and repo "a". Without one,
    // `find` returns npos, npos + 1 wraps to 0, and both parts become the whole name.
    const auto slash = full_name.find('/');
    r.owner = full_name.substr(0, slash);
    r.repo = full_name.substr(slash + 1);
    r.description = std::move(description);
    r.updated_at = "2026-01-01T00:00:00Z";
    return std::make_shared<const api::GithubUserRepository>(std::move(r));
}

// This list is flat: it has no headers, and "*" marks a pinned repository.
std::vector<std::string> shown(const GithubRepositoryListDelegate& d) {
    std::vector<std::string> out;
    for (const auto& row : d.rows())
        out.push_back(row->repository->full_name + (row->pinned ? "*" : ""));
    return out;
}

TEST(RepositoryList, PinnedFirstInTheBackendsOrderAndSearchByNameOrDescription) {
    // Declared before the delegate because the callback holds a reference to it, so it is
    // destroyed after the delegate.
    std::vector<std::pair<std::string, bool>> writes;
    GithubRepositoryListDelegate d({"o/d", "o/b", "gone/repo"},
                                   [&](const std::string& name, bool pin) {
                                       writes.push_back({name, pin});
                                   });
    d.set_repositories(
        {repo("o/a", "Widget Factory"), repo("o/b"), repo("o/c", "the WIDGET docs"), repo("o/d")});
    // Pinned rows keep the backend's order, not the order of pinning.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/b*", "o/d*", "o/a", "o/c"}));

    d.set_query("widget");
    // The pinned o/b and o/d are gone as well: a pin moves a repository up but doesn't exempt it
    // from the search.
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/a", "o/c"}));
    // Pinning while searching moves the row up at once; the write is asked for.
    d.toggle_pin("o/c");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/c*", "o/a"}));
    d.toggle_pin("o/c");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/a", "o/c"}));
    // One write for each toggle, carrying the new state. The pins given to the constructor and the
    // call to `set_repositories` ask for none.
    EXPECT_EQ(writes, (std::vector<std::pair<std::string, bool>>{{"o/c", true}, {"o/c", false}}));

    // Neither the update time nor the owner alone is searched; spaces inside stay.
    d.set_query("2026");
    EXPECT_TRUE(d.rows().empty());
    d.set_query("widget factory");
    EXPECT_EQ(shown(d), (std::vector<std::string>{"o/a"}));
    // A pin of a repository the reply does not hold stays pinned.
    EXPECT_TRUE(d.pinned().contains("gone/repo"));
}

TEST(HomeLists, ASearchWithoutMatchesSaysNoneMatchesAndAnEmptyListSaysItIsEmpty) {
    // Each list with its rows (or none) and the two texts its empty body shows: one when it
    // has nothing, one when it has rows but none matches the search. The body stays while the
    // search changes, so its text follows.
    struct List {
        const char* name;
        std::function<std::unique_ptr<ui::VariableListDelegate>()> make;
        // Replaces the items and leaves the query alone, which the steps below rely on. Without
        // rows it sets an empty list.
        std::function<void(ui::VariableListDelegate&, bool with_rows)> fill;
        QString nothing;
        QString no_match;
    };
    const List lists[] = {
        {"pull requests", [] { return std::make_unique<GithubPullRequestListDelegate>(); },
         [](ui::VariableListDelegate& d, bool with_rows) {
             std::vector<PullRequestRef> items;
             if (with_rows)
                 for (std::uint64_t i = 1; i <= 300; ++i)
                     items.push_back(pr(i, "acme", "web", "Build"));
             // The cast holds because `make` in the same entry creates this very type. A new entry
             // must keep the two in step, as nothing checks it at run time.
             static_cast<GithubPullRequestListDelegate&>(d).set_items(std::move(items));
         },
         QStringLiteral("No pull request found"),
         QStringLiteral("No pull requests match the search")},
        {"notifications", [] { return std::make_unique<GithubNotificationListDelegate>(); },
         [](ui::VariableListDelegate& d, bool with_rows) {
             std::vector<NotificationRef> items;
             if (with_rows)
                 for (int i = 0; i < 300; ++i)
                     items.push_back(note(std::to_string(i), "acme/web", "Build"));
             static_cast<GithubNotificationListDelegate&>(d).set_items(std::move(items));
         },
         QStringLiteral("No notifications"), QStringLiteral("No notifications match the search")},
        {"repositories",
         [] {
             // No pins and no write callback: this test never toggles a pin.
             return std::make_unique<GithubRepositoryListDelegate>(std::vector<std::string>{},
                                                                   nullptr);
         },
         [](ui::VariableListDelegate& d, bool with_rows) {
             std::vector<RepositoryRef> items;
             if (with_rows)
                 for (int i = 0; i < 300; ++i)
                     items.push_back(repo("acme/web-" + std::to_string(i)));
             static_cast<GithubRepositoryListDelegate&>(d).set_repositories(std::move(items));
         },
         QStringLiteral("No repositories found"),
         QStringLiteral("No repositories match the search")},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        // The delegate is declared before `parent`, so the widgets are destroyed first, while the
        // delegate that keeps their text up to date still exists.
        const auto d = list.make();
        QWidget parent;
        QWidget* body = d->render_empty(&parent);
        // The label is looked up once and read after each step, so the checks fail if the delegate
        // builds a new body instead of changing the text of this one.
        auto* text = body->findChild<QLabel*>(QStringLiteral("github-home-list-empty-text"));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), list.nothing);
        (void)d->perform_search(QStringLiteral("no such thing")); // a search over nothing
        EXPECT_EQ(text->text(), list.nothing);
        list.fill(*d, true);
        // The query "no such thing" was set while the list was empty and still applies, so none of
        // the 300 new rows shows.
        EXPECT_EQ(d->items_count(), 0);
        EXPECT_EQ(text->text(), list.no_match);
        (void)d->perform_search(QStringLiteral("acme"));
        EXPECT_GT(d->items_count(), 0);
        (void)d->perform_search(QStringLiteral("zzz"));
        EXPECT_EQ(text->text(), list.no_match);
        // The rows went (a sign-out, an empty reply) while the search stayed.
        list.fill(*d, false);
        // "zzz" is still set, but having no rows at all takes precedence over having no match.
        EXPECT_EQ(text->text(), list.nothing);
        // A body made while nothing matches says so from the start.
        list.fill(*d, true);
        QWidget* again = d->render_empty(&parent);
        // Searched from `again`, not from `parent`, which also holds the first body with a label
        // of the same name.
        EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("github-home-list-empty-text"))->text(),
                  list.no_match);
    }
}

// The repository page's rows show a text they cut short whole as the tooltip of that spot, as
// the home page's rows do: an issue's title and author, a pull request's title.
TEST(RepositoryPageLists, EveryTextARowCutsShortShowsWholeAsTheTooltipThere) {
    const std::string long_title(160, 'T');
    const std::string long_login = "a-login-" + std::string(120, 'l');
    const auto issue = [](std::string title, std::string login) {
        api::GithubIssue i;
        i.number = 7;
        i.title = std::move(title);
        api::GithubIssueUser user;
        user.login = std::move(login);
        i.user = user;
        return std::make_shared<const api::GithubIssue>(std::move(i));
    };
    github_repo_page::GithubRepoIssueListDelegate issues;
    // Each issue has one text too long for its row and one short one, so a tooltip shows which
    // text the spot belongs to.
    issues.set_items({issue(long_title, "ada"), issue("Short", long_login)});
    github_repo_page::GithubRepoPullRequestListDelegate pulls;
    pulls.set_items({pr(5, "octo", "web", long_title), pr(6, "octo", "web", "Short")});
    const auto& theme = kit::theme();
    // The middle of the title line: 0.5 rem of padding, then half of a 1.25 rem line. At 16 px to
    // the rem that is 8 + 10 = 18 px.
    const int title_y = theme.rem_px(0.5) + theme.rem_px(1.25) / 2;
    // The middle of the second line, after the padding, the whole title line and a 0.25 rem gap.
    // At 16 px to the rem that is 8 + 20 + 4 + 8 = 40 px. These sums repeat the row's layout and
    // must change with it.
    const int second_y =
        theme.rem_px(0.5) + theme.rem_px(1.25) + theme.rem_px(0.25) + theme.rem_px(1) / 2;
    struct Case {
        const char* what;
        const ui::VariableListDelegate* list;
        int row;
        int y;             // from the row's top
        double x;          // across the row's width
        std::string whole; // empty: no tooltip
    };
    const Case cases[] = {
        {"issue title", &issues, 0, title_y, 0.5, long_title},
        {"short issue title", &issues, 1, title_y, 0.05, ""},
        {"issue author", &issues, 1, second_y, 0.8, long_login},
        {"pull-request title", &pulls, 0, title_y, 0.5, long_title},
        {"short pull-request title", &pulls, 1, title_y, 0.05, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row starts at the origin, so `y` serves directly as the point's height. At a width
        // of 400, `x` = 0.5 is 200 px, 0.8 is 320 px and 0.05 is 20 px, near the left end.
        const QRect rect(0, 0, 400, c.list->item_height(c.row));
        const QPoint at(static_cast<int>(rect.width() * c.x), c.y);
        EXPECT_EQ(c.list->item_tooltip(c.row, rect, at).toStdString(), c.whole);
    }
}

} // namespace
} // namespace nubex::workspace::github_page
