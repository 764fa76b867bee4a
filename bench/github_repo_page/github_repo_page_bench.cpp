// The repository page's speed on a large repository: the 100 000-file tree read and built off
// the UI thread, one folder of it expanded and drawn, the file search narrowed per keystroke over
// every path, and a 128 KB README laid out and drawn for the first time after its reply.

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "api/json_reader.h"
#include "api/records/repositories.h"
#include "framework/strings.h"
#include "kit/root.h"
#include "kit/searchable_list.h"
#include "kit/text_input.h"
#include "kit/tree_view.h"
#include "markdown/markdown_view.h"
#include "repo_fixtures.h"
#include "ui/file_search.h"
#include "workspace/github_repo_page/file_tree.h"
#include "workspace/github_repo_page/repo_page_rules.h"

namespace {

using namespace nubex;
using namespace nubex::bench;
using workspace::github_repo_page::RepoFileTree;

const std::vector<std::string>& hundred_thousand_paths() {
    static const std::vector<std::string> paths = repo_fixtures::tree_paths(100000);
    return paths;
}

const std::string& tree_reply_body() {
    static const std::string body = repo_fixtures::tree_reply(hundred_thousand_paths());
    return body;
}

// What the tree request's pool job does with the reply: read it, keep the files, build the tree.
void BM_ReadAndBuildTheTreeOfAHundredThousandFiles(benchmark::State& state) {
    const std::string& body = tree_reply_body();
    for (auto _ : state) {
        auto reply = api::json_read_document<api::GithubRepositoryTree>(body);
        if (!reply) {
            state.SkipWithError(reply.error().display().c_str());
            break;
        }
        auto tree = RepoFileTree::build(RepoFileTree::file_paths_of(*reply), reply->truncated);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadAndBuildTheTreeOfAHundredThousandFiles)->Unit(benchmark::kMillisecond);

void BM_BuildTheTreeOfAHundredThousandFiles(benchmark::State& state) {
    const auto& paths = hundred_thousand_paths();
    for (auto _ : state) {
        auto tree = RepoFileTree::build(paths);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_BuildTheTreeOfAHundredThousandFiles)->Unit(benchmark::kMillisecond);

// The 100 000 files and a folder of 10 000 pictures on top.
std::vector<std::string> paths_with_a_wide_folder() {
    std::vector<std::string> paths = hundred_thousand_paths();
    for (int i = 0; i < 10000; ++i) paths.push_back("assets/icons/icon-" + std::to_string(i) + ".svg");
    return paths;
}

// The tree view over the built tree, showing its top level.
struct ShownTree {
    std::shared_ptr<const RepoFileTree> tree;
    kit::TreeView view;
    QImage frame{400, 800, QImage::Format_ARGB32_Premultiplied};

    explicit ShownTree(const std::vector<std::string>& paths) : tree(RepoFileTree::build(paths)) {
        view.resize(frame.size());
        view.set_children_provider([tree = tree](const kit::TreeItem& item) { return tree->child_items(item.id); });
        view.show();
        QApplication::processEvents();
    }
    void reset() { view.set_items(tree->top_items()); }
};

// The first expansion of a folder (its rows made from the tree) and the frame that shows it.
// Argument: 0 a top folder, 1 a folder three levels down, 2 a folder of 10 000 files.
void BM_ExpandAFolderOfTheTree(benchmark::State& state) {
    ShownTree shown(state.range(0) == 2 ? paths_with_a_wide_folder() : hundred_thousand_paths());
    std::vector<std::string> ancestors;
    std::string folder = "apps";
    if (state.range(0) == 2) {
        ancestors = {"assets"};
        folder = "assets/icons";
    } else if (state.range(0) == 1) {
        for (const auto& path : hundred_thousand_paths()) {
            auto above = RepoFileTree::ancestors_of(path);
            if (above.size() >= 4) {
                ancestors.assign(above.begin(), above.begin() + 2);
                folder = above[2];
                break;
            }
        }
    }
    state.counters["rows"] = static_cast<double>(shown.tree->child_items(folder).size());
    for (auto _ : state) {
        state.PauseTiming();
        shown.reset();
        for (const auto& id : ancestors) shown.view.set_item_expanded(id, true);
        state.ResumeTiming();
        shown.view.set_item_expanded(folder, true);
        shown.view.viewport()->render(&shown.frame);
        benchmark::DoNotOptimize(shown.frame.bits());
    }
}
BENCHMARK(BM_ExpandAFolderOfTheTree)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One keystroke in the file search over every path of the tree: the palette narrows its list
// and shows the matches. Argument 0: a word typed letter by letter, then another, then the
// field cleared; 1: every keystroke searches all paths again (the first letter, then cleared).
void BM_FileSearchPerKeystroke(benchmark::State& state) {
    const auto tree = RepoFileTree::build(hundred_thousand_paths());
    std::vector<ui::SearchFileEntry> entries;
    entries.reserve(tree->file_count());
    for (const auto& path : tree->files())
        entries.push_back({fw::to_qstring(workspace::github_repo_page::file_search_label(path)), fw::to_qstring(path), 0});
    // In a window as the page opens it: sorted, in the root's dialog layer.
    kit::Root root;
    root.resize(1200, 800);
    root.show();
    ui::SearchFilePalette* palette = ui::open_file_search(root, std::move(entries), true, [](const QString&, std::uint8_t) {});
    QApplication::processEvents();
    const QStringList typed =
        state.range(0) == 0
            ? QStringList{QStringLiteral("s"),        QStringLiteral("se"),      QStringLiteral("ser"),
                          QStringLiteral("serv"),     QStringLiteral("servi"),   QStringLiteral("servic"),
                          QStringLiteral("service"),  QStringLiteral("services"), QStringLiteral("services/o"),
                          QStringLiteral("ü"),        QStringLiteral("üb"),      QStringLiteral("")}
            : QStringList{QStringLiteral("s"), QStringLiteral("")};
    // Typing: the input's own change signal runs the search, as a key press does; then the
    // window draws the list.
    auto* line = qobject_cast<QLineEdit*>(palette->list()->search_input()->editor());
    int i = 0;
    for (auto _ : state) {
        line->setText(typed[i++ % typed.size()]);
        QApplication::processEvents();
        benchmark::DoNotOptimize(palette->delegate().items_count());
    }
}
BENCHMARK(BM_FileSearchPerKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The README's first frame after its reply: the 128 KB text parsed (a new text each time, so
// the parse cache does not help), the blocks in view laid out, and the visible part drawn.
void BM_ReadmeFirstPaintAfterItsReply(benchmark::State& state) {
    static const std::string readme = repo_fixtures::readme_markdown(128 * 1024);
    QScrollArea scroll;
    scroll.setWidgetResizable(true);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    auto* view = new markdown::MarkdownView(body);
    view->setMaximumWidth(900);
    row->addWidget(view, 1, Qt::AlignTop);
    scroll.setWidget(body);
    scroll.resize(1000, 800);
    scroll.show();
    QApplication::processEvents();
    QImage frame(scroll.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    std::uint64_t n = 0;
    for (auto _ : state) {
        markdown::MarkdownViewOptions options;
        options.base_url = "https://raw.githubusercontent.com/nubex-labs/atlas/main/";
        options.repository = std::make_pair(std::string("nubex-labs"), std::string("atlas"));
        view->set_options(std::move(options));
        view->set_markdown(readme + "\n<!-- " + std::to_string(++n) + " -->\n");
        QApplication::processEvents();
        scroll.viewport()->render(&frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["laid_out_blocks"] = static_cast<double>(view->laid_out_blocks());
    state.counters["blocks"] = static_cast<double>(view->block_count());
}
BENCHMARK(BM_ReadmeFirstPaintAfterItsReply)->Unit(benchmark::kMillisecond);

} // namespace
