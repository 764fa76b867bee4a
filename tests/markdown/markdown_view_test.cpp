// The viewer rendering real READMEs and comments offscreen: the structure of the layout, the
// targets of links and pictures, details sections, code blocks and their copy buttons.

#include "core/drawn_line.h"
#include "framework/fake_platform.h"
#include "kit/theme.h"
#include "markdown/code_block.h"
#include "markdown/core/parse.h"
#include "view_test_support.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace nubex::markdown {
namespace {

using namespace test;
using Kind = MarkdownItem::Kind;

// Compares whole targets, so a link that merely begins with the given address does not count.
bool has_link(const std::vector<MarkdownItem>& items, std::string_view target) {
    return std::any_of(items.begin(), items.end(), [&](const MarkdownItem& item) {
        return std::find(item.links.begin(), item.links.end(), target) != item.links.end();
    });
}

// Gives the first item whose text contains the words, or null. The pointer leads into items, so
// the vector must outlive it; the result of a call on a temporary view.items() may be tested or
// read within the same statement but not kept.
const MarkdownItem* text_item(const std::vector<MarkdownItem>& items, std::string_view text) {
    for (const auto& item : items) {
        if (item.kind == Kind::Text && item.text.find(text) != std::string::npos) return &item;
    }
    return nullptr;
}

// A code-reference table holding the fetched permalink of `path`'s lines from `start` (in the
// repository o/r at one revision), and that permalink.
struct OnePreview {
    std::string link;
    std::shared_ptr<CodeReferenceTable> table;
};
OnePreview one_preview(const std::string& path, std::uint64_t start,
                       std::vector<std::string> lines) {
    const std::string revision = "0123456789abcdef0123456789abcdef01234567";
    // The last line is included: two lines from 2 end at 2 + 2 - 1 = 3. An empty list counts as
    // one line, so that the end does not fall before the start.
    const std::uint64_t end = start + std::max<std::size_t>(lines.size(), 1) - 1;
    OnePreview out;
    out.link = "https://github.com/o/r/blob/" + revision + "/" + path + "#L" +
               std::to_string(start) + "-L" + std::to_string(end);
    CodeReferenceSnippet snippet;
    snippet.url = out.link;
    snippet.repository = "o/r";
    snippet.path = path;
    snippet.revision = revision;
    snippet.start_line = start;
    snippet.end_line = end;
    snippet.lines = std::move(lines);
    out.table = std::make_shared<CodeReferenceTable>();
    // The table is keyed by the permalink itself, and the tests put this same string into the
    // Markdown they show.
    out.table->emplace(out.link, std::move(snippet));
    return out;
}

// Shows one README in a view tall enough to hold all of it, with its local pictures served by the
// test. The view is declared last and so destroyed first, while the platform, the options and the
// list that its link handler writes to still exist.
class ReadmeView : public ::testing::Test {
  protected:
    void SetUp() override {
        trust_picture_server(server);
        server.serve("/logo.png", {200, png_bytes(96, 96)});
        server.serve("/graph.png", {200, png_bytes(640, 240)});
        options.repository = std::make_pair(std::string("tidepool"), std::string("tidepool"));
        options.link_base_url = "https://github.com/tidepool/tidepool/blob/main/";
        options.platform = &platform;
        // Takes the issue links and declines the others, so a single README exercises both
        // outcomes: routed by the page or opened by the platform.
        options.on_link_click = [this](const std::string& url) {
            handled.push_back(url);
            return url.find("/issues/") != std::string::npos; // the page routes issues
        };
        view.set_options(options);
        view.set_markdown(
            replace_all(read_fixture("project_readme.md"), "{{server}}", server.base_url()));
        view.resize(820, 600);
        // A second resize, since the height that fits depends on the width. Blocks are laid out as
        // they come into view, and at full height they are all in view.
        view.resize(820, view.heightForWidth(820));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Lays out everything and waits for the pictures of the local server.
    std::vector<MarkdownItem> settled_items() {
        // Waits for pictures on the local server alone. A badge may name a host that does not
        // exist, and its picture would not become ready.
        EXPECT_TRUE(wait_until([&] {
            const auto items = view.items();
            for (const auto* picture : items_of(items, Kind::Picture)) {
                if (picture->text.starts_with(server.base_url()) && !picture->ready) return false;
            }
            return true;
        }));
        // Loaded pictures can differ in height from their placeholders, so the view is fitted
        // again before its items are read.
        view.resize(820, view.heightForWidth(820));
        return view.items();
    }

    void click(QPoint point) {
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, point);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, point);
    }

    PictureServer server;
    fw::FakePlatformServices platform;
    std::vector<std::string> handled;
    MarkdownViewOptions options;
    MarkdownView view;
};

TEST_F(ReadmeView, LaysOutEveryKindOfBlock) {
    const auto items = settled_items();
    for (const char* id : {"markdown-alert-note", "markdown-alert-warning", "markdown-alert-tip",
                           "markdown-alert-important", "markdown-alert-caution", "markdown-rule"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(find_item(items, id));
    }
    const auto landmarks = items_of(items, Kind::Landmark);
    EXPECT_EQ(std::count_if(
                  landmarks.begin(), landmarks.end(),
                  [](const MarkdownItem* item) { return item->id.starts_with("markdown-table-"); }),
              1);
    // bash in a list item, rust and python; the json block is inside the closed details.
    EXPECT_EQ(items_of(items, Kind::CodeBlock).size(), 3u);
    EXPECT_EQ(items_of(items, Kind::DetailsToggle).size(), 1u);
    // The body of a closed section gives no item at all, which is why neither its text nor its
    // code block is found.
    EXPECT_FALSE(text_item(items, "Most tools re-run everything"));

    // Alert bodies lose their markers; task items show their state.
    ASSERT_TRUE(text_item(items, "Tidepool is in beta"));
    EXPECT_FALSE(text_item(items, "[!NOTE]"));
    // Markers are matched by their whole text; a search for a part would accept "1." inside some
    // sentence.
    for (const char* marker : {"[x]", "[ ]", "1.", "3."}) {
        SCOPED_TRACE(marker);
        const auto texts = items_of(items, Kind::Text);
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [&](const MarkdownItem* item) { return item->text == marker; }));
    }

    // The centred title sits in the middle of the view.
    const MarkdownItem* title = text_item(items, "Fast, reproducible data pipelines");
    ASSERT_TRUE(title);
    EXPECT_NEAR(title->rect.center().x(), view.width() / 2, 4);
}

TEST_F(ReadmeView, LinksPointWhereAClickLeads) {
    const auto items = settled_items();
    EXPECT_TRUE(has_link(items, "https://github.com/tidepool/tidepool/issues/42"));
    EXPECT_TRUE(has_link(items, "https://github.com/tidepool/tidepool/blob/main/CONTRIBUTING.md"));
    EXPECT_TRUE(has_link(items, "https://forum.example.com/tidepool")); // a bare address
    EXPECT_TRUE(has_link(items, "mailto:team@example.com"));
    for (const auto& item : items) {
        for (const auto& link : item.links)
            EXPECT_FALSE(link.starts_with("javascript")) << link;
    }
    ASSERT_TRUE(text_item(items, "A strange link stays text."));

    // The badges link to their pages; the graph has no target of its own.
    const auto pictures = items_of(items, Kind::Picture);
    // The order is that of the document: the logo first, a badge at index 1 and the graph last.
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[1]->links, std::vector<std::string>{"https://ci.example.com/tidepool"});
    EXPECT_TRUE(pictures[3]->links.empty());
    EXPECT_TRUE(pictures[0]->ready); // the logo, from the local server
    EXPECT_TRUE(pictures[3]->ready);
    // At 640 the graph is narrower than the view's 820, so it keeps its own size.
    EXPECT_EQ(pictures[3]->rect.width(), 640);
    EXPECT_EQ(pictures[3]->rect.height(), 240);
    EXPECT_FALSE(pictures[1]->ready); // a host that does not exist: its placeholder stays
}

TEST_F(ReadmeView, ClickingALinkAsksThePageThenOpensWebLinks) {
    const auto items = settled_items();
    const MarkdownItem* paragraph = text_item(items, "See #42 for the roadmap");
    ASSERT_TRUE(paragraph);
    // Click each link of the paragraph by scanning along its first lines.
    for (int y = paragraph->rect.top() + 4; y < paragraph->rect.bottom(); y += 8) {
        // The scan can hit one link several times and needs no knowledge of where it lies, so the
        // checks below ask whether an address was seen and not how often.
        for (int x = paragraph->rect.left(); x < paragraph->rect.right(); x += 4)
            click(QPoint(x, y));
    }
    ASSERT_FALSE(handled.empty());
    EXPECT_TRUE(std::find(handled.begin(), handled.end(),
                          "https://github.com/tidepool/tidepool/issues/42") != handled.end());
    // The page routed the issue itself; the guide went to the browser.
    EXPECT_TRUE(std::find(platform.opened_urls().begin(), platform.opened_urls().end(),
                          "https://github.com/tidepool/tidepool/blob/main/CONTRIBUTING.md") !=
                platform.opened_urls().end());
    EXPECT_TRUE(std::none_of(
        platform.opened_urls().begin(), platform.opened_urls().end(),
        [](const std::string& url) { return url.find("/issues/") != std::string::npos; }));

    // The javascript: link is plain text: clicking all over its paragraph never reaches it.
    handled.clear();
    const MarkdownItem* strange = text_item(items, "A strange link stays text.");
    ASSERT_TRUE(strange);
    for (int y = strange->rect.top() + 4; y < strange->rect.bottom(); y += 8) {
        for (int x = strange->rect.left(); x < strange->rect.right(); x += 3)
            click(QPoint(x, y));
    }
    EXPECT_FALSE(handled.empty()); // the forum and mail links
    for (const auto& url : handled)
        EXPECT_FALSE(url.starts_with("javascript")) << url;
    for (const auto& url : platform.opened_urls())
        EXPECT_FALSE(url.starts_with("javascript")) << url;
}

TEST_F(ReadmeView, ABadgeOpensItsLinkAndTheDetailsHeaderToggles) {
    auto items = settled_items();
    const auto pictures = items_of(items, Kind::Picture);
    click(pictures[1]->rect.center());
    ASSERT_FALSE(platform.opened_urls().empty());
    EXPECT_EQ(platform.opened_urls().back(), "https://ci.example.com/tidepool");

    const auto toggles = items_of(items, Kind::DetailsToggle);
    ASSERT_EQ(toggles.size(), 1u);
    // Kept as a copy: assigning to items below leaves the pointers in pictures and toggles
    // dangling.
    const QPoint toggle = toggles.front()->rect.center();
    click(toggle);
    items = view.items();
    EXPECT_TRUE(text_item(items, "Most tools re-run everything"));
    EXPECT_EQ(items_of(items, Kind::CodeBlock).size(), 4u);

    // Another view of the same body with the same state shows the section open too.
    MarkdownView other;
    other.set_options(options);
    // The open sections live in the state, so handing it over is enough for the second view; no
    // click is made there.
    other.set_state(view.state());
    other.set_markdown(
        replace_all(read_fixture("project_readme.md"), "{{server}}", server.base_url()));
    other.resize(820, 600);
    EXPECT_TRUE(text_item(other.items(), "Most tools re-run everything"));

    // The body opens below the header, so the same point still lies on it and closes the section.
    click(toggle);
    EXPECT_FALSE(text_item(view.items(), "Most tools re-run everything"));
}

TEST_F(ReadmeView, TheCopyButtonCopiesTheCodeAsWritten) {
    const auto items = settled_items();
    const auto buttons = items_of(items, Kind::CopyButton);
    ASSERT_EQ(buttons.size(), 3u);
    const MarkdownItem* rust = buttons[1];
    // The button shows while the pointer is over its block.
    QTest::mouseMove(&view, rust->rect.center() - QPoint(80, 0));
    QTest::mouseMove(&view, rust->rect.center());
    click(rust->rect.center());
    // The blank line and the last line break belong to the code and must survive the copy.
    EXPECT_TRUE(platform.clipboard().starts_with("use tidepool::Pipeline;\n\nfn main()"));
    EXPECT_TRUE(platform.clipboard().ends_with("}\n"));
}

TEST(MarkdownView, CodeBlocksInSeveralLanguagesAreHighlightedOnThePool) {
    const std::string source =
        "```rust\nfn a() {}\n```\n\n```python\ndef b(): pass\n```\n\n```ts\nlet c = 1;\n```\n\n"
        "```bash\necho d\n```\n\n```yaml\ne: 1\n```\n\n```\nplain\n```\n";
    // The test keeps the cache it hands to the view, so it can watch the pending jobs and read the
    // finished runs.
    auto cache = std::make_shared<CodeBlockHighlightCache>();
    MarkdownView view;
    MarkdownViewOptions options;
    options.highlight_cache = cache;
    view.set_options(options);
    view.set_markdown(source);
    view.resize(600, 400);
    (void)view.items();
    EXPECT_LE(cache->pending_count(), 5u); // the block without a language is never asked
    ASSERT_TRUE(wait_until([&] { return cache->pending_count() == 0; }));
    const Blocks blocks = parse_markdown(source);
    // Stops before the last block: it has no language, so *code.language would read an empty
    // optional.
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) {
        const auto& code = *blocks[i].get<MarkdownBlock::CodeBlock>();
        SCOPED_TRACE(*code.language);
        const auto* runs = cache->get(code_block_key(code));
        ASSERT_TRUE(runs);
        // Runs alone do not prove that the code was highlighted, so at least one must carry a
        // class other than None.
        EXPECT_TRUE(std::any_of(runs->begin(), runs->end(), [](const StyleRun& run) {
            return run.class_ != syntax::HighlightClass::None;
        }));
    }
    // No entry rather than an empty one: plain code is not handed to the highlighter.
    EXPECT_FALSE(cache->get(code_block_key(*blocks.back().get<MarkdownBlock::CodeBlock>())));
}

TEST(MarkdownView, ALongLineOfCodeIsDrawnUpToItsLimitWithANoteAndCopiedWhole) {
    // A minified line in a code block and in a code preview, each between two short lines.
    std::string minified = "var a=";
    // Grown in steps of five characters to at least three times the limit, so about two thirds of
    // the line is hidden and the note has a large count to give.
    while (minified.size() < 3 * drawn_line::MAX_CHARS)
        minified += "b(c);";
    // The line is plain ASCII, so its size in bytes is also its count of characters; what lies
    // past MAX_CHARS is what the note reports.
    const std::uint64_t hidden = minified.size() - drawn_line::MAX_CHARS;
    const std::string note = drawn_line::cut_note(hidden);
    const auto [link, table] = one_preview("a.js", 1, {"first();", minified, "last();"});
    auto cache = std::make_shared<CodeBlockHighlightCache>();
    fw::FakePlatformServices platform;
    MarkdownView view;
    MarkdownViewOptions options;
    options.code_references = table;
    options.highlight_cache = cache;
    options.platform = &platform;
    view.set_options(options);
    const std::string code = "first();\n" + minified + "\nlast();\n";
    view.set_markdown("```js\n" + code + "```\n\n" + link + "\n");
    view.resize(700, 600);
    ASSERT_TRUE(wait_until([&] { return cache->pending_count() == 0; }));
    const auto items = view.items();
    const std::string shown_line = minified.substr(0, drawn_line::MAX_CHARS) + note;
    // The block's one text: the long line cut and its note, the short lines whole.
    const MarkdownItem* block = text_item(items, "first();\n");
    ASSERT_TRUE(block);
    // Compared outside EXPECT_EQ, which would print both long texts on a failure.
    EXPECT_TRUE(block->text == "first();\n" + shown_line + "\nlast();");
    // The preview's row of that line.
    const MarkdownItem* row = nullptr;
    // The block's text contains this line as well, so the row is found by equality and not by a
    // search.
    for (const auto& item : items)
        if (item.kind == Kind::Text && item.text == shown_line) row = &item;
    ASSERT_TRUE(row);
    EXPECT_TRUE(text_item(items, "last();"));
    // The copy button copies the code itself, every character of it.
    const auto copy = items_of(items, Kind::CopyButton);
    ASSERT_EQ(copy.size(), 1u);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The button shows while the pointer is over its block.
    QTest::mouseMove(&view, copy.front()->rect.center() - QPoint(80, 0));
    QTest::mouseMove(&view, copy.front()->rect.center());
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, copy.front()->rect.center());
    EXPECT_TRUE(platform.clipboard() == code);
}

TEST(MarkdownView, TwoHundredCommentsLayOutOnlyWhatComesIntoView) {
    const std::vector<std::string> comments = read_comments();
    QScrollArea area;
    // The scroll area takes ownership of the page in setWidget, and the page owns the views as its
    // children, so raw pointers are enough here.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    std::vector<MarkdownView*> views;
    for (int i = 0; i < 200; ++i) {
        auto* body = new MarkdownView(page);
        // The comments repeat in turn to make up two hundred; the added last line keeps their
        // texts apart.
        body->set_markdown(comments[static_cast<std::size_t>(i) % comments.size()] +
                           "\n\nComment " + std::to_string(i));
        column->addWidget(body);
        views.push_back(body);
    }
    area.setWidget(page);
    area.setWidgetResizable(true);
    area.resize(800, 700);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Layout and paint events may still be queued after show(), and the counts below mean little
    // until they have run.
    QCoreApplication::processEvents();
    std::size_t laid = 0;
    for (const auto* body : views)
        laid += body->laid_out_blocks();
    EXPECT_GT(laid, 0u);
    EXPECT_LT(laid, 40u); // a screen's worth, not the whole conversation
    // Blocks that are not laid out must still take up an estimated height, or the scroll range
    // would be far too short. Ten screens of 700 is a low bound for two hundred comments.
    EXPECT_GT(page->height(), 700 * 10);

    // Scrolled to the end, the last comment gets laid out.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(views.back()->laid_out_blocks(), 0u);
    // The jump to the end passes over the middle without laying it out.
    EXPECT_EQ(views[100]->laid_out_blocks(), 0u);
}

TEST(MarkdownView, HeightForWidthIsExactOnceLaidOutAndEstimatedBefore) {
    MarkdownView view;
    view.set_markdown(read_comments().front() + "\n" + read_comments().back());
    const int estimate = view.heightForWidth(700);
    EXPECT_GT(estimate, 100);
    view.resize(700, estimate);
    (void)view.items();
    const int exact = view.heightForWidth(700);
    EXPECT_GT(exact, 100);
    // The allowed difference is the estimate itself, so the exact height may be as much as twice
    // it.
    EXPECT_NEAR(exact, estimate, estimate); // the same order of size
    const auto items = view.items();
    int bottom = 0;
    for (const auto& item : items)
        bottom = std::max(bottom, item.rect.bottom());
    // The height must end where the lowest item ends, with two pixels to spare.
    EXPECT_NEAR(exact, bottom, 2);
}

// With a whole-layout limit, a body estimated within it answers its laid-out height at the
// first ask, at any width; a longer one is estimated and laid out as it comes into view.
TEST(MarkdownView, ABodyWithinTheWholeLayoutLimitAnswersItsOwnHeightAtOnce) {
    const std::string comments = read_comments().front() + "\n" + read_comments().back();
    std::string long_body;
    for (int i = 0; i < 200; ++i)
        long_body += "Paragraph " + std::to_string(i) + " of a long body.\n\n";
    struct Case {
        const char* name;
        const std::string& body;
        int limit;
        bool whole;
    };
    // Zero turns the limit off, so even a short body is left to be laid out piece by piece. The
    // long body is far over its limit: 2000 pixels for two hundred paragraphs would leave ten for
    // each.
    const Case cases[] = {{"no limit", comments, 0, false},
                          {"within the limit", comments, 2000, true},
                          {"over the limit", long_body, 2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int width : {700, 420}) {
            SCOPED_TRACE(width);
            MarkdownView view;
            view.set_whole_layout_limit(c.limit);
            view.set_markdown(c.body);
            const int asked = view.heightForWidth(width);
            EXPECT_EQ(view.laid_out_blocks() == view.block_count(), c.whole);
            // A second view gives the true height, because laid_out_height lays the body out and
            // would spoil the count of blocks checked on the first.
            MarkdownView reference;
            reference.set_markdown(c.body);
            const int exact = reference.laid_out_height(width);
            if (c.whole) {
                EXPECT_EQ(asked, exact);
                // Shown at that width, it keeps it.
                view.resize(width, asked);
                EXPECT_EQ(view.heightForWidth(width), exact);
            } else {
                // The height came from an estimate alone, and asking for it has laid out no block.
                EXPECT_EQ(view.laid_out_blocks(), 0u);
            }
        }
    }
}

} // namespace
} // namespace nubex::markdown

namespace nubex::markdown {
namespace {

TEST(MarkdownView, APictureOnAPrivateAddressIsRefusedAndKeepsItsPlaceholder) {
    PictureServer server;
    server.serve("/inside.png", {200, png_bytes(10, 10)});
    ImageFetchPolicy policy; // public addresses only, as the program runs
    policy.ca_file = server.ca_file();
    // The global store is shared by the views of the whole test program, so this policy stays in
    // force afterwards; tests that need local pictures call trust_picture_server for themselves.
    ImageStore::global().set_policy(policy);
    MarkdownView view;
    view.set_markdown("Look: ![router admin](" + server.base_url() + "/inside.png)\n");
    view.resize(500, 200);
    const std::string address = server.base_url() + "/inside.png";
    // Asking again is a cheap way to read the state: a failed address is remembered, so the loop
    // does not start a new fetch once it has failed.
    ASSERT_TRUE(wait_until(
        [&] { return ImageStore::global().request(address) == ImageStore::State::Failed; }));
    EXPECT_NE(ImageStore::global().error(address).find("non-public"), std::string::npos);
    const auto items = view.items();
    const auto pictures = items_of(items, MarkdownItem::Kind::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_FALSE(pictures.front()->ready);
    EXPECT_NEAR(pictures.front()->rect.height(), 18, 1); // the placeholder pill
    EXPECT_EQ(server.count("/inside.png"), 0u);
}

TEST(MarkdownView, PermalinkLinesBecomeCodePreviews) {
    const auto [link, table] = one_preview("src/lib.rs", 2, {"fn a() {}", "fn b() {}"});
    fw::FakePlatformServices platform;
    std::vector<std::string> handled;
    MarkdownView view;
    MarkdownViewOptions options;
    options.code_references = table;
    options.platform = &platform;
    options.on_link_click = [&](const std::string& url) {
        handled.push_back(url);
        return true; // the page would take every link for itself
    };
    view.set_options(options);
    // The permalink has a line to itself but no blank lines around it, so the paragraph must be
    // split into text, preview and text.
    view.set_markdown("Look here:\n" + link + "\nand there.\n");
    view.resize(600, 300);
    const auto items = view.items();
    EXPECT_TRUE(text_item(items, "Look here:"));
    EXPECT_TRUE(text_item(items, "and there."));
    EXPECT_TRUE(text_item(items, "o/r/src/lib.rs"));
    EXPECT_TRUE(text_item(items, "Lines 2-3 in 0123456"));
    EXPECT_TRUE(text_item(items, "fn a() {}"));
    EXPECT_TRUE(text_item(items, "3"));
    const auto areas = items_of(items, MarkdownItem::Kind::LinkArea);
    ASSERT_EQ(areas.size(), 1u);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A press on the header opens the permalink in the browser, past the page's handler.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, areas.front()->rect.center());
    // The handler would have claimed the link, so an empty list shows that it was not asked.
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(platform.opened_urls(), std::vector<std::string>{link});
}

TEST(MarkdownView, ADetailsSectionKeepsItsOpenStateForItsTextAndNoOtherSectionTakesIt) {
    const std::string one = "<details><summary>One</summary>\n\nbody of one\n\n</details>\n\n";
    const std::string two = "<details><summary>Two</summary>\n\nbody of two\n\n</details>\n\n";
    const std::string zero = "<details><summary>Zero</summary>\n\nbody of zero\n\n</details>\n\n";
    MarkdownView view;
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Finds the toggle that lies over the given title and clicks its middle. The items are read
    // anew at each call, since positions change with the text and with open sections. A title with
    // no toggle is reported as a failure without ending the test.
    const auto open_section = [&](std::string_view summary) {
        const auto items = view.items();
        for (const auto* toggle : items_of(items, Kind::DetailsToggle)) {
            const auto* title = text_item(items, summary);
            if (title && toggle->rect.intersects(title->rect)) {
                QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, toggle->rect.center());
                return;
            }
        }
        ADD_FAILURE() << "no toggle for " << summary;
    };
    const auto shown = [&](std::string_view body) { return text_item(view.items(), body) != nullptr; };

    view.set_markdown(one + two);
    open_section("One");
    ASSERT_TRUE(shown("body of one"));
    // Laid out again (another width, the same text) it stays open.
    view.resize(500, 400);
    EXPECT_TRUE(shown("body of one"));
    // A section put before it does not take its place's state.
    view.set_markdown(zero + one + two);
    // Zero now stands first, where One was when it was opened. A state kept by position would show
    // its body.
    EXPECT_FALSE(shown("body of zero"));
    EXPECT_FALSE(shown("body of two"));
    // The text it was opened in shows it open again.
    view.set_markdown(one + two);
    // The open state of One has outlasted a change of the text and back.
    EXPECT_TRUE(shown("body of one"));
    EXPECT_FALSE(shown("body of two"));

    // Another view of the same text with a state of its own keys its sections apart.
    MarkdownView other;
    other.set_markdown(one + two);
    other.resize(600, 400);
    const auto toggle_ids = [](MarkdownView& v) {
        std::vector<std::string> ids;
        const auto items = v.items();
        for (const auto* toggle : items_of(items, Kind::DetailsToggle))
            ids.push_back(toggle->id);
        return ids;
    };
    // The ids differ between views even for the same text, and between two sections in one view,
    // so an id names one section in one view.
    const auto mine = toggle_ids(view), theirs = toggle_ids(other);
    ASSERT_EQ(mine.size(), 2u);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_NE(mine[0], theirs[0]);
    EXPECT_NE(mine[0], mine[1]);
    // The second view starts with its sections closed, whatever the first has open.
    EXPECT_FALSE(text_item(other.items(), "body of one"));
}

TEST(MarkdownView, DeeplyNestedListsAndQuotesStopIndentingSoTheirTextStaysReadable) {
    constexpr int LEVELS = 60;
    struct Case {
        std::string name;
        std::string body;
    };
    std::string lists, mixed, quotes;
    for (int level = 0; level < LEVELS; ++level) {
        const std::string words = "level " + std::to_string(level) + " of the nesting";
        // Two more spaces per level put each item inside the one before: level 3 is written with
        // six spaces before its dash.
        lists += std::string(static_cast<std::size_t>(level) * 2, ' ') + "- " + words + "\n";
        // A list item holding a quote holding the next list, as a hostile comment nests them.
        mixed += std::string(static_cast<std::size_t>(level) * 2, ' ') + "- > " + words + "\n";
        // Level 2 is written as three marks and its words, then three marks alone. The bare line
        // ends the paragraph, so that each level is a paragraph of its own.
        quotes += std::string(static_cast<std::size_t>(level) + 1, '>') + " " + words + "\n" +
                  std::string(static_cast<std::size_t>(level) + 1, '>') + "\n";
    }
    const Case cases[] = {{"lists", lists}, {"a list and a quote in turn", mixed}, {"quotes", quotes}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownView view;
        view.set_markdown(c.body);
        const int height = view.laid_out_height(600);
        view.resize(600, height);
        const auto items = view.items();
        // The width that a text must keep however deep it lies, taken from the theme's rem and not
        // fixed in pixels.
        const int least = static_cast<int>(kit::theme().rem(15));
        int found = 0, previous_left = -1, shallow_steps = 0;
        for (int level = 0; level < LEVELS; ++level) {
            // The word after the number belongs to the search: "level 5" alone would also match
            // "level 50".
            const MarkdownItem* text = text_item(items, "level " + std::to_string(level) + " of");
            // A missing level is not a failure here; the count after the loop reports it.
            if (!text) continue;
            ++found;
            // One line each: no word is broken letter by letter, and the text keeps its width.
            EXPECT_LT(text->rect.height(), 40) << "level " << level;
            EXPECT_LE(text->rect.left(), 600 - least) << "level " << level;
            // previous_left starts at -1, so level 0 counts as a step too and levels 0 to 4 give
            // the five steps expected below. Deeper levels may share one left edge.
            if (level < 5 && text->rect.left() > previous_left) ++shallow_steps;
            previous_left = text->rect.left();
        }
        EXPECT_EQ(found, LEVELS);
        EXPECT_EQ(shallow_steps, 5); // the first levels still indent
        // Nothing blank: the body is about as tall as its lines.
        EXPECT_LT(height, LEVELS * 90);
    }
}

TEST(MarkdownView, SoftBreaksFollowTheHardBreaksOption) {
    MarkdownView view;
    view.set_markdown("one\ntwo\n");
    view.resize(400, 100);
    EXPECT_EQ(view.items().front().text, "one two");
    MarkdownViewOptions options;
    options.hard_breaks = true;
    view.set_options(options);
    EXPECT_EQ(view.items().front().text, "one\ntwo");
}

} // namespace
} // namespace nubex::markdown

namespace nubex::markdown {
namespace {

TEST(MarkdownView, ASummaryWithAPictureAndNoLinkShowsThePictureAndTogglesOnIt) {
    PictureServer server;
    trust_picture_server(server);
    server.serve("/shot.png", {200, png_bytes(64, 32)});
    const std::string src = server.base_url() + "/shot.png";
    MarkdownView view;
    view.set_markdown("<details><summary><img src=\"" + src + "\" alt=\"Screenshot\"> more</summary>\n\nHidden body.\n\n</details>\n");
    view.resize(500, 300);
    ASSERT_TRUE(wait_until([&] { return ImageStore::global().request(src) == ImageStore::State::Ready; }));
    auto items = view.items();
    const auto pictures = items_of(items, Kind::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures.front()->text, src);
    // With the picture shown, its alt text must not appear as well.
    EXPECT_EQ(text_item(items, "Screenshot"), nullptr);
    const auto toggles = items_of(items, Kind::DetailsToggle);
    ASSERT_EQ(toggles.size(), 1u);
    EXPECT_TRUE(toggles.front()->rect.contains(pictures.front()->rect.center()));
    // The press lands on the picture itself. It has no link to open, so the click goes to the
    // section's header.
    const QPoint on_picture = pictures.front()->rect.center();
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, on_picture);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, on_picture);
    EXPECT_TRUE(text_item(view.items(), "Hidden body."));
}

TEST(MarkdownView, PictureSizesFollowTheirAttributes) {
    PictureServer server;
    trust_picture_server(server);
    server.serve("/wide.png", {200, png_bytes(800, 400)});
    const std::string src = server.base_url() + "/wide.png";
    struct Case {
        std::string markdown;
        QSize size;
    };
    // The picture is 800 × 400 and the view 500 wide. Percentages are of the view: 50% gives 250,
    // and 150% is held to 500. The unit px may be in capitals. A negative width is ignored, so the
    // height of 40 sets the size and the 2:1 proportions give 80.
    const Case cases[] = {
        {"![a](" + src + ")", QSize(500, 250)}, // as wide as the view at most, proportions kept
        {"<img src=\"" + src + "\" width=\"50%\">", QSize(250, 125)},
        {"<img src=\"" + src + "\" width=\"120PX\">", QSize(120, 60)},
        {"<img src=\"" + src + "\" width=\"150%\">", QSize(500, 250)},
        {"<img src=\"" + src + "\" width=\"-3\" height=\"40\">", QSize(80, 40)},
        {"text ![a](" + src + ") text", QSize(500, 250)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.markdown);
        MarkdownView view;
        view.set_markdown(c.markdown);
        view.resize(500, 300);
        // The cases share one address in the global store, so a picture fetched for one case is
        // ready for the cases after it.
        ASSERT_TRUE(wait_until(
            [&] { return ImageStore::global().request(src) == ImageStore::State::Ready; }));
        const auto items = view.items();
        const auto pictures = items_of(items, MarkdownItem::Kind::Picture);
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_NEAR(pictures.front()->rect.width(), c.size.width(), 1);
        EXPECT_NEAR(pictures.front()->rect.height(), c.size.height(), 1);
    }
}

TEST(MarkdownView, TallCodeBlocksScrollWithTheWheelAndShortOnesLeaveItToThePage) {
    std::string tall = "```\n";
    for (int i = 0; i < 60; ++i)
        tall += "line " + std::to_string(i) + "\n";
    tall += "```\n\n```\nshort\n```\n";
    MarkdownView view;
    view.set_markdown(tall);
    view.resize(500, 600);
    // At full height both blocks are in view, so each has a real position to send the wheel to.
    view.resize(500, view.heightForWidth(500));
    const auto items = view.items();
    const auto blocks = items_of(items, MarkdownItem::Kind::CodeBlock);
    ASSERT_EQ(blocks.size(), 2u);
    // Sixty lines would be taller than this: a code block is held to 400 pixels and scrolls the
    // rest.
    EXPECT_EQ(blocks[0]->rect.height(), 400);
    const auto wheel = [&](QPoint at) {
        // An angle of -120 is one notch towards the end of the text. sendEvent runs the handler
        // before it returns, so the event can be asked at once whether it was taken. Qt offers an
        // ignored wheel event to the parent widget, which is how a page gets to scroll.
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };
    const MarkdownItem* first_line = text_item(items, "line 0");
    ASSERT_TRUE(first_line);
    EXPECT_TRUE(wheel(blocks[0]->rect.center()));
    EXPECT_LT(text_item(view.items(), "line 0")->rect.top(), first_line->rect.top() + 1);
    EXPECT_FALSE(wheel(blocks[1]->rect.center()));
}

TEST(MarkdownView, CodeShowsFaintMarksBesideItsIndentationAndCopiesItsSpaces) {
    // A code block and a code preview, each with a line indented by eight spaces and one by two
    // tabs (a code block expands its tabs to spaces).
    const auto [link, table] = one_preview("a.go", 1, {"        if err", "\t\treturn"});
    fw::FakePlatformServices platform;
    MarkdownViewOptions options;
    options.code_references = table;
    options.platform = &platform;
    for (const auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        kit::theme().set_mode(mode);
        SCOPED_TRACE(mode == kit::ThemeMode::Dark ? "dark" : "light");
        MarkdownView view;
        view.set_options(options);
        view.set_markdown("```\n        if err\n\t\treturn\n```\n\n" + link + "\n");
        // The view is grabbed by itself, so it has to fill its own background in the theme's
        // colour for the marks to stand against the colour they are drawn for.
        view.setAutoFillBackground(true);
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, kit::theme().colors().background.to_qcolor());
        view.setPalette(palette);
        view.resize(600, 400);
        view.resize(600, view.heightForWidth(600));
        const QImage shot = view.grab().toImage();
        // Along the middle of a line from the left edge of its text: the faint marks before the
        // first pixel drawn as strongly as text. A faint edge of that glyph is not a mark.
        const auto marks_before_text = [&](const MarkdownItem& item, int line, int lines) {
            const int height = item.rect.height() / lines;
            const int middle = item.rect.top() + line * height + height / 2;
            // Sampled inside the item, one pixel below its top, so the measure is the background
            // behind the code.
            const QColor background = shot.pixelColor(item.rect.left(), item.rect.top() + 1);
            const auto distance = [&](int x) {
                // Takes the largest difference in a colour channel over five rows around the
                // middle. A dot is small and may sit a row or two off the computed middle.
                int most = 0;
                for (int y = middle - 2; y <= middle + 2; ++y) {
                    const QColor c = shot.pixelColor(x, y);
                    most = std::max({most, std::abs(c.red() - background.red()),
                                     std::abs(c.green() - background.green()),
                                     std::abs(c.blue() - background.blue())});
                }
                return most;
            };
            int marks = 0;
            bool in_mark = false;
            for (int x = item.rect.left(); x < item.rect.right(); ++x) {
                const int d = distance(x);
                // Text is reached. If the pixel before was faint, it was the soft edge of this
                // glyph and has been counted as a mark, so it is taken off: eight dots and an edge
                // count nine and give eight.
                if (d > 110) return in_mark ? marks - 1 : marks;
                if (d > 6 && !in_mark) ++marks;
                // Remembers that the scan is inside a mark, so a mark several pixels wide counts
                // once.
                in_mark = d > 6;
            }
            // No text was found on the line; -1 matches none of the expected counts.
            return -1;
        };
        const auto items = view.items();
        std::vector<const MarkdownItem*> code;
        for (const auto& item : items) {
            // The first condition finds the whole block and the preview's first row, the second
            // the row with the tabs, which in the block have become spaces.
            if (item.kind == MarkdownItem::Kind::Text &&
                (item.text.find("if err") != std::string::npos || item.text == "\t\treturn"))
                code.push_back(&item);
        }
        ASSERT_EQ(code.size(), 3u); // the block (both lines), the preview's two rows
        // A tab takes four columns here, so two of them give the eight spaces before the return.
        EXPECT_EQ(code[0]->text, "        if err\n        return");
        EXPECT_EQ(marks_before_text(*code[0], 0, 2), 8);
        EXPECT_EQ(marks_before_text(*code[0], 1, 2), 8);
        EXPECT_EQ(marks_before_text(*code[1], 0, 1), 8);
        EXPECT_EQ(marks_before_text(*code[2], 0, 1), 2); // an arrow on each tab

        // Selecting the block's first line from its left edge copies its spaces.
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // A quarter of the height is the middle of the first of two lines. The drag ends 40 pixels
        // past the right edge, so the line is taken up to its last character.
        const QPoint from(code[0]->rect.left() + 1, code[0]->rect.top() + code[0]->rect.height() / 4);
        const QPoint to(code[0]->rect.right() + 40, from.y());
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, to);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_EQ(platform.clipboard(), "        if err");
    }
    // The theme is shared by the whole test program, so the mode is put back for the tests that
    // follow.
    kit::theme().set_mode(kit::ThemeMode::Light);
}

TEST(MarkdownView, AParagraphThatStartsRightToLeftIsAlignedToTheRight) {
    MarkdownView view;
    view.set_markdown("שלום עולם, hello\n\nhello, שלום\n\n123 שלום\n");
    view.resize(600, 400);
    view.resize(600, view.heightForWidth(600));
    const QImage shot = view.grab().toImage();
    const QColor background = shot.pixelColor(0, 0);
    // The leftmost x where a paragraph's line draws something.
    const auto ink_left = [&](const char* text) {
        for (const auto& item : view.items()) {
            // The text must match as a whole, since the paragraphs share the same words.
            if (item.kind != MarkdownItem::Kind::Text || item.text != text) continue;
            const int y0 = item.rect.top(), y1 = item.rect.bottom();
            // Columns are scanned from the left and the first differing pixel ends the search, so
            // x is the leftmost ink.
            for (int x = 0; x < shot.width(); ++x)
                for (int y = y0; y <= y1; ++y)
                    if (shot.pixelColor(x, y) != background) return x;
        }
        return -1;
    };
    // Half of the 600 pixels: a short text aligned to the left would start well before it.
    EXPECT_GT(ink_left("שלום עולם, hello"), 300);
    EXPECT_GT(ink_left("123 שלום"), 300);  // digits are not strong: the Hebrew letter decides
    const int ltr = ink_left("hello, שלום");
    // Checked on its own, because the -1 of a text not found would pass the next line.
    EXPECT_GE(ltr, 0);
    EXPECT_LT(ltr, 100);
}

TEST(MarkdownView, ATableWiderThanTheViewScrollsSidewaysInsideItsFrameAndANarrowOneFills) {
    std::string header = "|";
    std::string rule = "|";
    std::string cells = "|";
    // Thirty columns cannot fit their headings into 600 pixels: that would leave 20 for each.
    for (int c = 0; c < 30; ++c) {
        header += " heading" + std::to_string(c) + " |";
        rule += "---|";
        cells += " value" + std::to_string(c) + " |";
    }
    MarkdownView view;
    view.set_markdown(header + "\n" + rule + "\n" + cells + "\n\n| a | b |\n|---|---|\n| 1 | 2 |\n");
    view.resize(600, 400);
    view.resize(600, view.heightForWidth(600));
    const auto items = view.items();
    const auto landmarks = items_of(items, MarkdownItem::Kind::Landmark);
    std::vector<const MarkdownItem*> tables;
    for (const auto* item : landmarks) {
        if (item->id.starts_with("markdown-table-")) tables.push_back(item);
    }
    ASSERT_EQ(tables.size(), 2u);
    for (const auto* table : tables)
        EXPECT_LE(table->rect.right(), view.width());
    // The wide one keeps its columns: one line per row, the last column out of view.
    EXPECT_LT(tables[0]->rect.height(), 120);
    const MarkdownItem* first = text_item(items, "value0");
    const MarkdownItem* last = text_item(items, "value29");
    ASSERT_TRUE(first && last);
    // A cell out of view may be reported with an empty rectangle or with one beyond the frame;
    // both mean that it cannot be seen.
    EXPECT_TRUE(last->rect.isEmpty() || last->rect.left() >= tables[0]->rect.right() - 1);
    // Shift and the wheel scroll it sideways.
    const QPoint at = tables[0]->rect.center();
    // Forty notches are meant to reach the end. The last column must then rest within the frame,
    // so it has to have come fully into view.
    for (int i = 0; i < 40; ++i) {
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &event);
    }
    const auto scrolled_items = view.items();
    const MarkdownItem* scrolled = text_item(scrolled_items, "value29");
    ASSERT_TRUE(scrolled);
    EXPECT_FALSE(scrolled->rect.isEmpty());
    EXPECT_LE(scrolled->rect.right(), tables[0]->rect.right() + 1);
    // The narrow one shares the width between its columns.
    const MarkdownItem* b = text_item(items, "b");
    ASSERT_TRUE(b);
    // Two columns that share 600 pixels put b near the middle; a table shrunk to its contents
    // would have it close to the left edge.
    EXPECT_GT(b->rect.left(), view.width() / 3);
}

TEST(MarkdownView, FillsAScrollAreaAtItsHeightForTheWidth) {
    QScrollArea area;
    auto* view = new MarkdownView;
    view->set_markdown(read_fixture("project_readme.md"));
    area.setWidget(view);
    area.setWidgetResizable(true);
    area.resize(700, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    QCoreApplication::processEvents();
    EXPECT_GT(view->height(), 1000);
    // Heights settle as the blocks in view replace their estimates.
    EXPECT_TRUE(wait_until([&] { return view->height() == view->heightForWidth(view->width()); }));
    // The height has settled with part of the README still estimated.
    EXPECT_LT(view->laid_out_blocks(), view->block_count());
}

TEST(MarkdownView, RealReadmesOfThePinnedPackagesRender) {
    PictureServer server;
    trust_picture_server(server);
    server.serve("/PKief/vscode-material-icon-theme/main/logo.png", {200, png_bytes(120, 120)});
    const std::string dir = std::string(NUBEX_THIRD_PARTY_DIR);
    const std::string modules = dir + "/tree-sitter/node_modules/";
    for (const std::string& path :
         {dir + "/file-icons/node_modules/material-icon-theme/README.md", modules + "nan/README.md",
          modules + "npm-check-updates/README.md", modules + "tree-sitter-haskell/README.md"}) {
        SCOPED_TRACE(path);
        // Pictures come from the local server, never from the network.
        std::string text = read_file(path);
        ASSERT_FALSE(text.empty());
        // One host is listed with a trailing slash and the others without. The slash is put back
        // after the swap, so that a path still begins with exactly one.
        for (const char* host :
             {"https://raw.githubusercontent.com", "https://img.shields.io", "https://github.com/",
              "https://user-images.githubusercontent.com"})
            text = replace_all(text, host,
                               server.base_url() + (std::string(host).ends_with("/") ? "/" : ""));
        MarkdownView view;
        view.set_markdown(text);
        view.resize(900, 600);
        const auto items = view.items();
        // A low bound and no exact count, as these texts belong to the packages and are not
        // written for the test.
        EXPECT_GT(items_of(items, MarkdownItem::Kind::Text).size(), 20u);
    }
    // The icon theme's README: a centred logo and title, badge links, two closed details sections.
    std::string text = read_file(dir + "/file-icons/node_modules/material-icon-theme/README.md");
    text = replace_all(text, "https://raw.githubusercontent.com", server.base_url());
    text = replace_all(text, "https://img.shields.io", server.base_url());
    MarkdownView view;
    view.set_markdown(text);
    view.resize(900, 600);
    ASSERT_TRUE(wait_until([&] {
        return ImageStore::global().request(server.base_url() +
                                            "/PKief/vscode-material-icon-theme/main/logo.png") ==
               ImageStore::State::Ready;
    }));
    const auto items = view.items();
    const MarkdownItem* title = text_item(items, "Material Icon Theme");
    ASSERT_TRUE(title);
    // The view is 900 wide, so a centred title has its middle at 450.
    EXPECT_NEAR(title->rect.center().x(), 450, 4);
    const auto pictures = items_of(items, MarkdownItem::Kind::Picture);
    ASSERT_GE(pictures.size(), 4u);
    EXPECT_TRUE(pictures.front()->ready);
    EXPECT_EQ(pictures.front()->rect.width(), 120);
    EXPECT_EQ(pictures[1]->links,
              std::vector<std::string>{"https://www.npmjs.com/package/material-icon-theme"});
    EXPECT_EQ(items_of(items, MarkdownItem::Kind::DetailsToggle).size(), 2u);
    EXPECT_TRUE(text_item(items, "Show all available file icons"));
}

} // namespace
} // namespace nubex::markdown
