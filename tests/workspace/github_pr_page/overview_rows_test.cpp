// The Overview's rows inside the running page: they belong to the pull request on screen, the
// composer closes them, and the scroll bar reaches both ends of a long conversation.

#include <QScrollBar>

#include <functional>

#include "../../kit/scroll_bar_drag.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "markdown/markdown_view.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// The body and time are spliced into JSON without escaping, so a quote or backslash in a body
// would break the reply. One time fills every date field of the item.
struct Item {
    enum Kind { Commit, IssueComment, Review, Thread } kind;
    std::uint64_t id;  // commits: a number made into the sha
    std::string body;
    std::string at;
};

// Left-pads the number with 'c' to the 40 characters of a sha: 1 becomes 39 c's and a "1". A
// 64-bit number has at most 20 digits, so the subtraction cannot wrap.
std::string sha_of(std::uint64_t n) {
    std::string sha = std::to_string(n);
    return std::string(40 - sha.size(), 'c') + sha;
}

// Gives a bare JSON member without outer braces or commas; the caller supplies both.
std::string user(const std::string& login) {
    return R"("user":{"login":")" + login + R"(","avatar_url":null})";
}

// The backend's replies for a pull request holding `items`: its commits and its conversation
// (a thread is a root comment with one reply whose id is the root's + 1).
std::pair<std::string, std::string> replies_of(const std::vector<Item>& items) {
    std::string commits, comments, reviews, threads;
    // The comma goes in front of an object and only when something is there already, so an empty
    // list stays "" and becomes a valid `[]` in the final reply.
    auto add = [](std::string& to, const std::string& object) {
        to += (to.empty() ? "" : ",") + object;
    };
    for (const auto& i : items) {
        const std::string id = std::to_string(i.id);
        switch (i.kind) {
        case Item::Commit:
            add(commits, R"({"sha":")" + sha_of(i.id) + R"(","message":")" + i.body +
                             R"(","authored_at":")" + i.at + R"(","committed_at":")" + i.at +
                             R"(","parent_sha":null,"author":{"login":"dev","avatar_url":null},"committer":null})");
            break;
        case Item::IssueComment:
            add(comments, R"({"node_id":"IC_)" + id + R"(","reactions":[],"id":)" + id +
                              R"(,"body":")" + i.body + R"(","created_at":")" + i.at +
                              R"(","updated_at":")" + i.at + R"(",)" + user("ann") + "}");
            break;
        case Item::Review:
            add(reviews, R"({"node_id":"RV_)" + id + R"(","reactions":[],"id":)" + id +
                             R"(,"body":")" + i.body + R"(","state":"APPROVED","submitted_at":")" +
                             i.at + R"(","commit_id":null,"html_url":"https://github.com/x",)" +
                             user("bob") + "}");
            break;
        case Item::Thread:
            // The root has a null in_reply_to_id and the reply points at the root's id: thread 9
            // yields comments 9 and 10, the second answering 9. Two threads in one list therefore
            // need ids at least two apart. Both comments carry the same time and the same body,
            // the reply with " (reply)" after it.
            for (int r = 0; r < 2; ++r) {
                const std::string cid = std::to_string(i.id + r);
                add(threads, R"({"node_id":"RC_)" + cid + R"(","reactions":[],"id":)" + cid +
                                 R"(,"pull_request_review_id":1,"diff_hunk":"@@ -1 +1 @@\n+x",)"
                                 R"("path":"src/a.cpp","position":1,"original_position":1,)"
                                 R"("commit_id":"abc","original_commit_id":"abc","in_reply_to_id":)" +
                                 (r ? id : std::string("null")) + "," + user("cy") +
                                 R"(,"body":")" + i.body + (r ? " (reply)" : "") +
                                 R"(","created_at":")" + i.at + R"(","updated_at":")" + i.at +
                                 R"(","start_line":null,"original_start_line":null,)"
                                 R"("start_side":null,"line":1,"original_line":1,"side":"RIGHT"})");
            }
            break;
        }
    }
    // Commits come first and the conversation second; serve_items() unpacks the pair in that
    // order. Both strings are complete JSON objects even when there are no items.
    return {R"({"commits":[)" + commits + "]}",
            R"({"conversation":{"pull_request":{"node_id":"x","reactions":[]},"issue_comments":[)" +
                comments + R"(],"reviews":[)" + reviews + R"(],"review_comments":[)" + threads +
                "]}}"};
}

// The object name of the row showing `item`.
QString row_name(const Item& item) {
    // The name holds just the first seven characters of the sha. These are padding for any number
    // sha_of() takes, so two commits in one list would get the same name; the lists here hold one
    // commit each.
    if (item.kind == Item::Commit)
        return QStringLiteral("github-pr-overview-timeline-commit-") +
               QString::fromStdString(sha_of(item.id).substr(0, 7));
    // The kind number keeps equal ids apart: issue comment 7 ends in "-0-7" and review 7 in
    // "-1-7". A thread goes by the id of its root comment.
    const int kind = item.kind == Item::IssueComment ? 0 : item.kind == Item::Review ? 1 : 2;
    return QStringLiteral("github-pr-overview-timeline-conversation-%1-%2").arg(kind).arg(item.id);
}

// Every text of the row's Markdown views.
std::string texts_of(QWidget* row) {
    std::string out;
    for (auto* view : row->findChildren<markdown::MarkdownView*>()) {
        // Visibility is asked relative to the row, so views hidden inside it are left out even
        // when the row itself is not on screen.
        if (!view->isVisibleTo(row)) continue;
        for (const auto& item : view->items())
            if (item.kind == markdown::MarkdownItem::Kind::Text) out += item.text + "|";
    }
    // Since each text is followed by "|", a caller that finds a body at position 0 knows the first
    // visible text begins with it.
    return out;
}

class OverviewRowsTest : public PrWidgetFixture {
protected:
    PrOverview& overview() const { return page_->overview(); }
    kit::WidgetList* list() const { return widget_->overview_tab()->overview()->list(); }
    // The general fixture is served first, then the two replies that decide the timeline are set
    // from `items`. The test calls this again for the same number to prepare what a refresh will
    // bring.
    void serve_items(std::uint64_t number, const std::vector<Item>& items) {
        serve(small_, number);
        auto [commits, conversation] = replies_of(items);
        answer(number, "/commits", 200, std::move(commits));
        answer(number, "/conversation", 200, std::move(conversation));
    }
};

} // namespace

TEST_F(OverviewRowsTest, RowsAreThoseOfThePullRequestOnScreenAndTheComposerComesLast) {
    // Ids repeat across kinds within each pull request and across the two; both hold the same
    // commit, and more comments than one screen shows. Listed in timeline order.
    auto conversation = [](const char* name, std::string month, std::size_t comments,
                           std::vector<Item> first) {
        // Comment k is dated k minutes into the second day of the month: k = 44 gives T00:44:00Z.
        // The items in `first` are dated on the first day, so appending keeps timeline order,
        // which rows_are() relies on when it compares by position. Ids from 1000 up stay clear of
        // the small ids in `first`.
        for (std::size_t k = 0; k < comments; ++k) {
            char at[48];
            std::snprintf(at, sizeof at, "2024-%s-02T%02zu:%02zu:00Z", month.c_str(), k / 60, k % 60);
            first.push_back({Item::IssueComment, 1000 + k,
                             std::string(name) + " comment " + std::to_string(k), at});
        }
        return first;
    };
    const std::vector<Item> a_first = {
        {Item::Commit, 1, "Shared commit", "2024-01-01T00:00:00Z"},
        {Item::IssueComment, 7, "A comment seven", "2024-01-01T01:00:00Z"},
        {Item::Review, 7, "A review seven", "2024-01-01T02:00:00Z"},
        {Item::IssueComment, 8, "A comment eight", "2024-01-01T03:00:00Z"},
        {Item::Thread, 9, "A thread nine", "2024-01-01T04:00:00Z"},
    };
    // The sizes matter: 35 items here, 49 in `b` and 41 after the refresh. while_scrolling()
    // recognises a list that is behind its model by the row count alone, so two loads in a row
    // must differ in length.
    const std::vector<Item> a = conversation("A", "01", 30, a_first);
    const std::vector<Item> b = conversation("B", "02", 45, {
        {Item::Commit, 1, "Shared commit", "2024-02-01T00:00:00Z"},
        {Item::IssueComment, 9, "B comment nine", "2024-02-01T01:00:00Z"},
        {Item::Review, 9, "B review nine", "2024-02-01T02:00:00Z"},
        {Item::Thread, 7, "B thread seven", "2024-02-01T03:00:00Z"},
    });
    serve_items(11, a);
    serve_items(12, b);

    // `load` runs while the user, at the top, scrolls to the end the moment the Overview's
    // model has changed and its list has not shown the change yet: the list builds rows then.
    auto while_scrolling = [this](const std::function<void()>& load) {
        list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
        settle();
        // The handler scrolls while the signal is being delivered, before settle() lets the list
        // catch up. The 2 stands for the header and composer rows around the timeline: 35 items
        // make 37 rows.
        const auto to_end = QObject::connect(page_.get(), &GithubPrDetailsPage::changed, root_.get(), [this] {
            if (list()->row_count() != static_cast<int>(overview().timeline().size()) + 2)
                list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum());
        });
        load();
        settle();
        // Left connected, the handler could move the scroll bar during the row checks or a later
        // load.
        QObject::disconnect(to_end);
    };
    // Expects `items` in timeline order, and the page settled on them. A failed ASSERT leaves this
    // lambda but not the test, so the remaining passes still run.
    auto rows_are = [this](const std::vector<Item>& items) {
        ASSERT_EQ(list()->row_count(), static_cast<int>(items.size()) + 2);
        // As the user sees it at the end: the composer closes the rows.
        const int last = list()->row_count() - 1;
        QScrollBar* bar = list()->verticalScrollBar();
        bar->setValue(bar->maximum());
        settle();
        ASSERT_NE(list()->row_widget(last), nullptr);
        EXPECT_EQ(list()->row_widget(last)->objectName(), "github-pr-overview-composer");
        // QRect::bottom() is the last pixel inside the rectangle, hence the - 1: in a viewport 700
        // high, a row flush with the end has its bottom at 699.
        EXPECT_EQ(list()->row_rect(last).bottom(), list()->viewport()->height() - 1);
        // Without items the row before the composer would be the header, and items.back() would be
        // undefined on an empty vector.
        if (last > 1) {
            EXPECT_EQ(list()->row_widget(last - 1)->objectName(), row_name(items.back()));
        }
        // Every row, from the top.
        for (int i = 0; i < list()->row_count(); ++i) {
            // The row is brought into view and settled before its widget is asked for, as the list
            // need not hold widgets for rows far off screen.
            list()->scroll_to_row(i);
            settle();
            QWidget* row = list()->row_widget(i);
            ASSERT_NE(row, nullptr) << i;
            if (i == 0) {
                EXPECT_EQ(row->objectName(), "github-pr-overview-header");
            } else if (i == last) {
                EXPECT_EQ(row->objectName(), "github-pr-overview-composer");
            } else {
                // Row 0 is the header, so row i shows item i - 1.
                const Item& item = items[i - 1];
                EXPECT_EQ(row->objectName(), row_name(item)) << i;
                if (item.kind != Item::Commit) {
                    // Position 0 is required, not mere presence: in a thread the root's text must
                    // come before the reply, which contains the same body.
                    EXPECT_EQ(texts_of(row).find(item.body), 0u) << texts_of(row);
                }
            }
        }
        // The composer takes typing.
        bar->setValue(bar->maximum());
        settle();
        auto* input = list()->row_widget(last)->findChild<kit::TextInput*>(
            QStringLiteral("pr-overview-issue-comment-input"));
        ASSERT_NE(input, nullptr);
        input->focus_input();
        QTest::keyClicks(input->editor(), QStringLiteral("hi"));
        settle();
        EXPECT_EQ(overview().conversation().comment_draft(), "hi");
        // The next pass expects exactly "hi" again, so the draft is emptied before the page moves
        // on.
        overview().conversation().set_comment_draft({});
        settle();
    };

    // Going back to 11 after 12 catches rows that were kept from the other pull request. The
    // shared commit and repeated ids make such rows easy to mistake for the right ones.
    for (const auto& [number, items] : {std::pair{11, a}, std::pair{12, b}, std::pair{11, a}}) {
        SCOPED_TRACE(number);
        // The number is copied into the capture because C++17 lambdas cannot capture a structured
        // binding itself.
        while_scrolling([&, n = number] { open(*page_, n); });
        ASSERT_EQ(overview().details()->number, static_cast<std::uint64_t>(number));
        rows_are(items);
    }
    // A refresh that brings more comments.
    const std::vector<Item> more = conversation("A", "01", 36, a_first);
    serve_items(11, more);
    while_scrolling([&] { page_->refresh(); });
    rows_are(more);
}

// Checks that the scroll range agrees with the measured content after long jumps, when most rows
// in between have not been on screen.
TEST_F(OverviewRowsTest, TheThumbReachesBothEndsOfFiveHundredItemsAtTwoWidths) {
    test::PrFixtureOptions long_pr = small_;
    long_pr.commits = 150;
    long_pr.issue_comments = 230;
    // The timeline then holds 150 commits + 230 comments + 50 reviews + 70 threads = 500 items.
    // Replies add none, since a thread is one item however many it has.
    long_pr.reviews = 60;  // a commented review without a body is not shown: 50 are
    long_pr.review_threads = 70;
    long_pr.replies_per_thread = 2;
    long_pr.files = 6;
    serve(long_pr, 77);
    open(*page_, 77);
    settle();
    ASSERT_EQ(overview().timeline().size(), 500u);

    QScrollBar* bar = list()->verticalScrollBar();
    // With the header and the composer there are 502 rows, so this is 501. Width changes row
    // heights but not the count, so it holds for both passes.
    const int last = list()->row_count() - 1;
    for (const int width : {1200, 900}) {
        SCOPED_TRACE(width);
        root_->resize(width, 800);
        settle();
        // Read after the resize has settled, because the end checks below depend on the new
        // height.
        const int view = list()->viewport()->height();
        // One drag each way: the end shows the composer, the top shows the header.
        for (int round = 0; round < 2; ++round) {
            test::drag_scroll_thumb(*bar, 1.0);
            settle();
            EXPECT_EQ(bar->value(), bar->maximum());
            // The content height is read after settling too, as measuring rows may change it. For
            // 10000 pixels of content in a 700 pixel view the maximum must be 9300.
            EXPECT_EQ(bar->maximum(), list()->content_height() - view);
            ASSERT_NE(list()->row_widget(last), nullptr);
            EXPECT_TRUE(list()->row_widget(last)->isVisible());
            EXPECT_EQ(list()->row_rect(last).bottom(), view - 1);

            test::drag_scroll_thumb(*bar, 0.0);
            settle();
            EXPECT_EQ(bar->value(), 0);
            ASSERT_NE(list()->row_widget(0), nullptr);
            EXPECT_EQ(list()->row_rect(0).top(), 0);
            EXPECT_EQ(list()->row_widget(0)->objectName(), "github-pr-overview-header");
        }
        // In the middle, rows measured after the drag do not move what is shown.
        test::drag_scroll_thumb(*bar, 0.5);
        // Takes the row at the viewport's top edge. Its rectangle is read before settle() on
        // purpose: the comparison afterwards shows whether late measuring shifted it.
        const int top = *list()->row_at(0);
        const QRect before = list()->row_rect(top);
        settle();
        EXPECT_EQ(list()->row_rect(top), before);
    }
}

} // namespace nubex::workspace::github_pr_page
