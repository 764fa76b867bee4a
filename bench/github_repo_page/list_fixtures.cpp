/*
 * Builds the JSON replies for a repository's issue and pull-request lists and for single issues,
 * and can write them to disk with the routes that serve them. Small helpers turn a row index into
 * labels, a title, times and a user; row builders join these, page builders join rows, and
 * append_list_fixtures saves the results and names the request each one answers. Everything
 * follows from the arguments, with no random values, so runs can be compared. Values passed
 * through json_string get their quotes there; states, reasons, colours and Markdown bodies are
 * pasted in as they are and must already be valid inside a JSON string.
 */
#include "list_fixtures.h"

#include <fstream>

#include "repo_fixtures.h"

namespace nubex::bench::list_fixtures {

namespace {

using repo_fixtures::json_string;

// Picked by index % 8 wherever an author is needed, so a change in the number of names must be
// made in those expressions too.
const char* const AUTHORS[] = {"octocat", "mona", "hubot", "dependabot[bot]", "a-very-long-login-name-of-39-chars-xx",
                               "Ada", "linus", "grace"};
// Picked by a remainder of 7, and paired with COLORS by position: both arrays must keep the same
// length and order.
const char* const LABELS[] = {"bug", "enhancement", "documentation", "good first issue",
                              "needs-triage-from-the-release-engineering-team-before-merge", "ui", "performance"};
const char* const COLORS[] = {"d73a4a", "a2eeef", "0075ca", "7057ff", "e4e669", "c5def5", "fbca04"};

// Gives a row index % 4 labels, so every fourth row has none and yields "[]". Index 3 gives three
// labels, at positions 3, 6 and 2: "good first issue", "performance" and "documentation".
std::string labels_json(std::uint64_t index) {
    std::string out = "[";
    const std::uint64_t count = index % 4;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Steps of 3 modulo 7 give different positions for up to three labels, so no row carries
        // the same label twice.
        const std::uint64_t k = (index + i * 3) % 7;
        out += (i ? "," : "") + std::string("{\"name\":") + json_string(LABELS[k]) + ",\"color\":\"" + COLORS[k] + "\"}";
    }
    return out + "]";
}

// The number is printed in the title while the index picks its form, so a caller can ask for a
// certain form whatever the number is. Number 12 with index 12 gives "PR 12: tidy the ui handling"
// for the kind "PR".
std::string title_of(const char* kind, std::uint64_t number, std::uint64_t index) {
    // Tested before the rule for multiples of 13, so an index that meets both, such as 975, gets
    // the long title. The first long one is at index 5, the next at 102.
    if (index % 97 == 5)
        return std::string(kind) + " " + std::to_string(number) +
               ": a very long title that goes on and on to show how the row cuts it, with ünïcödé, "
               "emoji 🚀 and Greek ΣΟΦΙΑ, well past the width of any window this list is shown in";
    if (index % 13 == 0) return std::string("Fix ") + kind + " crash when the path holds a space #" + std::to_string(number);
    return std::string(kind) + " " + std::to_string(number) + ": tidy the " + LABELS[index % 7] + " handling";
}

// Spreads rows over days 1 to 27 of one month, so the date is valid for any index; the base day
// shifts a row's different times against each other. Index 30 with base day 0 gives 30 % 27 = 3,
// so day 4, padded to "2026-11-04" because the format needs two digits.
std::string time_of(std::uint64_t index, int base_day) {
    const int day = 1 + static_cast<int>((base_day + index) % 27);
    return "2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T10:00:00Z";
}

// Only every third index has a "name" field; for the others the field is left out, not null, so
// readers meet both shapes.
std::string user_json(std::uint64_t index) {
    const char* login = AUTHORS[index % 8];
    std::string out = std::string("{\"login\":") + json_string(login);
    if (index % 3 == 0) out += ",\"name\":" + json_string(std::string("Name of ") + login);
    return out + "}";
}

// Returns an empty string on success and a message on failure, the convention append_list_fixtures
// passes on to its caller. The directory must exist, as opening a file does not create it. A
// failed open also leaves the stream in a failed state, so the check after the write covers both.
std::string write_file(const std::string& dir, const std::string& name, const std::string& body) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << body;
    return out ? std::string() : "cannot write " + dir + "/" + name;
}

} // namespace

// One pull-request row. Merged is separate from the state: a merged row is expected to come with
// the state "closed", which fills closed_at as well as merged_at, while an open one has null for
// both. Every eleventh index is a draft.
std::string pull_request_json(const std::string& owner, const std::string& repo, std::uint64_t number,
                              const std::string& state, bool merged, std::uint64_t index) {
    return "{\"number\":" + std::to_string(number) + ",\"title\":" + json_string(title_of("PR", number, index)) +
           ",\"state\":\"" + state + "\",\"draft\":" + (index % 11 == 0 ? "true" : "false") +
           ",\"created_at\":\"" + time_of(index, 0) + "\",\"updated_at\":\"" + time_of(index, 3) + "\"" +
           ",\"closed_at\":" + (state == "closed" ? "\"" + time_of(index, 5) + "\"" : "null") +
           ",\"merged_at\":" + (merged ? "\"" + time_of(index, 5) + "\"" : "null") +
           ",\"comments_count\":" + std::to_string(index % 9) + ",\"author\":{\"login\":" +
           json_string(AUTHORS[index % 8]) + "},\"labels\":" + labels_json(index) + ",\"repository\":{\"owner\":" +
           json_string(owner) + ",\"repo\":" + json_string(repo) + "}}";
}

// One issue row. The id is 700000 plus the number, the same rule as in issue_details_reply, so a
// list row and its detail reply agree. An empty reason becomes null rather than an empty string.
std::string issue_json(const std::string& owner, const std::string& repo, std::uint64_t number,
                       const std::string& state, const std::string& reason, std::uint64_t index) {
    return "{\"id\":" + std::to_string(700000 + number) + ",\"number\":" + std::to_string(number) +
           ",\"title\":" + json_string(title_of("Issue", number, index)) + ",\"state\":\"" + state +
           "\",\"state_reason\":" + (reason.empty() ? "null" : "\"" + reason + "\"") + ",\"created_at\":\"" +
           time_of(index, 0) + "\",\"updated_at\":\"" + time_of(index, 4) + "\",\"closed_at\":" +
           (state == "closed" ? "\"" + time_of(index, 6) + "\"" : "null") + ",\"labels\":" + labels_json(index) +
           ",\"comments_count\":" + std::to_string(index % 12) + ",\"user\":" + user_json(index) +
           ",\"repository\":{\"owner\":" + json_string(owner) + ",\"repo\":" + json_string(repo) + "}}";
}

// One page of a list, counted from 1. The count and number of pages describe the whole list, not
// this page, and a page past the end has an empty array of rows.
std::string pull_requests_page(const std::string& owner, const std::string& repo, const std::string& state,
                               std::uint64_t first_number, std::uint64_t total, std::uint64_t page) {
    // Rounds up, so a partly filled last page is counted; a total of 0 gives 0 pages.
    const std::uint64_t pages = (total + PER_PAGE - 1) / PER_PAGE;
    std::string rows;
    // Here i is the position in the whole list, and the total cuts the last page short. With 100
    // rows per page, page 2 covers positions 100 to 199, which are numbers 101 to 200 when the
    // first number is 1.
    for (std::uint64_t i = (page - 1) * PER_PAGE; i < std::min(total, page * PER_PAGE); ++i) {
        const bool merged = state == "merged";
        // "merged" is a state of the query only: the row itself says "closed" and is told apart by
        // its merged_at. The number doubles as the index, so a row's content does not depend on
        // the page size.
        rows += (rows.empty() ? "" : ",") +
                pull_request_json(owner, repo, first_number + i, merged ? "closed" : state, merged, first_number + i);
    }
    return "{\"pullRequests\":[" + rows + "],\"pullRequestCount\":" + std::to_string(total) +
           ",\"page\":" + std::to_string(page) + ",\"perPage\":" + std::to_string(PER_PAGE) +
           ",\"totalPages\":" + std::to_string(pages) + "}";
}

// The issue counterpart of pull_requests_page, with the same paging; here the rows also need a
// reason that fits their state.
std::string issues_page(const std::string& owner, const std::string& repo, const std::string& state,
                        std::uint64_t first_number, std::uint64_t total, std::uint64_t page) {
    const std::uint64_t pages = (total + PER_PAGE - 1) / PER_PAGE;
    static const char* const REASONS[] = {"completed", "completed", "not_planned", "duplicate", ""};
    std::string rows;
    for (std::uint64_t i = (page - 1) * PER_PAGE; i < std::min(total, page * PER_PAGE); ++i) {
        // The reason follows the position in the list, not the issue number. Open issues have none
        // except every seventeenth, starting with the first, which is "reopened"; the others run
        // through REASONS, whose last, empty entry becomes null.
        const std::string reason = state == "open" ? (i % 17 == 0 ? "reopened" : "") : REASONS[i % 5];
        rows += (rows.empty() ? "" : ",") + issue_json(owner, repo, first_number + i, state, reason, first_number + i);
    }
    return "{\"issues\":[" + rows + "],\"issueCount\":" + std::to_string(total) + ",\"page\":" + std::to_string(page) +
           ",\"perPage\":" + std::to_string(PER_PAGE) + ",\"totalPages\":" + std::to_string(pages) + "}";
}

// The full reply for one open issue with the given number of comments. The bodies are pasted
// between quotes without json_string, so their line breaks are written as the two characters \n,
// which the JSON reader turns into real ones; a bare quote or line break added here would break
// the reply.
std::string issue_details_reply(const std::string& owner, const std::string& repo, std::uint64_t number,
                                std::size_t comments, const std::string& viewer_login) {
    std::string list;
    for (std::size_t i = 0; i < comments; ++i) {
        // Every fifth comment, starting with the first, belongs to the viewer, so the sheet holds
        // both own and foreign comments.
        const std::string login = i % 5 == 0 ? viewer_login : AUTHORS[i % 8];
        std::string body = "Comment " + std::to_string(i + 1) + " on this issue.";
        // Code blocks fall on odd positions and the lists below on even ones, so no comment has
        // both.
        if (i % 4 == 1) body += "\\n\\n```cpp\\nint main() { return " + std::to_string(i) + "; }\\n```";
        if (i % 6 == 2) body += "\\n\\n- one\\n- two with **bold** and a [link](https://github.com/" + owner + "/" + repo + "/issues/2)";
        list += (i ? "," : "") + std::string("{\"id\":") + std::to_string(880000 + i) + ",\"node_id\":\"IC_" +
                std::to_string(i) + "\",\"body\":\"" + body + "\",\"created_at\":\"" + time_of(i, 0) +
                "\",\"updated_at\":\"" + time_of(i, 1) + "\",\"user\":{\"login\":" + json_string(login) +
                "},\"reactions\":" + (i % 7 == 0 ? "[{\"content\":\"THUMBS_UP\",\"count\":3,\"viewer_has_reacted\":true}]" : "[]") +
                "}";
    }
    const std::string body = "The description of issue " + std::to_string(number) +
                             ".\\n\\nIt links [issue 2](https://github.com/" + owner + "/" + repo +
                             "/issues/2) and [pull request 5001](https://github.com/" + owner + "/" + repo +
                             "/pull/5001).\\n\\n```js\\nconsole.log('hello');\\n```";
    // Issue 1 passes index 5 to title_of and so gets the very long title; other issues use their
    // own number.
    return "{\"issue\":{\"id\":" + std::to_string(700000 + number) + ",\"node_id\":\"I_" + std::to_string(number) +
           "\",\"number\":" + std::to_string(number) + ",\"title\":" +
           json_string(title_of("Issue", number, number == 1 ? 5 : number)) + ",\"body\":\"" + body +
           "\",\"state\":\"open\",\"created_at\":\"2026-11-01T10:00:00Z\",\"updated_at\":\"2026-11-20T10:00:00Z\","
           "\"closed_at\":null,\"labels\":" + labels_json(3) + ",\"comments\":[" + list + "],\"user\":" + user_json(0) +
           ",\"repository\":{\"owner\":" + json_string(owner) + ",\"repo\":" + json_string(repo) +
           "},\"reactions\":[{\"content\":\"HEART\",\"count\":2,\"viewer_has_reacted\":false}]}}";
}

// Writes all the reply files into dir, then adds their routes to routes.txt there. It stops at the
// first file that fails and returns its message; the routes are written last, so routes.txt is
// then unchanged, though earlier files stay. An empty string means success.
std::string append_list_fixtures(const std::string& dir, const std::string& owner, const std::string& repo,
                                 const std::string& viewer_login) {
    std::vector<std::string> routes;
    const std::string base = "/github/repos/" + owner + "/" + repo;
    struct State {
        const char* name;
        std::uint64_t first;
        std::uint64_t total;
        bool issues;
    };
    // The number ranges within each kind follow on without overlap: pull requests 1 to 5000, 5001
    // to 6200 and 6201 to 6500, issues 1 to 2000 and 2001 to 2800. Keep them apart when changing a
    // total, or one number would appear in two states. The issue bodies link to pull request 5001,
    // the first merged one.
    const State states[] = {{"open", 1, 5000, false},   {"merged", 5001, 1200, false}, {"closed", 6201, 300, false},
                            {"open", 1, 2000, true},    {"closed", 2001, 800, true}};
    for (const auto& s : states) {
        const std::uint64_t pages = (s.total + PER_PAGE - 1) / PER_PAGE;
        for (std::uint64_t page = 1; page <= pages; ++page) {
            const std::string file = std::string(s.issues ? "issues_" : "prs_") + s.name + "_" + std::to_string(page) + ".json";
            const std::string body = s.issues ? issues_page(owner, repo, s.name, s.first, s.total, page)
                                              : pull_requests_page(owner, repo, s.name, s.first, s.total, page);
            if (auto error = write_file(dir, file, body); !error.empty()) return error;
            const std::string path = base + (s.issues ? "/issues" : "/pr") + "?state=" + s.name;
            // Page 1 also answers requests that name no page.
            routes.push_back("GET " + path + (page == 1 ? "" : "&page=" + std::to_string(page)) + " 200 " + file);
        }
    }
    // Filtering by author "mona": one page of open pull requests and issues.
    if (auto e = write_file(dir, "prs_open_mona.json", pull_requests_page(owner, repo, "open", 9001, 40, 1)); !e.empty())
        return e;
    // The rows of this reply are numbered 9001 to 9040, above those of the unfiltered lists, so
    // the two cannot be confused.
    routes.push_back("GET " + base + "/pr?author=mona&state=open 200 prs_open_mona.json");
    const std::string options =
        "{\"options\":{\"labels\":[{\"name\":\"bug\"},{\"name\":\"enhancement\"},{\"name\":\"documentation\"},"
        "{\"name\":\"good first issue\"},{\"name\":\"ui\"},{\"name\":\"performance\"},{\"name\":\"needs-triage\"}],"
        "\"authors\":[{\"login\":\"octocat\",\"avatar_url\":null},{\"login\":\"mona\",\"avatar_url\":null},"
        "{\"login\":\"hubot\",\"avatar_url\":null},{\"login\":\"linus\",\"avatar_url\":null}],"
        "\"assignees\":[{\"login\":\"grace\",\"avatar_url\":null},{\"login\":\"ada\",\"avatar_url\":null}]}}";
    if (auto e = write_file(dir, "repo_filter_options.json", options); !e.empty()) return e;
    routes.push_back("POST /github/pr/filter-options 200 repo_filter_options.json");

    // One issue with 500 comments and one with 3, for a heavy and a light sheet.
    for (std::uint64_t number : {1u, 2u}) {
        const std::string file = "issue_" + std::to_string(number) + ".json";
        if (auto e = write_file(dir, file, issue_details_reply(owner, repo, number, number == 1 ? 500 : 3, viewer_login));
            !e.empty())
            return e;
        routes.push_back("GET " + base + "/issues/" + std::to_string(number) + " 200 " + file);
    }
    // The new id lies outside the generated comments' ids, which start at 880000 and end at 880499
    // for issue 1, so it cannot clash with a comment already shown.
    const std::string comment = "{\"comment\":{\"id\":990001,\"node_id\":\"IC_new\",\"body\":\"A new comment\","
                                "\"created_at\":\"2026-12-17T10:00:00Z\",\"updated_at\":\"2026-12-17T10:00:00Z\","
                                "\"user\":{\"login\":" + json_string(viewer_login) + "},\"reactions\":[]}}";
    if (auto e = write_file(dir, "comment_created.json", comment); !e.empty()) return e;
    // The id is that of the first generated comment, which the viewer wrote.
    const std::string edited = "{\"comment\":{\"id\":880000,\"body\":\"Edited on the sheet\","
                               "\"created_at\":\"2026-11-01T10:00:00Z\",\"updated_at\":\"2026-12-17T10:00:00Z\","
                               "\"user\":{\"login\":" + json_string(viewer_login) + "}}}";
    if (auto e = write_file(dir, "comment_edited.json", edited); !e.empty()) return e;
    // The issue's own reply has 2 hearts without the viewer's; this one has 3 with it, as after
    // the viewer adds one.
    const std::string reactions = "{\"reactions\":[{\"content\":\"HEART\",\"count\":3,\"viewer_has_reacted\":true},"
                                  "{\"content\":\"ROCKET\",\"count\":1,\"viewer_has_reacted\":true}]}";
    if (auto e = write_file(dir, "reactions.json", reactions); !e.empty()) return e;
    const std::string description = "{\"issue\":{\"id\":700001,\"number\":1,\"body\":\"An edited description\","
                                    "\"updated_at\":\"2026-12-17T10:00:00Z\"}}";
    if (auto e = write_file(dir, "description.json", description); !e.empty()) return e;
    routes.push_back("POST " + base + "/issues/{number}/comments 200 comment_created.json");
    routes.push_back("PATCH " + base + "/issues/{number}/comments/{id} 200 comment_edited.json");
    // A 204 reply has no body, so a dash stands where the other routes name a file.
    routes.push_back("DELETE " + base + "/issues/{number}/comments/{id} 204 -");
    routes.push_back("POST " + base + "/issues/{number}/reactions 200 reactions.json");
    routes.push_back("DELETE " + base + "/issues/{number}/reactions 200 reactions.json");
    routes.push_back("PATCH " + base + "/issues/{number} 200 description.json");

    // Opened for appending so that routes already in the file are kept; a second call on the same
    // directory adds these routes again.
    std::ofstream out(dir + "/routes.txt", std::ios::app);
    out << "# The repository's issue and pull-request lists, by state and page.\n";
    for (const auto& r : routes) out << r << "\n";
    return out ? std::string() : "cannot write " + dir + "/routes.txt";
}

} // namespace nubex::bench::list_fixtures
