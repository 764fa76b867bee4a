// Drawing speed of the terminal grid, offscreen into an image:
//   a full 200 x 60 grid of coloured text under 8 ms warm (rows cached) and 16 ms cold;
//   `cat` of a 50 MB file through a real shell with frames under 16 ms, finishing within twice
//   the emulator's own parse time for the same bytes (see nubex_terminal_core_bench).
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "framework/fake_platform.h"
#include "terminal/core/emulator.h"
#include "terminal/core/pty.h"
#include "terminal/core/snapshot.h"
#include "terminal/grid_paint.h"
#include "terminal/row_layout.h"
#include "terminal/terminal_element.h"
#include "terminal/terminal_view.h"

namespace {

using namespace nubex::terminal;

// 200 x 60 cells of code in colours, a colour change every few characters.
TerminalSnapshot coloured_screen() {
    Emulator emulator(200, 60, 0, {});
    std::mt19937 rng(3);
    const char* words[] = {"auto", "value", "=", "compute(", "42", ");", "return", "std::string", "{", "}"};
    for (int line = 0; line < 60; ++line) {
        std::string text;
        while (text.size() < 400) {
            text += "\x1b[38;5;" + std::to_string(rng() % 256) + "m" + words[rng() % 10] + " ";
            if (rng() % 7 == 0) text += "\x1b[4;48;5;" + std::to_string(rng() % 256) + "m";
            if (rng() % 5 == 0) text += "\x1b[0m";
        }
        emulator.feed(text.substr(0, 2000));
        if (line < 59) emulator.feed("\x1b[0m\r\n");
    }
    return take_snapshot(emulator);
}

struct Canvas {
    Canvas()
        : font(grid_font()), metrics(measure_cells(font, font.pixelSize() * LINE_HEIGHT)),
          palette(TerminalElement::themed_palette()),
          image(200 * metrics.cell_width, 60 * metrics.cell_height, QImage::Format_ARGB32_Premultiplied) {}
    void paint(const TerminalSnapshot& s, RowLayoutCache& cache) {
        const RowLayouts rows = cache.layout(s, palette, font, metrics.cell_height);
        QPainter painter(&image);
        paint_grid(painter, QRectF(image.rect()), GridPaint{s, rows, std::nullopt, palette, metrics.cell_height, true});
    }
    QFont font;
    CellMetrics metrics;
    TerminalPalette palette;
    QImage image;
};

void BM_PaintGridCold(benchmark::State& state) {
    const TerminalSnapshot s = coloured_screen();
    Canvas canvas;
    for (auto _ : state) {
        RowLayoutCache cache; // every row shaped anew
        canvas.paint(s, cache);
    }
}
BENCHMARK(BM_PaintGridCold)->Unit(benchmark::kMillisecond);

void BM_PaintGridWarm(benchmark::State& state) {
    const TerminalSnapshot s = coloured_screen();
    Canvas canvas;
    RowLayoutCache cache;
    canvas.paint(s, cache);
    for (auto _ : state) canvas.paint(s, cache);
}
BENCHMARK(BM_PaintGridWarm)->Unit(benchmark::kMillisecond);

// A folder with a 50 MB text file of 100-byte lines, and a plain shell.
std::filesystem::path big_file_folder() {
    // The folder and its 50 MB file go when the program ends.
    struct RemovedAtExit {
        std::filesystem::path dir;
        ~RemovedAtExit() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    };
    static const RemovedAtExit folder{std::filesystem::temp_directory_path() / "nubex-terminal-bench"};
    const std::filesystem::path& dir = folder.dir;
    std::filesystem::create_directories(dir);
    if (!std::filesystem::exists(dir / "big.txt")) {
        std::ofstream out(dir / "big.txt");
        std::string line;
        for (int i = 0; line.size() < 99; ++i) line += static_cast<char>('a' + i % 26);
        for (std::size_t written = 0; written < (50u << 20); written += line.size() + 1) out << line << '\n';
    }
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("PS1", "$ ", 1);
    return dir;
}

// What the pseudo terminal alone allows: `cat` of the same file read from the terminal with no
// emulator and no drawing. The view's figure is measured against this.
void BM_Cat50MegabytesThroughThePseudoTerminalAlone(benchmark::State& state) {
    const std::filesystem::path dir = big_file_folder();
    double seconds = 0;
    for (auto _ : state) {
        auto pty = Pty::spawn(PtyOptions{dir.string(), {}, WindowSize{60, 200, 8, 16}});
        if (!pty) return state.SkipWithError("no pseudo terminal");
        const std::string command = "exec cat big.txt\n";
        [[maybe_unused]] const ssize_t sent = ::write(pty->master(), command.data(), command.size());
        QElapsedTimer total;
        total.start();
        std::vector<char> buffer(64 << 10);
        for (;;) {
            pollfd p{pty->master(), POLLIN, 0};
            ::poll(&p, 1, 1000);
            const ssize_t n = ::read(pty->master(), buffer.data(), buffer.size());
            if (n < 0 && errno == EAGAIN) continue;
            if (n <= 0) break;
        }
        seconds = total.nsecsElapsed() / 1e9;
    }
    state.counters["seconds"] = seconds;
}
BENCHMARK(BM_Cat50MegabytesThroughThePseudoTerminalAlone)->Unit(benchmark::kSecond)->Iterations(1);

// `cat` of 50 MB through a real shell: the event pump and a full repaint every 16 ms, as the
// window does, until the shell is back at its prompt.
void BM_Cat50MegabytesThroughTheShell(benchmark::State& state) {
    const std::filesystem::path dir = big_file_folder();
    nubex::fw::FakePlatformServices platform;
    std::vector<double> frames_ms;
    double seconds = 0;
    for (auto _ : state) {
        TerminalView view(dir.string(), platform);
        TerminalElement element(view);
        element.resize(200 * element.cell_metrics().cell_width, 60 * element.cell_metrics().cell_height);
        QImage image(element.size(), QImage::Format_ARGB32_Premultiplied);
        // The window has drawn the prompt before anyone types: the process's first paint (fonts
        // loaded, glyphs shaped) is not a frame of the output.
        view.pump_events();
        element.render(&image);
        for (const char c : std::string("cat big.txt; echo fin\"ished\"")) {
            view.on_key_down(Keystroke{std::string(1, c), {}, std::string(1, c)});
        }
        QElapsedTimer total;
        total.start();
        view.on_key_down(Keystroke{"enter", {}, std::nullopt});
        bool done = false;
        while (!done && total.elapsed() < 120000) {
            QElapsedTimer frame;
            frame.start();
            view.pump_events();
            element.render(&image);
            frames_ms.push_back(frame.nsecsElapsed() / 1e6);
            for (const SnapshotCell& c : view.snapshot().cells) {
                done = done || (c.column == 0 && c.ch == U'f' && c.line + 1 < view.snapshot().rows);
            }
            const qint64 left = 16 - frame.elapsed();
            if (left > 0) QThread::msleep(static_cast<unsigned long>(left));
        }
        seconds = total.nsecsElapsed() / 1e9;
    }
    state.counters["max_frame_ms"] = frames_ms.empty() ? 0 : std::ranges::max(frames_ms);
    state.counters["frames"] = static_cast<double>(frames_ms.size());
    state.counters["frames_over_16ms"] =
        static_cast<double>(std::ranges::count_if(frames_ms, [](double ms) { return ms > 16; }));
    state.counters["seconds"] = seconds;
    state.counters["MB_per_s"] = 50.0 * 1.048576 / seconds;
}
BENCHMARK(BM_Cat50MegabytesThroughTheShell)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
