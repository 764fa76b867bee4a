#pragma once

// Editors over real files in temporary repositories, driven by the manual executor: nothing
// runs until the test drains the queue or moves the clock.

#include "editor/editor.h"
#include "fixture.h"
#include "framework/executor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nubex::editor::testing {

using namespace std::chrono_literals;
using git::testing::TestRepo;

class EditorTest : public ::testing::Test {
  protected:
    fw::ManualExecutor executor_;
    fw::ScopedExecutor scope_{executor_};

    // Runs queued work, then lets the debounce of a diff recomputation pass.
    void settle() {
        executor_.run_until_idle();
        executor_.advance(400ms);
        executor_.run_until_idle();
    }

    std::unique_ptr<Editor> open(const TestRepo& repo, const std::string& rel) {
        const std::string path = repo.abs(rel).string();
        auto e = std::make_unique<Editor>(repo.root(), path, load_file_snapshot(repo.root(), path));
        settle();
        return e;
    }

    // A plain editor over a text, not tied to a file.
    std::unique_ptr<Editor> plain(std::string_view text) {
        FileSnapshot s;
        s.text = std::string(text);
        auto e = std::make_unique<Editor>(".nubex-test-root-missing",
                                          ".nubex-test-root-missing/f.txt", std::move(s));
        executor_.run_until_idle();
        return e;
    }
};

// A review comment as a page hands it to the editor.
inline InlineReviewComment review_comment(std::uint64_t id, std::optional<std::uint64_t> reply_to,
                                          std::uint64_t line, std::string body = "text",
                                          CommentSide side = CommentSide::Right) {
    InlineReviewComment c;
    c.id = id;
    c.in_reply_to_id = reply_to;
    c.line = line;
    c.body = std::move(body);
    c.author_login = "octo";
    c.created_label = "now";
    c.side = side;
    return c;
}

// A clipboard held in memory.
class TestClipboard final : public Clipboard {
  public:
    std::optional<std::string> read_text() override { return content; }
    void write_text(std::string_view text) override { content = std::string(text); }
    std::optional<std::string> content;
};

} // namespace nubex::editor::testing
