// The Markdown viewer offscreen into a QImage: a README of about 100 KB (real READMEs of the
// pinned npm packages), parsed and painted up to its first screen, then scrolled; a
// conversation of 200 comments built and scrolled; a selection across 1000 lines copied.
#include "framework/fake_platform.h"
#include "markdown/core/parse_cache.h"
#include "markdown/image_store.h"
#include "markdown/markdown_view.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace nubex::markdown;

// Images, views and the scroll area share this width, so a layout made for it spans the image from
// edge to edge.
constexpr int WIDTH = 900;
constexpr int SCREEN = 700;
// At 120 of 700 pixels a step, two neighbouring frames have 580 pixels in common, so a frame
// brings in only a strip of new content.
constexpr int SCROLL_STEP = 120;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Real READMEs, one after the other, until the text passes 100 KB (so the parse cache, which
// keeps only smaller sources, never answers for it).
const std::string& readme() {
    // Built on the first call and kept for the whole run, so the files are read once and both
    // README benchmarks parse the same bytes.
    static const std::string text = [] {
        const std::string modules =
            std::string(NUBEX_THIRD_PARTY_DIR) + "/tree-sitter/node_modules/";
        const std::vector<std::string> files = {
            modules + "nan/README.md",
            modules + "npm-check-updates/README.md",
            modules + "node-addon-api/README.md",
            modules + "tree-sitter-haskell/README.md",
            std::string(NUBEX_THIRD_PARTY_DIR) +
                "/file-icons/node_modules/material-icon-theme/README.md",
            modules + "tree-sitter-swift/README.md",
        };
        std::string out;
        // The limit is 102 400 bytes, and the index wraps round to the first file if the six
        // together are shorter. The two newlines end one file's last line before the next file
        // begins. They also make the text grow on every turn, even for an empty file, so the loop
        // ends.
        for (std::size_t i = 0; out.size() < 100 * 1024; ++i)
            out += read_file(files[i % files.size()]) + "\n\n";
        return out;
    }();
    return text;
}

std::vector<std::string> comments() {
    std::vector<std::string> out;
    const QDir dir(QStringLiteral(NUBEX_MARKDOWN_FIXTURES "/comments"));
    // Sorted by name, so comment number i gets the same body from one run to the next.
    for (const QString& name : dir.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        out.push_back(read_file(dir.filePath(name).toStdString()));
    return out;
}

// `top` is in the widget's coordinates. The README views are resized to their full height, so
// without the source region a render would draw the whole document instead of one screen.
void paint(QWidget& widget, QImage& image, int top) {
    QPainter painter(&image);
    widget.render(&painter, QPoint(0, -top), QRegion(0, top, WIDTH, SCREEN));
}

void BM_ReadmeParseAndFirstScreen(benchmark::State& state) {
    QImage image(WIDTH, SCREEN, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A fresh view per iteration puts construction, parsing, layout, painting and destruction
        // all inside the timing.
        MarkdownView view;
        view.set_markdown(readme());
        // The view gets the full height its text needs at this width, like the page inside a
        // scroll area; paint() then picks the part to draw.
        view.resize(WIDTH, view.heightForWidth(WIDTH));
        paint(view, image, 0);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["bytes"] = static_cast<double>(readme().size());
}
BENCHMARK(BM_ReadmeParseAndFirstScreen)->Unit(benchmark::kMillisecond);

// Every frame of a first pass down the README: blocks coming into view are laid out then.
void BM_ReadmeScrollFrame(benchmark::State& state) {
    QImage image(WIDTH, SCREEN, QImage::Format_ARGB32_Premultiplied);
    std::unique_ptr<MarkdownView> view;
    int top = 0;
    for (auto _ : state) {
        // Starts a new pass when the screen at `top` reaches below the view. The old view has its
        // blocks laid out already, so going back to its top would time cheaper frames; a new one
        // is built while the clock is stopped.
        if (!view || top + SCREEN > view->height()) {
            state.PauseTiming();
            view = std::make_unique<MarkdownView>();
            view->set_markdown(readme());
            view->resize(WIDTH, view->heightForWidth(WIDTH));
            // The first screen is painted before the clock runs again, so the first timed frame is
            // the one at 120 and pays only for what the step reveals.
            paint(*view, image, 0);
            top = 0;
            state.ResumeTiming();
        }
        top += SCROLL_STEP;
        paint(*view, image, top);
        // The view grows as estimated blocks get their real heights; the page follows.
        view->resize(WIDTH, view->heightForWidth(WIDTH));
    }
}
BENCHMARK(BM_ReadmeScrollFrame)->Unit(benchmark::kMillisecond);

// A scroll area holding a column of 200 comment views. setWidget() hands the page to the area and
// the page is the parent of the views, so `views` only borrows its pointers and they die with the
// area.
struct Conversation {
    QScrollArea area;
    std::vector<MarkdownView*> views;

    explicit Conversation(std::uint64_t round) {
        // Read once, by the first conversation built. The 200 comments take the bodies in turn and
        // start over when they run out.
        static const std::vector<std::string> bodies = comments();
        auto* page = new QWidget;
        auto* column = new QVBoxLayout(page);
        for (int i = 0; i < 200; ++i) {
            auto* view = new MarkdownView(page);
            // Distinct texts, so every body is parsed rather than found in the parse cache.
            view->set_markdown(bodies[static_cast<std::size_t>(i) % bodies.size()] +
                               "\n\nComment " + std::to_string(i) + " of round " +
                               std::to_string(round));
            column->addWidget(view);
            views.push_back(view);
        }
        area.setWidget(page);
        // The page follows the viewport's width, so the comments are laid out for what is visible
        // and not for a width of the page's own.
        area.setWidgetResizable(true);
        area.resize(WIDTH, SCREEN);
    }
};

void BM_Conversation200Build(benchmark::State& state) {
    QImage image(WIDTH, SCREEN, QImage::Format_ARGB32_Premultiplied);
    std::uint64_t round = 0;
    for (auto _ : state) {
        // Rounds count from 1 and the number becomes part of every body, so an iteration's texts
        // differ from those of the one before it. Round 0 belongs to the scroll benchmark.
        auto conversation = std::make_unique<Conversation>(++round);
        QPainter painter(&image);
        conversation->area.render(&painter);
        painter.end();
        state.PauseTiming();
        conversation.reset(); // tearing the page down is not part of building it
        state.ResumeTiming();
    }
}

void BM_Conversation200ScrollFrame(benchmark::State& state) {
    QImage image(WIDTH, SCREEN, QImage::Format_ARGB32_Premultiplied);
    auto conversation = std::make_unique<Conversation>(0);
    QScrollBar* bar = conversation->area.verticalScrollBar();
    {
        // The widgets are never shown, so this first render is what makes Qt lay them out and
        // gives the scroll bar its range. It also keeps that first layout out of the timing.
        QPainter painter(&image);
        conversation->area.render(&painter);
    }
    for (auto _ : state) {
        // setValue() clamps to the range, so the last step of a pass stops exactly at the bottom.
        // The next frame goes back to 0 and shows position 120.
        if (bar->value() >= bar->maximum()) bar->setValue(0);
        bar->setValue(bar->value() + SCROLL_STEP);
        QPainter painter(&image);
        conversation->area.render(&painter);
    }
}
BENCHMARK(BM_Conversation200ScrollFrame)->Unit(benchmark::kMillisecond);

// Times a whole drag from the first line to the last, as three mouse events sent straight to the
// view. No separate copy command is sent; the result is read from the fake platform's clipboard.
void BM_SelectAcross1000LinesAndCopy(benchmark::State& state) {
    std::string source;
    for (int i = 0; i < 1000; ++i)
        source += "- Line " + std::to_string(i) +
                  " with **some** text and a [link](https://example.com/" + std::to_string(i) +
                  ")\n";
    // Declared before the view, which gets a pointer to it through the options, so it is destroyed
    // after the view.
    nubex::fw::FakePlatformServices platform;
    MarkdownView view;
    MarkdownViewOptions options;
    options.platform = &platform;
    view.set_options(options);
    view.set_markdown(source);
    view.resize(WIDTH, SCREEN);
    (void)view.items(); // everything laid out, as after scrolling through it while dragging
    // At full height the end point of the drag, five pixels from the bottom right corner, lies
    // inside the widget near the last line.
    view.resize(WIDTH, view.heightForWidth(WIDTH));
    const QPointF from(12, 5);
    const QPointF to(WIDTH - 5, view.height() - 5);
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, from, view.mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &press);
        // No button causes a move, but the left one is held: `button` is NoButton and `buttons` is
        // LeftButton. The release below is the other way round, because its state leaves out the
        // button just let go.
        QMouseEvent move(QEvent::MouseMove, to, view.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, view.mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &release);
        benchmark::DoNotOptimize(platform.clipboard().size());
    }
    state.counters["copied_bytes"] = static_cast<double>(platform.clipboard().size());
}
BENCHMARK(BM_SelectAcross1000LinesAndCopy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication constructor, which loads the platform plugin. With this
    // one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Pictures are never fetched here: every address is refused before connecting.
    ImageFetchPolicy policy;
    policy.allow_address = [](const nubex::api::IpAddress&) { return false; };
    ImageStore::global().set_policy(policy);
    benchmark::Initialize(&argc, argv);
    // The BENCHMARK macros register before main starts, so this benchmark comes after them in the
    // running order.
    benchmark::RegisterBenchmark("BM_Conversation200Build", BM_Conversation200Build)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
