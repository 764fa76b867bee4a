// Where the Overview's Markdown is parsed: with the load or the write that brought it, off the
// UI thread, and never again on it, however often its view is built or given new options.

#include <QScrollBar>

#include "kit/theme.h"
#include "kit/widget_list.h"
#include "markdown/core/parse.h"
#include "markdown/markdown_view.h"
#include "pr_test_support.h"
#include "pr_widget_test_support.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_tab_widget.h"
#include "workspace/github_pr_page/overview/overview_widget.h"

namespace nubex::workspace::github_pr_page {
namespace {

using namespace testing;

// The test's executor runs blocking jobs on the test's own thread: this one marks them, so a
// parse can tell whether it runs as pool work or as UI work.
thread_local bool in_blocking_job = false;

class MarkingExecutor final : public fw::Executor {
public:
    explicit MarkingExecutor(fw::Executor& inner) : inner_(inner) {}
    void post(QObject* context, Job job) override { inner_.post(context, std::move(job)); }
    void post_next_frame(QObject* context, Job job) override {
        inner_.post_next_frame(context, std::move(job));
    }
    void post_delayed(Clock::duration delay, QObject* context, Job job) override {
        inner_.post_delayed(delay, context, std::move(job));
    }
    void run_blocking(Job job) override {
        inner_.run_blocking([job = std::move(job)]() mutable {
            in_blocking_job = true;
            job();
            in_blocking_job = false;
        });
    }
    Clock::time_point now() const override { return inner_.now(); }

private:
    fw::Executor& inner_;
};

// Sizes of the sources parsed outside blocking jobs, and inside them.
std::vector<std::size_t>* ui_parses = nullptr;
std::vector<std::size_t>* pool_parses = nullptr;
void record_parse(std::size_t bytes) {
    auto* parses = in_blocking_job ? pool_parses : ui_parses;
    if (parses) parses->push_back(bytes);
}

constexpr std::size_t LONG_BODY = 1'000'000;

class OverviewMarkdownTest : public PrWidgetFixture {
protected:
    void SetUp() override {
        PrWidgetFixture::SetUp();
        ui_parses = &parses_;
        pool_parses = &pool_parses_;
        markdown::set_parse_observer(&record_parse);
    }
    void TearDown() override {
        markdown::set_parse_observer(nullptr);
        ui_parses = nullptr;
        pool_parses = nullptr;
        PrWidgetFixture::TearDown();
    }
    PrOverview& overview() const { return page_->overview(); }
    kit::WidgetList* list() const { return widget_->overview_tab()->overview()->list(); }
    // The texts of the visible Markdown view named `id`.
    std::string texts_of(const QString& id) const {
        std::string out;
        for (auto* view : root_->findChildren<markdown::MarkdownView*>(id)) {
            if (!view->isVisible()) continue;
            for (const auto& item : view->items()) out += item.text + "\n";
        }
        return out;
    }
    static std::size_t long_ones(const std::vector<std::size_t>& sizes) {
        return static_cast<std::size_t>(
            std::count_if(sizes.begin(), sizes.end(), [](std::size_t b) { return b >= LONG_BODY; }));
    }
    std::size_t long_parses_on_ui() const { return long_ones(parses_); }

    MarkingExecutor marking_{executor_};
    fw::ScopedExecutor scoped_marking_{marking_};
    std::vector<std::size_t> parses_;
    std::vector<std::size_t> pool_parses_;
};

} // namespace

TEST_F(OverviewMarkdownTest, AMegabyteBodyIsParsedWithItsLoadAndNeverOnTheUiThread) {
    // Every file reads the same text, so the description's permalink gets its preview and cuts
    // the long description in two.
    serve_every_file(20);
    test::PrFixtureOptions long_bodies = small_;
    long_bodies.long_body_bytes = LONG_BODY;
    serve(long_bodies, 88);

    open(*page_, 88);
    settle();
    ASSERT_GE(overview().details()->body->size(), LONG_BODY);
    ASSERT_GE(overview().conversation().issue_comments().front().body.size(), LONG_BODY);
    // The description shows the preview of its permalink, and its long tail.
    const std::string description = texts_of(QStringLiteral("pr-overview-description"));
    EXPECT_NE(description.find("text line 12"), std::string::npos);
    EXPECT_NE(description.find("Part 0"), std::string::npos);

    // Every row built, dropped and built again; the theme switched; the comment row shown.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < list()->row_count(); ++i) {
            list()->scroll_to_row(i);
            settle();
        }
        list()->scroll_to_row(0);
        settle();
    }
    for (auto mode : {kit::ThemeMode::Dark, kit::ThemeMode::Light}) {
        kit::theme().set_mode(mode);
        kit::theme().apply(*qApp);
        settle();
    }
    // A refresh brings the same bodies again; new options (another set of previews) lay them
    // out again.
    page_->refresh();
    settle();
    widget_->overview_tab()->overview()->set_markdown_options(page_->markdown_options());
    settle();

    EXPECT_EQ(long_parses_on_ui(), 0u);
    // Both long bodies were parsed with their loads, on the pool.
    EXPECT_GE(long_ones(pool_parses_), 2u);
}

TEST_F(OverviewMarkdownTest, ALongCommentWrittenOnTheOverviewIsParsedWithItsWrite) {
    serve(small_, 89);
    open(*page_, 89);
    settle();
    std::string body;
    while (body.size() < LONG_BODY) body += "A long paragraph of **text**. ";
    backend_.on("POST", "/github/repos/acme/web/issues/89/comments",
                test::FakeReply(201, test::issue_comment_json(991, body)));
    overview().conversation().set_comment_draft(body);
    overview().conversation().create_issue_comment();
    settle();
    ASSERT_EQ(overview().conversation().issue_comments().back().id, 991u);
    QWidget* card = nullptr;
    for (int i = 0; i < list()->row_count() && !card; ++i) {
        list()->scroll_to_row(i);
        settle();
        auto* row = list()->row_widget(i);
        if (row && row->objectName() == "github-pr-overview-timeline-conversation-0-991") card = row;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(long_parses_on_ui(), 0u);
    EXPECT_EQ(long_ones(pool_parses_), 1u);
}

} // namespace nubex::workspace::github_pr_page
