// The line diff and the hunk steps on two texts (the input split at its first NUL byte):
// the changes keep their promised shape, and applying every hunk turns the old text into the
// new one byte for byte, and back in reverse, whatever the line endings.

#include "fuzz_support.h"

#include "git/diff.h"
#include "git/hunk_apply.h"
#include "git/line_diff.h"

#include <string>
#include <vector>

namespace {

using namespace nubex::git;

void check_changes(const std::vector<std::string_view>& before,
                   const std::vector<std::string_view>& after) {
    const auto changes = diff::line_diff(before, after);
    std::size_t b = 0;
    std::size_t a = 0;
    for (const auto& c : changes) {
        NUBEX_FUZZ_CHECK(c.before_start <= c.before_end && c.before_end <= before.size());
        NUBEX_FUZZ_CHECK(c.after_start <= c.after_end && c.after_end <= after.size());
        NUBEX_FUZZ_CHECK(c.before_start < c.before_end || c.after_start < c.after_end);
        NUBEX_FUZZ_CHECK(b <= c.before_start && a <= c.after_start);
        NUBEX_FUZZ_CHECK(c.before_start - b == c.after_start - a);
        for (; b < c.before_start; ++b, ++a) NUBEX_FUZZ_CHECK(before[b] == after[a]);
        b = c.before_end;
        a = c.after_end;
    }
    NUBEX_FUZZ_CHECK(before.size() - b == after.size() - a);
    for (; b < before.size(); ++b, ++a) NUBEX_FUZZ_CHECK(before[b] == after[a]);
}

// Every hunk, last first so that the earlier hunks' line numbers stay valid.
std::string apply_all(std::string text, const TextDiff& d, bool reverse) {
    for (auto it = d.hunks.rbegin(); it != d.hunks.rend(); ++it) {
        auto applied = diff::apply_hunk_to_text(text, *it, reverse);
        NUBEX_FUZZ_CHECK(applied.has_value());
        text = std::move(*applied);
    }
    return text;
}

void check_hunks(const std::string& before, const std::string& after, bool ignore_whitespace) {
    auto d = diff::diff_texts(DiffKind::Full, before, after, "f", ignore_whitespace);
    NUBEX_FUZZ_CHECK(d.has_value());
    const std::size_t before_lines = diff::split_lines(before).size();
    const std::size_t after_lines = diff::split_lines(after).size();
    for (const auto& hunk : d->hunks) {
        NUBEX_FUZZ_CHECK(!hunk.lines.empty());
        NUBEX_FUZZ_CHECK(hunk.content_key.size() == 64);
        // A hunk's ranges lie inside the texts, as Git counts them.
        NUBEX_FUZZ_CHECK(hunk.old_start + hunk.old_count <= before_lines + 1);
        NUBEX_FUZZ_CHECK(hunk.new_start + hunk.new_count <= after_lines + 1);
        static_cast<void>(diff::hunk_patch_text("f", hunk, false));
        static_cast<void>(diff::hunk_patch_text("f", hunk, true));
    }
    if (ignore_whitespace) return;  // context lines then come from one side only
    NUBEX_FUZZ_CHECK(d->hunks.empty() == (before == after));
    NUBEX_FUZZ_CHECK(apply_all(before, *d, false) == after);
    NUBEX_FUZZ_CHECK(apply_all(after, *d, true) == before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = nubex::fuzz::as_text(data, size);
    const std::size_t split = input.find('\0');
    const std::string before(input.substr(0, split));
    const std::string after(split == std::string_view::npos ? std::string_view()
                                                             : input.substr(split + 1));
    check_changes(diff::split_lines(before), diff::split_lines(after));
    check_hunks(before, after, false);
    check_hunks(before, after, true);
    return 0;
}
