/*
 * Builds the old and new text of the files in a generated pull request, places review threads on
 * the lines that differ, and serves the result from a `FakeBackend` or writes it to a fixture
 * folder. The generator parses the files reply of a `PrFixture`, makes a base text per file,
 * derives the edited one and collects possible thread positions on the way; the chosen threads
 * then replace the review comments in the fixture's conversation. One `Rng` runs through the whole
 * generation, so adding, dropping or moving a draw changes what comes after it. The output is
 * meant to lie over the plain fixture, so that one has to be served or written first.
 */
#include "support/pr_changes_fixture.h"

#include <array>
#include <filesystem>
#include <fstream>

#include "api/json_reader.h"
#include "api/json_writer.h"
#include "api/records/pull_requests.h"
#include "support/fake_backend.h"
#include "support/fixture_rng.h"

namespace nubex::test {

namespace {

// Each fixture draws its own stream.
class Rng : public FixtureRng {
public:
    // The nonzero salt also matters for seed 0: the state would otherwise start at 0, and the
    // shift and xor steps of the generator turn 0 into 0 again.
    explicit Rng(std::uint64_t seed) : FixtureRng(seed, 0x2545F4914F6CDD1Dull) {}
};

// Names repeat within a file; where they become identifiers or keys, the block index is appended
// to keep them apart.
constexpr std::array<std::string_view, 12> NAMES = {
    "config", "session", "render", "request", "cache",  "layout",
    "theme",  "cursor",  "buffer", "record",  "filter", "parser"};

// Keeps the dot: "docs/guide/tree_diff.md" gives ".md". Without a dot the result is empty, and
// `file_lines` falls through to its C++ branch.
std::string extension_of(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// A file's lines as its kind would have them.
std::vector<std::string> file_lines(const std::string& path, Rng& rng) {
    const std::string ext = extension_of(path);
    std::vector<std::string> lines;
    // From 4 to 27 blocks. The count and the extension decide the length: a C++ file has 6 lines
    // per block and 6 around them, so at least 30, while an SVG has at most 9.
    const std::size_t blocks = 4 + rng.below(24);
    if (ext == ".md") {
        lines.push_back("# " + std::string(rng.pick(NAMES)) + " guide");
        for (std::size_t b = 0; b < blocks; ++b) {
            lines.push_back("");
            lines.push_back("## The " + std::string(rng.pick(NAMES)) + " step " + std::to_string(b));
            lines.push_back("");
            lines.push_back("Set the `" + std::string(rng.pick(NAMES)) +
                            "` option before the first run, then check the log.");
            lines.push_back("- keep the " + std::string(rng.pick(NAMES)) + " small");
            lines.push_back("- restart after a change");
        }
    } else if (ext == ".json") {
        lines.push_back("{");
        // Each entry may end in a comma because the fixed "version" entry always follows.
        for (std::size_t b = 0; b < blocks; ++b)
            lines.push_back("  \"" + std::string(rng.pick(NAMES)) + "_" + std::to_string(b) +
                            "\": " + std::to_string(rng.below(1000)) + ",");
        lines.push_back("  \"version\": 1");
        lines.push_back("}");
    } else if (ext == ".css") {
        for (std::size_t b = 0; b < blocks; ++b) {
            lines.push_back("." + std::string(rng.pick(NAMES)) + "-" + std::to_string(b) + " {");
            lines.push_back("  margin: " + std::to_string(rng.below(16)) + "px;");
            // 100 to 899 is always three digits, which makes a valid short hex colour.
            lines.push_back("  color: #" + std::to_string(100 + rng.below(800)) + ";");
            lines.push_back("}");
        }
    } else if (ext == ".svg") {
        lines.push_back("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">");
        // 3 to 7 circles: 4 blocks give 3 + 4 = 7, 5 blocks give 3 + 0 = 3.
        for (std::size_t b = 0; b < 3 + blocks % 5; ++b)
            lines.push_back("  <circle cx=\"" + std::to_string(8 + 10 * b) + "\" cy=\"32\" r=\"" +
                            std::to_string(4 + rng.below(6)) + "\" fill=\"#3b82f6\"/>");
        lines.push_back("</svg>");
    } else if (ext == ".py") {
        lines.push_back("import logging");
        lines.push_back("");
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::string name = std::string(rng.pick(NAMES)) + "_" + std::to_string(b);
            lines.push_back("def load_" + name + "(value):");
            lines.push_back("    \"\"\"Loads the " + name + " for the given value.\"\"\"");
            lines.push_back("    if value is None:");
            lines.push_back("        return None");
            lines.push_back("    return value * " + std::to_string(1 + rng.below(9)));
            lines.push_back("");
        }
    } else if (ext == ".ts") {
        lines.push_back("import { store } from \"./store\";");
        lines.push_back("");
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::string name = std::string(rng.pick(NAMES)) + std::to_string(b);
            lines.push_back("export function update_" + name + "(value: number): number {");
            lines.push_back("  const next = store.get(\"" + name + "\") ?? 0;");
            lines.push_back("  return next + value * " + std::to_string(1 + rng.below(9)) + ";");
            lines.push_back("}");
            lines.push_back("");
        }
    } else {
        // Also the fallback for extensions not named above, such as ".h".
        lines.push_back("#include <string>");
        lines.push_back("#include <vector>");
        lines.push_back("");
        lines.push_back("namespace app {");
        lines.push_back("");
        for (std::size_t b = 0; b < blocks; ++b) {
            const std::string name = std::string(rng.pick(NAMES)) + "_" + std::to_string(b);
            lines.push_back("int compute_" + name + "(int value) {");
            lines.push_back("    // Keeps the " + name + " within its bounds.");
            lines.push_back("    if (value < 0) return 0;");
            lines.push_back("    return value * " + std::to_string(1 + rng.below(9)) + ";");
            lines.push_back("}");
            lines.push_back("");
        }
        lines.push_back("} // namespace app");
    }
    return lines;
}

// Ends the last line with a newline too, so the text has exactly as many newlines as lines.
std::string join(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

// The changed version: a few lines edited, a block added, a few lines removed. The 1-based
// lines the changes touch, on the new side and on the old.
struct Edited {
    std::vector<std::string> lines;
    // Positions in `lines`, ascending, of both edited and inserted lines.
    std::vector<std::int64_t> new_lines;
    // Positions in the base text: two neighbouring lines, or none when the file is too short to
    // lose any.
    std::vector<std::int64_t> removed_old_lines;
};

Edited edit(const std::vector<std::string>& base, Rng& rng) {
    Edited out;
    const std::size_t n = base.size();
    // Removal starts between index 6 and n - 5, so the pair stays clear of both ends: 13 lines
    // allow 6 to 8. For 12 lines or fewer the value is `n`, which the loop never reaches, and no
    // number is drawn.
    const std::size_t removed_at = n > 12 ? 6 + rng.below(n - 10) : n;
    for (std::size_t i = 0; i < n; ++i) {
        if (i == removed_at || i == removed_at + 1) {
            out.removed_old_lines.push_back(static_cast<std::int64_t>(i + 1));
            continue;
        }
        std::string line = base[i];
        // Touches indexes 3, 14, 25 and so on. Empty lines are left alone, and removed ones never
        // get here.
        if (i % 11 == 3 && !line.empty()) {
            line += line.back() == ';' ? "  // checked" : " (updated)";
            out.new_lines.push_back(static_cast<std::int64_t>(out.lines.size() + 1));
        }
        out.lines.push_back(std::move(line));
        // Adds three lines after the middle one. The `continue` above also skips this block when
        // the middle line is one of the removed two.
        if (i == n / 2) {
            for (const char* added : {"", "// A new step keeps the order stable.", "// See the guide."}) {
                out.lines.emplace_back(added);
                out.new_lines.push_back(static_cast<std::int64_t>(out.lines.size()));
            }
        }
    }
    return out;
}

constexpr std::array<std::string_view, 10> REMARKS = {
    "Could this read the value once and reuse it? It is computed twice on this path.",
    "Nice, this is much easier to follow than the old loop.",
    "I think this misses the empty case: what happens when the list has no entries?",
    "Let's keep the old name until the migration lands, callers outside this repo use it.",
    "This allocates on every call; a small cache would help on large inputs.",
    "Please add a test for the boundary here, it broke twice last quarter.",
    "Is the ordering guaranteed? The caller sorts again afterwards.",
    "nit: the comment says *bytes* but the unit is characters.",
    "Good catch. I checked the other call sites and they are fine.",
    "Can we log this at debug level instead? It floods the console in CI."};
constexpr std::array<std::string_view, 6> REPLIES = {
    "Done in the latest commit.", "Good point, fixed.", "I'd rather keep it as is for now: see the issue.",
    "Agreed. :+1:", "Moved it into a helper so both paths share it.", "Resolved after the rebase."};

// Where a thread can be placed. `line` counts in the old text when `left` is set and in the new
// text otherwise; an absent `start_line` means a single line.
struct ThreadTarget {
    std::string path;
    std::int64_t line = 0;
    std::optional<std::int64_t> start_line;
    bool left = false;
};

// Writes one review comment object. An empty `reply_to` marks the root of a thread, which alone
// carries `line` and `start_line`; replies write null there and keep the position in
// `original_line`.
void write_comment(api::JsonWriter& w, std::uint64_t id, std::optional<std::uint64_t> reply_to,
                   const ThreadTarget& target, const std::string& login, const std::string& body,
                   const std::string& created, const std::string& head) {
    w.begin_object();
    api::json_write_field_integer(w, "id", id);
    api::json_write_field_str(w, "node_id", "PRRC_" + std::to_string(id));
    w.key("reactions");
    w.begin_array();
    w.end_array();
    api::json_write_field_str(w, "diff_hunk", "@@ -1,4 +1,5 @@");
    api::json_write_field_str(w, "path", target.path);
    api::json_write_field_str(w, "commit_id", head);
    api::json_write_field_str(w, "original_commit_id", head);
    w.key("in_reply_to_id");
    if (reply_to) w.value_u64(*reply_to);
    else w.value_null();
    w.key("user");
    w.begin_object();
    api::json_write_field_str(w, "login", login);
    w.key("avatar_url");
    w.value_null();
    w.end_object();
    api::json_write_field_str(w, "body", body);
    api::json_write_field_str(w, "created_at", created);
    api::json_write_field_str(w, "updated_at", created);
    w.key("start_line");
    if (target.start_line && !reply_to) w.value_i64(*target.start_line);
    else w.value_null();
    w.key("line");
    if (!reply_to) w.value_i64(target.line);
    else w.value_null();
    w.key("original_line");
    w.value_i64(target.line);
    api::json_write_field_str(w, "side", target.left ? "LEFT" : "RIGHT");
    w.end_object();
}

} // namespace

// `o` must be the options `f` was generated from: the two refs are recomputed from them and have
// to equal the shas in the fixture's replies. If the files reply cannot be parsed, the result is
// empty, and serving or writing it adds no route.
PrChangesFixture generate_pr_changes_fixture(const PrFixtureOptions& o, const PrFixture& f) {
    PrChangesFixture out;
    const std::string head = pr_head_sha(o);
    const std::string base = pr_base_sha(o);
    auto files = api::json_read_document<api::GithubPullRequestFilesResponse>(f.files);
    if (!files) return out;
    Rng rng(o.seed * 7919 + 3);
    std::vector<ThreadTarget> targets;
    std::vector<std::pair<std::string, std::size_t>> permalink_files; // path, lines
    for (std::size_t i = 0; i < files->files.size(); ++i) {
        const auto& file = files->files[i];
        const std::vector<std::string> lines = file_lines(file.filename, rng);
        // Runs before the status is looked at. Leaving it out for added or removed files would
        // shift the draws, and with them the text of the files that follow.
        const Edited edited = edit(lines, rng);
        const std::string& status = file.status;
        // An added file exists only at the head and a removed one only at the base, so each gets
        // one text and no thread. The other statuses get both versions.
        if (status == "added") {
            out.texts.push_back({file.filename, head, join(lines)});
        } else if (status == "removed") {
            out.texts.push_back({file.filename, base, join(lines)});
        } else {
            // A rename keeps its old text under the old path. The kind of text was chosen by the
            // new name, as the old one may have another extension.
            const std::string old_path =
                status == "renamed" ? file.previous_filename.value_or(file.filename) : file.filename;
            out.texts.push_back({old_path, base, join(lines)});
            out.texts.push_back({file.filename, head, join(edited.lines)});
            if (!edited.new_lines.empty()) {
                ThreadTarget t;
                t.path = file.filename;
                t.line = edited.new_lines[rng.below(edited.new_lines.size())];
                if (targets.size() % 3 == 1 && t.line > 2) t.start_line = t.line - 2;
                // Every fifth target moves to the old side if lines were removed. The range is
                // dropped because it was counted on the new side.
                if (targets.size() % 5 == 4 && !edited.removed_old_lines.empty()) {
                    t.line = edited.removed_old_lines.front();
                    t.start_line.reset();
                    t.left = true;
                }
                targets.push_back(t);
            }
            // The line count of the head version, as the permalinks below point at the head.
            permalink_files.emplace_back(file.filename, edited.lines.size());
        }
    }

    // Threads on files spread over the list.
    const std::size_t threads = std::min(o.review_threads, targets.size());
    // Spreads the threads: 100 targets and 8 threads give step 12, so targets 0, 12, up to 84. The
    // two guards avoid a division by zero and a step of 0.
    const std::size_t step = threads ? std::max<std::size_t>(targets.size() / threads, 1) : 1;
    api::JsonWriter w;
    w.begin_array();
    constexpr std::array<std::string_view, 6> LOGINS = {"alice", "bob", "carol", "dmitri", "ada", "eun-ji"};
    for (std::size_t t = 0; t < threads; ++t) {
        const ThreadTarget& target = targets[(t * step) % targets.size()];
        // Ids lie ten apart and a thread has at most three replies, so they cannot overlap: thread
        // 3 uses 7000030 to 7000033.
        const std::uint64_t root = 7'000'000 + t * 10;
        std::string body(REMARKS[t % REMARKS.size()]);
        if (t % 4 == 1)
            body += "\n\n```suggestion\n    return value * 2;\n```";
        // The remainder of `t` by 4 picks the extra: none, a suggestion, a permalink, a task list.
        // It is also the number of replies.
        if (t % 4 == 2 && !permalink_files.empty()) {
            const auto& [path, count] = permalink_files[(t * 13) % permalink_files.size()];
            // Keeps the three linked lines inside the file: 30 lines give a start of 1 to 27, so
            // the end is at most 29. The `max` stops the unsigned subtraction from wrapping for
            // very short files.
            const std::size_t first = 1 + rng.below(std::max<std::size_t>(count, 4) - 3);
            body += "\n\nThe same pattern is here:\nhttps://github.com/" + o.owner + "/" + o.repo +
                    "/blob/" + head + "/" + path + "#L" + std::to_string(first) + "-L" +
                    std::to_string(first + 2);
        }
        if (t % 4 == 3) body += "\n\n- [ ] rename the variable\n- [x] keep the old overload";
        // Days run from 10 to 27, so they need no zero padding. Replies follow the 09:00 root at
        // 11:30, 12:30 and 13:30.
        const std::string day = "2026-02-" + std::to_string(10 + t % 18) + "T";
        write_comment(w, root, std::nullopt, target, std::string(LOGINS[t % LOGINS.size()]), body,
                      day + "09:00:00Z", head);
        const std::size_t replies = t % 4;
        // Replies form a chain: each names the comment just before it, not the root, so 7000033
        // answers 7000032.
        for (std::size_t r = 1; r <= replies; ++r)
            write_comment(w, root + r, root + r - 1, target,
                          std::string(LOGINS[(t + r) % LOGINS.size()]),
                          std::string(REPLIES[(t + r) % REPLIES.size()]),
                          day + std::to_string(10 + r) + ":30:00Z", head);
    }
    w.end_array();
    // The generated conversation ends with its review comments: they are replaced.
    const std::string key = "\"review_comments\"";
    // Keeps the text up to the colon after the last such key, adds the new array and closes the
    // two objects still open. This relies on `conversation_reply` writing "review_comments" last;
    // a field written after it would be lost. Without the key, `conversation` stays empty.
    const auto at = f.conversation.rfind(key);
    if (at != std::string::npos) {
        const auto colon = f.conversation.find(':', at + key.size());
        out.conversation = f.conversation.substr(0, colon + 1) + w.take() + "}}";
    }
    return out;
}

namespace {

std::string content_reply(const std::string& text) {
    api::JsonWriter w;
    w.begin_object();
    api::json_write_field_str(w, "content", text);
    w.end_object();
    return w.take();
}

} // namespace

// Has to run after `serve_pr_fixture`, since the later route wins. A modified file gets two routes
// with the same path, told apart by `ref`. An empty conversation leaves the fixture's own in
// place.
void serve_pr_changes_fixture(FakeBackend& backend, const PrChangesFixture& changes,
                              std::uint64_t number) {
    for (const auto& t : changes.texts)
        backend.on("GET", "/github/file?path=" + t.path + "&ref=" + t.ref,
                   FakeReply(200, content_reply(t.text)));
    if (!changes.conversation.empty())
        backend.on("GET", "/github/pr/" + std::to_string(number) + "/conversation",
                   FakeReply(200, changes.conversation));
}

// Has to run after `write_pr_fixture_dir`, which rewrites routes.txt from scratch and would drop
// the lines appended here. The pull request number in each file name lets several pull requests
// share one folder.
std::string write_pr_changes_fixture_dir(const std::string& dir, const PrChangesFixture& changes,
                                         std::uint64_t number) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(fs::path(dir) / "files", ec);
    if (ec) return "cannot create " + dir + "/files: " + ec.message();
    std::ofstream routes(fs::path(dir) / "routes.txt", std::ios::app);
    if (!routes) return "cannot append to " + dir + "/routes.txt";
    const std::string n = std::to_string(number);
    std::size_t i = 0;
    for (const auto& t : changes.texts) {
        // The running index names the reply, not the path, so both versions of a file fit side by
        // side: files/pr_42_0.json, files/pr_42_1.json.
        const std::string name = "files/pr_" + n + "_" + std::to_string(i++) + ".json";
        std::ofstream(fs::path(dir) / name, std::ios::binary) << content_reply(t.text);
        routes << "GET /github/file?path=" << t.path << "&ref=" << t.ref << " 200 " << name << "\n";
    }
    if (!changes.conversation.empty()) {
        const std::string name = "pr_" + n + "_changes_conversation.json";
        std::ofstream(fs::path(dir) / name, std::ios::binary) << changes.conversation;
        routes << "GET /github/pr/" << n << "/conversation 200 " << name << "\n";
    }
    return routes ? std::string() : "cannot write the routes of " + dir;
}

} // namespace nubex::test
