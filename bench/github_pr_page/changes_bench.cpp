// The Changes tab's speed: the file tree of a 3 000-file pull request built (model and view)
// and filtered per keystroke of the content search, a 50 000-line file's diff from its texts to
// the first painted frame, and frames of a diff scrolled through 300 inline review threads with
// their cards. Work of the pool runs on a manual executor inside the timed part where the user
// waits for it (the diff of the opened file), outside it otherwise.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "editor/editor.h"
#include "editor/editor_element.h"
#include "editor/editor_widget.h"
#include "framework/executor.h"
#include "git/diff.h"
#include "kit/tree_view.h"
#include "workspace/github_pr_page/changes_types.h"

namespace {

using namespace nubex;
using namespace nubex::workspace::github_pr_page;

constexpr std::size_t FILES = 3000;

// Paths spread over folders of several depths, as a large pull request's are.
std::map<std::string, api::GithubPullRequestFile, std::less<>> pull_request_files() {
    static const char* const folders[] = {"src/app", "src/ui/widgets", "src/core", "src/api/records",
                                          "tests/ui", "tests/core", "docs/guide", "scripts",
                                          "assets/icons", "src/ui/theme/dark"};
    static const char* const statuses[] = {"modified", "added", "removed", "renamed"};
    std::map<std::string, api::GithubPullRequestFile, std::less<>> files;
    for (std::size_t i = 0; i < FILES; ++i) {
        std::string path = folders[i % 10];
        if (i % 3 == 0) path += "/part" + std::to_string(i % 17);
        path += "/file_" + std::to_string(i) + (i % 2 ? ".cpp" : ".h");
        files[path] = {path, statuses[i % 4], std::nullopt, std::nullopt};
    }
    return files;
}

void BM_ChangesTreeOf3000FilesBuilt(benchmark::State& state) {
    const auto records = pull_request_files();
    kit::TreeView view;
    view.resize(400, 800);
    for (auto _ : state) {
        const ChangedFiles files = changed_files_from(records);
        const auto entries = file_tree_entries(files, nullptr);
        FileTreeNodes tree = build_file_tree_nodes(entries, nullptr);
        view.set_items(std::move(tree.items));
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(BM_ChangesTreeOf3000FilesBuilt)->Unit(benchmark::kMillisecond);

// One keystroke of the content search: the matches narrow the entries and the tree is rebuilt.
void BM_ChangesTreeFilteredPerKeystroke(benchmark::State& state) {
    const ChangedFiles files = changed_files_from(pull_request_files());
    const auto entries = file_tree_entries(files, nullptr);
    std::unordered_set<std::string> matches;
    for (std::size_t i = 0; i < entries.size(); i += 3) matches.insert(entries[i]);
    const std::optional<std::unordered_set<std::string>> found = matches;
    kit::TreeView view;
    view.resize(400, 800);
    for (auto _ : state) {
        auto visible = visible_file_tree_entries(entries, "needle", found);
        FileTreeNodes tree = build_file_tree_nodes(visible, nullptr);
        view.set_items(std::move(tree.items));
        benchmark::DoNotOptimize(view.rows().size());
    }
}
BENCHMARK(BM_ChangesTreeFilteredPerKeystroke)->Unit(benchmark::kMillisecond);

std::pair<std::string, std::string> texts(int lines) {
    std::string old_text, new_text;
    for (int i = 0; i < lines; ++i) {
        const std::string line = "    int value_" + std::to_string(i) + " = compute(" +
                                 std::to_string(i) + ", \"text\");";
        old_text += line + "\n";
        new_text += (i % 50 == 7 ? line + " // changed" : line) + "\n";
    }
    return {old_text, new_text};
}

// The user opened a 50 000-line file whose texts arrived: the line diff, the editor's text and
// rows, and the first frame of the view.
void BM_DiffOf50000LinesToFirstPaint(benchmark::State& state) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scope{executor};
    const auto [old_text, new_text] = texts(50000);
    QImage image(1000, 1200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        editor::FileSnapshot snapshot;
        snapshot.language = "cpp";
        editor::Editor e(std::string(), "big.cpp", std::move(snapshot));
        editor::EditorElement element(e, editor::EditorPane::Inline);
        element.resize(image.size());
        auto diff = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "big.cpp", false);
        e.sync_text_and_diff(new_text, editor::DiffSet{*diff, {}, {}});
        executor.run_until_idle(); // the rows are built on the pool for a text this long
        QPainter painter(&image);
        element.paint_frame(painter);
        painter.end();
        state.PauseTiming();
        executor.run_until_idle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiffOf50000LinesToFirstPaint)->Unit(benchmark::kMillisecond);

// Frames of a diff scrolled through 300 inline threads, their cards drawn by the view.
void BM_ScrollThroughThreeHundredThreads(benchmark::State& state) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scope{executor};
    const auto [old_text, new_text] = texts(6000);
    editor::FileSnapshot snapshot;
    snapshot.language = "cpp";
    editor::Editor e(std::string(), "threads.cpp", std::move(snapshot));
    auto diff = git::diff::diff_texts(git::DiffKind::Full, old_text, new_text, "threads.cpp", false);
    e.sync_text_and_diff(new_text, editor::DiffSet{*diff, {}, {}});
    std::vector<editor::InlineReviewComment> comments;
    for (std::uint64_t t = 0; t < 300; ++t) {
        editor::InlineReviewComment c;
        c.id = 1000 + t;
        c.line = 7 + 50 * (t % 120);
        c.author_login = "reviewer";
        c.created_label = "2 days ago";
        c.body = "This changed line wants a **second look**: `compute` may overflow here.\n\n"
                 "- check the bounds\n- add a test";
        comments.push_back(c);
        if (t % 3 == 0) {
            c.id = 5000 + t;
            c.in_reply_to_id = 1000 + t;
            c.body = "Agreed, done in the next commit.";
            comments.push_back(c);
        }
    }
    e.set_review_threads(std::move(comments));
    executor.run_until_idle();
    // The whole text is highlighted after a short pause, long before the user scrolls far.
    executor.advance(std::chrono::seconds(2));
    editor::EditorWidget widget(e);
    widget.resize(1100, 900);
    widget.show();
    // One frame as the program has it: the queued work, then one paint of the window (which
    // leaves the later update request nothing to draw).
    const auto frame = [&] {
        executor.run_until_idle();
        widget.repaint();
        QApplication::processEvents();
    };
    frame();
    const float rows = static_cast<float>(e.row_count());
    float row = 0;
    // Warm: every thread was shown once, its bodies measured.
    for (row = 0; row < rows; row += 20) {
        e.set_scroll_row(row);
        frame();
    }
    row = 0;
    for (auto _ : state) {
        row = row + 3 >= rows ? 0 : row + 3;
        e.set_scroll_row(row);
        frame();
    }
}
BENCHMARK(BM_ScrollThroughThreeHundredThreads)->Unit(benchmark::kMillisecond);

} // namespace
