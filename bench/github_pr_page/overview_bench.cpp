// The pull-request Overview's speed with a long conversation: 500 timeline items (commits,
// issue comments, reviews) and 300 review-comment threads with replies. Building the timeline
// and the list up to its first painted frame (target: under 100 ms, also with 100 KB bodies),
// painting frames while it scrolls, and repainting after a reaction toggle (the server's answer
// is not part of it: the toggle shows at once).

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/executor.h"
#include "kit/widget_list.h"
#include "markdown/core/parse_cache.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_bodies.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace {

using namespace nubex;
using namespace nubex::workspace::github_pr_page;

std::string at(int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "2024-06-%02dT%02d:%02d:00Z", 1 + minute / 1440,
                  minute / 60 % 24, minute % 60);
    return text;
}

const char* BODIES[] = {
    "Thanks! A few notes:\n\n- the **scroll position** should stay\n- `reload()` keeps widgets\n",
    "| case | before | after |\n|---|---|---|\n| 500 items | 240 ms | 60 ms |\n| 300 threads | 90 ms | 20 ms |\n",
    "```cpp\nfor (const auto& row : rows) {\n    layout(row);\n}\n```\nLooks fine to me :rocket:",
    "LGTM",
};

struct Conversation {
    std::vector<api::GithubPullRequestCommit> commits;
    std::vector<api::GithubPullRequestIssueComment> issue_comments;
    std::vector<api::GithubPullRequestReview> reviews;
    std::vector<api::GithubPullRequestReviewComment> review_comments;
};

// 150 commits, 300 issue comments and 50 reviews (500 items), and 300 threads of 1-3 comments.
Conversation long_conversation() {
    Conversation c;
    for (int i = 0; i < 150; ++i) {
        api::GithubPullRequestCommit commit;
        commit.sha = std::to_string(1000000 + i) + "abcdef0123456789abcdef0123456789a";
        commit.message = "Change part " + std::to_string(i) + "\n\nDetails";
        commit.committed_at = at(i * 7);
        commit.author = api::GithubPullRequestCommitUser{"dev-" + std::to_string(i % 9), std::nullopt};
        c.commits.push_back(commit);
    }
    for (int i = 0; i < 300; ++i) {
        api::GithubPullRequestIssueComment ic;
        ic.id = 10000 + i;
        ic.node_id = "IC_" + std::to_string(ic.id);
        ic.body = BODIES[i % 4];
        ic.created_at = at(i * 3 + 1);
        ic.user = api::GithubPullRequestIssueCommentUser{"user-" + std::to_string(i % 13), std::nullopt};
        ic.reactions = {{api::GithubReactionContent::ThumbsUp, static_cast<std::uint64_t>(i % 5 + 1), false}};
        c.issue_comments.push_back(ic);
    }
    for (int i = 0; i < 50; ++i) {
        api::GithubPullRequestReview r;
        r.id = 20000 + i;
        r.node_id = "R_" + std::to_string(r.id);
        r.state = i % 3 ? api::GithubPullRequestReviewState::Approved
                        : api::GithubPullRequestReviewState::ChangesRequested;
        r.body = BODIES[i % 4];
        r.submitted_at = at(i * 20 + 2);
        c.reviews.push_back(r);
    }
    std::uint64_t id = 30000;
    for (int t = 0; t < 300; ++t) {
        const std::uint64_t root = id;
        for (int k = 0; k < 1 + t % 3; ++k) {
            api::GithubPullRequestReviewComment rc;
            rc.id = id++;
            rc.node_id = "RC_" + std::to_string(rc.id);
            rc.in_reply_to_id = k ? std::optional<std::uint64_t>(root) : std::nullopt;
            rc.path = "src/module_" + std::to_string(t % 40) + ".cpp";
            rc.body = BODIES[(t + k) % 4];
            rc.created_at = at(t * 4 + k);
            rc.user.login = "reviewer-" + std::to_string(t % 7);
            c.review_comments.push_back(rc);
        }
    }
    return c;
}

// A body of about `bytes` of every common kind of Markdown.
std::string long_body(std::size_t bytes) {
    std::string body = "## Notes\n";
    for (int i = 0; body.size() < bytes; ++i) {
        body += "\n### Part " + std::to_string(i) + "\n\nThe **reader** keeps its place; " +
                "see `layout()` and the [docs](https://example.com/" + std::to_string(i) +
                ").\n\n- one\n- two\n\n```cpp\nint f() { return " + std::to_string(i) +
                "; }\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n";
    }
    return body;
}

// The conversation with its description and every tenth issue comment 100 KB long.
Conversation with_long_bodies(Conversation c) {
    for (std::size_t i = 0; i < c.issue_comments.size(); i += 10)
        c.issue_comments[i].body = long_body(100'000) + std::to_string(i);
    return c;
}

// What the page's loads parse on the pool before the Overview sees the conversation.
struct Parsed {
    std::shared_ptr<const BodyParses> bodies;
    markdown::ParsedMarkdown description;
};
Parsed parse_as_loaded(const Conversation& c, const std::string& description) {
    api::GithubPullRequestConversation conversation;
    conversation.issue_comments = c.issue_comments;
    conversation.reviews = c.reviews;
    conversation.review_comments = c.review_comments;
    return {std::make_shared<const BodyParses>(parse_conversation_bodies(conversation)),
            markdown::parse_markdown_shared(description)};
}

struct Page {
    Page() : overview(api::ApiClient{}), widget(overview, {}) {
        widget.resize(1000, 760);
        widget.show();
    }
    void load(const Conversation& c, const std::string& description = BODIES[1],
              const Parsed* parsed = nullptr) {
        overview.open(PrRef{"octo", "app", 5});
        api::GithubPullRequestDetails d;
        d.number = 5;
        d.node_id = "PR_5";
        d.body = description;
        if (parsed) {
            overview.set_loaded_bodies(parsed->bodies);
            overview.set_description_parse(description, parsed->description);
        }
        overview.set_details(d);
        overview.set_commits(c.commits);
        overview.conversation().set_conversation(c.issue_comments, c.reviews, c.review_comments);
        settle();
    }
    // Runs the queued model updates (the executor's UI work) and Qt's events.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            executor.run_until_idle();
            QApplication::processEvents();
        }
    }
    // The frame the window shows next: Qt paints what was marked dirty since the last frame
    // (everything after a load, the strip scrolled into view and the rows moved or built while
    // scrolling, the changed reaction bars after a toggle) into the window's backing store.
    void paint() {
        QApplication::processEvents();
        QEvent request(QEvent::UpdateRequest);
        QApplication::sendEvent(&widget, &request);
    }
    fw::ManualExecutor executor;
    fw::ScopedExecutor scoped{executor};
    PrOverview overview;
    OverviewWidget widget;
};

// From the loaded lists to the first painted frame.
void BM_BuildLongConversation(benchmark::State& state) {
    const Conversation c = long_conversation();
    Page page;
    for (auto _ : state) {
        page.load(c);
        page.paint();
    }
    state.counters["rows"] = page.widget.list()->row_count();
    state.counters["built"] = static_cast<double>(page.widget.list()->shown_rows() ? page.widget.list()->shown_rows()->second + 1 : 0);
}
BENCHMARK(BM_BuildLongConversation)->Unit(benchmark::kMillisecond);

// The same with a 100 KB description and thirty 100 KB comments, parsed on the pool with their
// load as the page does: the first frame lays out only what it shows and parses nothing.
void BM_BuildLongConversationWithLongBodies(benchmark::State& state) {
    const Conversation c = with_long_bodies(long_conversation());
    const std::string description = long_body(100'000);
    const Parsed parsed = parse_as_loaded(c, description);
    Page page;
    for (auto _ : state) {
        page.load(c, description, &parsed);
        page.paint();
    }
}
BENCHMARK(BM_BuildLongConversationWithLongBodies)->Unit(benchmark::kMillisecond);

// One frame of scrolling by a wheel step: new rows built as they come into view, then painted.
void BM_ScrollFrame(benchmark::State& state) {
    const Conversation c = long_conversation();
    Page page;
    page.load(c);
    auto* bar = page.widget.list()->verticalScrollBar();
    int step = 120;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0) step = -step;
        bar->setValue(bar->value() + step);
        page.settle();
        page.paint();
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

// A reaction toggle as the viewer sees it: the count changes and the rows in view repaint.
void BM_ReactionToggleRepaint(benchmark::State& state) {
    const Conversation c = long_conversation();
    Page page;
    page.load(c);
    page.widget.list()->scroll_to_row(40);
    page.settle();
    const auto& shown = page.widget.list()->shown_rows();
    std::string subject = "IC_10000";
    if (shown) {
        for (int i = shown->first; i <= shown->second; ++i) {
            if (i < 1 || i > static_cast<int>(page.overview.timeline().size())) continue;
            if (const auto* e = std::get_if<TimelineEvent>(&page.overview.timeline()[i - 1])) {
                if (e->kind == TimelineEvent::Kind::IssueComment) subject = e->node_id;
            }
        }
    }
    bool remove = false;
    for (auto _ : state) {
        // The toggle shows at once: the model changes, the rows in view sync, the view paints.
        page.overview.conversation().toggle_reaction(subject, api::GithubReactionContent::Heart, remove);
        for (int i = 0; i < 2; ++i) {
            page.executor.run_one_turn();
            QApplication::processEvents();
        }
        page.paint();
        state.PauseTiming();
        // The request itself (no server here, so it fails and the groups come back) is not
        // part of the repaint; it must end before the next toggle may start.
        page.settle();
        remove = !remove;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReactionToggleRepaint)->Unit(benchmark::kMillisecond);

} // namespace
