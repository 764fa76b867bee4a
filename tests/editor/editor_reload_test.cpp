// The editor showing a newer version of its file (another program wrote it, a change was
// restored, Reload): the caret, the selection, the scroll and the unfolded gaps stay on their
// lines.

#include "editor_fixture.h"

#include <filesystem>
#include <functional>

namespace nubex::editor::testing {
namespace {

namespace fs = std::filesystem;

// "line 0\n" … "line <n-1>\n".
std::string numbered(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "line " + std::to_string(i) + "\n";
    return out;
}

void replace_line(std::string& text, const std::string& line, const std::string& with) {
    text.replace(text.find(line + "\n"), line.size() + 1, with);
}

// Writes a file so that its modification time certainly differs from before.
void write_later(const fs::path& path, const std::string& content) {
    git::testing::write_file(path, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(5));
}

class EditorReloadTest : public EditorTest {
  protected:
    // Lets the watch see the disk and the diff of what it read be shown.
    void let_watch_see() {
        executor_.advance(500ms);
        settle();
    }
    // f.txt committed with `lines` numbered lines, then changed by `change` in the work tree
    // (`text` is its text there), open in an editor.
    std::unique_ptr<Editor> open_changed(TestRepo& repo, int lines,
                                         const std::function<void(std::string&)>& change,
                                         std::string& text) {
        text = numbered(lines);
        repo.write("f.txt", text);
        repo.commit_all("init");
        change(text);
        repo.write("f.txt", text);
        return open(repo, "f.txt");
    }
    static std::uint64_t row_of(const Editor& e, std::uint64_t line) {
        const auto& rows = e.projection()->doc_line_rows;
        if (line >= rows.size() || !rows[line]) {
            ADD_FAILURE() << "line " << line << " is not shown";
            return 0;
        }
        return *rows[line];
    }
    static std::uint64_t line_of(const Editor& e, std::uint64_t offset) {
        return e.text().char_to_line(offset);
    }
    static std::uint64_t column_of(const Editor& e, std::uint64_t offset) {
        return offset - e.text().line_to_char(line_of(e, offset));
    }
};

// A file of 120 lines with line 60 changed: the leading gap is unfolded by 20 lines (37–56), the
// view's top is a third of a row below line 45, and lines 50–52 are selected from the end.
TEST_F(EditorReloadTest, AWriteByAnotherProgramKeepsTheCaretTheSelectionAndTheViewOnTheirLines) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> write;
        std::int64_t shift; // lines the write added above the view (removed, when negative)
    };
    const Case cases[] = {
        {"a line appended, as echo >> does", [](std::string& t) { t += "appended\n"; }, 0},
        {"two lines written at the top", [](std::string& t) { t = "new a\nnew b\n" + t; }, 2},
        {"a line above removed", [](std::string& t) { replace_line(t, "line 10", ""); }, -1},
        {"a line below replaced",
         [](std::string& t) { replace_line(t, "line 90", "ninety\n"); }, 0},
        {"the selected lines rewritten",
         [](std::string& t) {
             replace_line(t, "line 50", "line 50 rewritten\n");
             replace_line(t, "line 52", "line 52 again\n");
         },
         0},
    };
    for (const Layout layout : {Layout::Inline, Layout::Split}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (layout == Layout::Split ? ", split" : ", inline"));
            TestRepo repo;
            std::string text;
            auto e = open_changed(
                repo, 120, [](std::string& t) { replace_line(t, "line 60", "line 60 edited\n"); },
                text);
            e->set_diff_layout(layout);
            e->report_row_metrics(20, std::pair{800.0f, 200.0f}); // 10 rows
            ASSERT_TRUE(e->projection() && e->projection()->leading_gap);
            e->expand_gap_up(*e->projection()->leading_gap, 20);
            ASSERT_TRUE(e->projection()->doc_line_rows[37]);
            const auto at = [&](std::uint64_t line, std::uint64_t column) {
                return e->text().line_to_char(line) + column;
            };
            e->place_caret(at(52, 2));
            e->extend_selection_to(at(50, 3));
            e->set_scroll_row(static_cast<float>(row_of(*e, 45)) + 0.25f);

            c.write(text);
            write_later(repo.abs("f.txt"), text);
            let_watch_see();

            ASSERT_EQ(e->text().to_string(), text);
            EXPECT_FALSE(e->text_modified());
            const auto moved = [&](std::uint64_t line) {
                return static_cast<std::uint64_t>(line + c.shift);
            };
            EXPECT_TRUE(e->selection_reversed());
            EXPECT_EQ(line_of(*e, e->tail()), moved(52));
            EXPECT_EQ(column_of(*e, e->tail()), 2u);
            EXPECT_EQ(line_of(*e, e->head()), moved(50));
            EXPECT_EQ(column_of(*e, e->head()), 3u);
            EXPECT_FLOAT_EQ(e->scroll_row(), static_cast<float>(row_of(*e, moved(45))) + 0.25f);
            // The lines unfolded before are shown still; the gap's start stays folded.
            for (const std::uint64_t line : {37, 44, 56})
                EXPECT_TRUE(e->projection()->doc_line_rows[moved(line)]) << "line " << line;
            EXPECT_FALSE(e->projection()->doc_line_rows[moved(20)]);
            // Typing goes where the caret is.
            e->replace_text_in_range(std::nullopt, "X");
            EXPECT_EQ(e->text().line_text(moved(50)).substr(0, 4), "linX");
        }
    }
}

// The buffer's own edits give way to the disk's text (Reload of the changed-on-disk notice) or a
// change is restored from the file view: the caret and the view follow their lines all the same.
TEST_F(EditorReloadTest, ReloadAndRestoreKeepTheCaretAndTheViewOnTheirLines) {
    struct Case {
        const char* name;
        bool restore; // else Reload after edits, while another program added two lines above
    };
    for (const Case& c : {Case{"Reload", false}, Case{"restoring a change above", true}}) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        std::string text;
        // An added line after line 20 and line 100 changed.
        auto e = open_changed(
            repo, 120,
            [](std::string& t) {
                replace_line(t, "line 20", "line 20\nadded\n");
                replace_line(t, "line 100", "line 100 edited\n");
            },
            text);
        e->report_row_metrics(20, std::pair{800.0f, 100.0f}); // 5 rows
        if (!c.restore) {
            e->place_caret(e->text().line_to_char(5));
            e->replace_text_in_range(std::nullopt, "typed ");
            settle();
        }
        e->place_caret(e->text().line_to_char(102) + 4); // "line 101", column 4
        e->set_scroll_row(static_cast<float>(row_of(*e, 99)));
        std::int64_t shift = 0;
        if (c.restore) {
            std::string key;
            for (const auto& [k, hunk] : e->projection()->hunks)
                for (const auto& line : hunk.lines)
                    if (line.text.str() == "added") key = k;
            ASSERT_FALSE(key.empty());
            e->request_hunk_action(key, HunkAction::Restore);
            settle();
            shift = -1;
            replace_line(text, "added", "");
        } else {
            text = "new a\nnew b\n" + text;
            write_later(repo.abs("f.txt"), text);
            let_watch_see();
            ASSERT_TRUE(e->changed_on_disk());
            e->reload_from_disk();
            settle();
            shift = 2;
        }
        ASSERT_EQ(e->text().to_string(), text);
        EXPECT_EQ(e->selection().start, e->selection().end);
        EXPECT_EQ(line_of(*e, e->head()), static_cast<std::uint64_t>(102 + shift));
        EXPECT_EQ(column_of(*e, e->head()), 4u);
        const auto top = static_cast<std::uint64_t>(99 + shift);
        EXPECT_FLOAT_EQ(e->scroll_row(), static_cast<float>(row_of(*e, top)));
    }
}

// A selection over the rows of a diff that starts on a removed line (not in the document) is
// found again on that line after a write above it.
TEST_F(EditorReloadTest, ASelectionFromARemovedLineStaysOnThatLine) {
    TestRepo repo;
    std::string text;
    auto e = open_changed(
        repo, 40, [](std::string& t) { replace_line(t, "line 20", "line twenty\n"); }, text);
    const auto& rows = e->projection()->rows;
    std::optional<std::uint64_t> removed;
    for (std::uint64_t r = 0; r < rows.size(); ++r)
        if (e->removed_row_text(r) == "line 20") removed = r;
    ASSERT_TRUE(removed);
    const std::uint64_t added = row_of(*e, 20);
    e->set_row_selection({*removed, 2}, {added, 4});
    ASSERT_EQ(e->selected_text(), "ne 20\nline");

    write_later(repo.abs("f.txt"), "top\n" + text);
    let_watch_see();

    ASSERT_TRUE(e->row_selection());
    EXPECT_EQ(e->removed_row_text(e->row_selection()->anchor.row), "line 20");
    EXPECT_EQ(e->row_selection()->head.row, row_of(*e, 21));
    EXPECT_EQ(e->selected_text(), "ne 20\nline");
}

} // namespace
} // namespace nubex::editor::testing
