/*
 * Generates the JSON replies a backend would give for a pull request, from a `PrFixtureOptions`
 * alone, and either registers them on a `FakeBackend` or writes them with a route table into a
 * folder. Each reply has its own builder, which streams into a `JsonWriter` in output order. The
 * builders share no state: what must agree between replies, such as shas, file paths and titles,
 * is recomputed from the options by small helpers that give the same answer each time. Replies
 * that need random content start their own `Rng` with their own seed offset, so a change in one
 * leaves the others as they were.
 */
#include "support/pr_fixtures.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "api/json_writer.h"
#include "support/fake_backend.h"
#include "support/fixture_rng.h"

namespace nubex::test {

namespace {

// Each fixture draws its own stream.
class Rng : public FixtureRng {
public:
    // The salt differs from the one of the changes fixture, so equal seeds do not repeat its
    // numbers. Being nonzero, it also keeps seed 0 from starting the generator at 0, a state it
    // could not leave.
    explicit Rng(std::uint64_t seed) : FixtureRng(seed, 0x632BE59BD9B4E019ull) {}
};

// The order matters. Commits take their authors from the first three, and reviews, review comments
// and the filter options use the first six, so the bot and the last login appear only on issue
// comments.
constexpr std::array<std::string_view, 8> LOGINS = {"alice", "bob", "carol", "dmitri", "eun-ji",
                                                    "fatima", "renovate[bot]", "ada"};
constexpr std::array<std::string_view, 10> VERBS = {"Fix", "Add", "Refactor", "Remove", "Speed up",
                                                    "Document", "Rename", "Split", "Guard", "Cache"};
constexpr std::array<std::string_view, 12> THINGS = {
    "the theme store",     "settings toggle", "diff renderer",   "crash on empty repository",
    "login redirect",      "search index",    "file tree order", "unicode paths",
    "notification badge",  "merge button",    "API client retry", "startup time"};
// Cycled by file index together with `EXTENSIONS`. With 10 folders and 8 extensions, the same pair
// comes back after 40 files.
constexpr std::array<std::string_view, 10> FOLDERS = {"src/app", "src/ui/widgets", "src/core",
                                                      "src/api/records", "tests/ui", "tests/core",
                                                      "docs/guide", "scripts", "assets/icons",
                                                      "src/ui/theme"};
constexpr std::array<std::string_view, 8> EXTENSIONS = {".cpp", ".h", ".ts", ".py",
                                                        ".md",  ".json", ".css", ".svg"};
// `files_reply` picks from this by position, so the order is fixed.
constexpr std::array<std::string_view, 4> STATUSES = {"modified", "added", "removed", "renamed"};
constexpr std::array<std::string_view, 8> REACTIONS = {"THUMBS_UP", "HEART",  "HOORAY", "ROCKET",
                                                       "EYES",      "LAUGH", "CONFUSED",
                                                       "THUMBS_DOWN"};

// A 32 x 20 gradient, so descriptions carry a picture that loads without the network.
constexpr std::string_view PICTURE =
    "data:image/png;base64,"
    "iVBORw0KGgoAAAANSUhEUgAAACAAAAAUCAIAAABj86gYAAAEaElEQVR42g3NEcOEMACA4TAIwmEQHA6DIBwGQTg8CMJh"
    "EITDIAiHBy+EwyA4HB4EYRh+3/MHniiKiCPSCBGRRbwiZEQRUUWoiDqijdAR74g+wkQMEVOEjZgj1ggX8YnYInzEHvGN"
    "CBG/iCvijngioighTkgTREKW8EqQCUVClaAS6oQ2QSe8E/oEkzAkTAk2YU5YE1zCJ2FL8Al7wjchJPwSroQ74Un+A0Es"
    "SAVCkAleAikoBJVACWpBK9CCt6AXGMEgmARWMAtWgRN8BJvAC3bBVxAEP8EluAWP+A9y4pw0R+RkOa8cmVPkVDkqp85p"
    "c3TOO6fPMTlDzpRjc+acNcflfHK2HJ+z53xzQs4v58q5c578P5DEklQiJJnkJZGSQlJJlKSWtBIteUt6iZEMkkliJbNk"
    "lTjJR7JJvGSXfCVB8pNcklvyyP+gJC5JS0RJVvIqkSVFSVWiSuqStkSXvEv6ElMylEwltmQuWUtcyadkK/Ele8m3JJT8"
    "Sq6Su+Qp/wNFrEgVQpEpXgqpKBSVQilqRavQireiVxjFoJgUVjErVoVTfBSbwit2xVcRFD/FpbgVj/oPGuKGtEE0ZA2v"
    "BtlQNFQNqqFuaBt0w7uhbzANQ8PUYBvmhrXBNXwatgbfsDd8G0LDr+FquBue5j/QxJpUIzSZ5qWRmkJTaZSm1rQarXlr"
    "eo3RDJpJYzWzZtU4zUezabxm13w1QfPTXJpb8+j/oCPuSDtER9bx6pAdRUfVoTrqjrZDd7w7+g7TMXRMHbZj7lg7XMen"
    "Y+vwHXvHtyN0/Dqujrvj6f4DQ2xIDcKQGV4GaSgMlUEZakNr0Ia3oTcYw2CYDNYwG1aDM3wMm8EbdsPXEAw/w2W4DY/5"
    "D0bikXREjGQjrxE5UoxUI2qkHmlH9Mh7pB8xI8PINGJH5pF1xI18RrYRP7KPfEfCyG/kGrlHnvE/sMSW1CIsmeVlkZbC"
    "UlmUpba0Fm15W3qLsQyWyWIts2W1OMvHslm8Zbd8LcHys1yW2/LY/2AhXkgXxEK28FqQC8VCtaAW6oV2QS+8F/oFszAs"
    "TAt2YV5YF9zCZ2Fb8Av7wnchLPwWroV74Vn+A0fsSB3CkTleDukoHJVDOWpH69COt6N3GMfgmBzWMTtWh3N8HJvDO3bH"
    "1xEcP8fluB2P+w8ghhQEZPACCQVUoKCGFjS8oQcDA0xgYYYVHHxgAw87fCHADy644eE/8MSe1CM8meflkZ7CU3mUp/a0"
    "Hu15e3qP8QyeyWM9s2f1OM/Hs3m8Z/d8PcHz81ye2/P4/+AgPkgPxEF28DqQB8VBdaAO6oP2QB+8D/oDczAcTAf2YD5Y"
    "D9zB52A78Af7wfcgHPwOroP74Dn+g0AcSAMikAVeARkoAlVABepAG9CBd6APmMAQmAI2MAfWgAt8AlvAB/bANxACv8AV"
    "uANP+A9O4pP0RJxkJ68TeVKcVCfqpD5pT/TJ+6Q/MSfDyXRiT+aT9cSdfE62E3+yn3xPwsnv5Dq5T56TP+27FT2lYtdr"
    "AAAAAElFTkSuQmCC";

// Text that is hard to lay out: a right-to-left override (U+202E) around Hebrew, ended by U+202C,
// then a zero-width space, a zero-width joiner inside a word, and an "e" with two combining
// accents. Its byte count, its code points and its visible characters all differ.
constexpr std::string_view HOSTILE = " \u202Eשלום עולם\u202C \u200Bzero\u200Dwidth e\u0301\u0301";

// ISO time of day `minute` minutes after the pull request was opened.
std::string stamp(std::size_t minute) {
    // Counts in months of 28 days, so that every date exists. Minute 45000 is day 31 from the
    // start, which gives 2026-02-04T06:00:00Z. The year is fixed: after 12 such months, 483840
    // minutes, the dates start over, and up to there they sort as text in time order. The moduli
    // keep each field at two digits, so the 20 characters fit the buffer.
    const std::size_t day = 1 + (minute / (24 * 60)) % 28;
    const std::size_t month = 1 + (minute / (28 * 24 * 60)) % 12;
    const std::size_t hour = (minute / 60) % 24;
    const std::size_t min = minute % 60;
    char text[32];
    std::snprintf(text, sizeof text, "2026-%02zu-%02zuT%02zu:%02zu:00Z", month, day, hour, min);
    return text;
}

// With `hostile` set, about one text in three gets the hostile tail. That test takes a draw only
// when `hostile` is set, so switching it on also changes the texts that follow.
std::string summary(Rng& rng, bool hostile) {
    std::string text = std::string(rng.pick(VERBS)) + " " + std::string(rng.pick(THINGS));
    if (hostile && rng.below(3) == 0) text += HOSTILE;
    return text;
}

// Cycles through five Markdown shapes by `index`: inline code, a table, a code block with an issue
// reference, a quote and a task list. Only the first draws from `rng`, so moving an index to or
// from that shape shifts the later draws of the caller.
std::string comment_body(Rng& rng, std::size_t index, const PrFixtureOptions& o) {
    switch (index % 5) {
    case 0:
        return "Looks good to me :+1: — one question about `" + std::string(rng.pick(THINGS)) +
               "`: does it handle an empty list?";
    case 1:
        return "I measured it before and after:\n\n| case | before | after |\n|---|---:|---:|\n"
               "| cold start | 840 ms | 410 ms |\n| warm start | 120 ms | 95 ms |\n\n"
               "So roughly **2x** on the cold path 🎉";
    case 2:
        // Refers to the pull request before this one; number 1 refers to itself, as there is no
        // #0.
        return "Could we keep the old name as an alias?\n\n```cpp\n"
               "// keeps old callers building\nusing ThemeStore = Theme;\n```\n\nSee #" +
               std::to_string(o.number > 1 ? o.number - 1 : 1) + " for the history.";
    case 3:
        return "> Adds a toggle to the settings page.\n\nNit: the toggle is not reachable with the "
               "keyboard. 🙏" + std::string(o.hostile_text ? HOSTILE : "");
    default:
        return "Rebased on `main`, the failing check was a flaky test (`tests/ui/tree_test.cpp`).\n\n"
               "- [x] rebased\n- [x] re-ran CI\n- [ ] update the changelog";
    }
}

// Markdown of every common kind, repeated until `body` is `bytes` long.
void grow_body(std::string& body, std::size_t bytes) {
    // Adds whole parts and never cuts one, so tables and code fences stay closed and the body can
    // end up longer than `bytes` by less than one part. A body that is already long enough, or
    // `bytes` of 0, adds nothing. The length is in bytes, not characters.
    for (std::size_t i = 0; body.size() < bytes; ++i) {
        body += "\n\n### Part " + std::to_string(i) +
                "\n\nThe **reader** keeps its place while the `writer` appends; see the list:\n\n"
                "- one item with *emphasis*\n- another with a [link](https://example.com/" +
                std::to_string(i) + ")\n\n```cpp\nint part_" + std::to_string(i) +
                "() { return " + std::to_string(i) + "; }\n```\n\n"
                "| column | value |\n|---|---|\n| a | " + std::to_string(i) + " |";
    }
}

// The pull request body, with one sample each of many Markdown features. The subject is picked by
// seed exactly as in `make_title`, so a default title and the body speak of the same thing.
std::string description(const PrFixtureOptions& o) {
    std::string body =
        "## Summary\n\nThis pull request reworks **" + std::string(THINGS[o.seed % THINGS.size()]) +
        "** so that it no longer blocks the UI thread, and adds tests for the empty and the very "
        "large case. 🚀\n\n"
        "> [!NOTE]\n> The old settings key stays readable; nothing is migrated.\n\n"
        "## Changes\n\n"
        "1. Move the blocking read to the pool.\n2. Keep the last snapshot on screen while the new "
        "one loads.\n3. Drop replies that belong to an older request.\n\n"
        "```cpp\nvoid Store::reload() {\n    const auto gen = ++generation_;\n"
        "    task_ = fw::spawn_blocking([path = path_] { return read_all(path); })\n"
        "                .then(this, [this, gen](Result<Snapshot> r) {\n"
        "                    if (gen != generation_) return; // superseded\n"
        "                    apply(std::move(r));\n                });\n}\n```\n\n"
        "| metric | before | after |\n|:--|--:|--:|\n| first paint | 310 ms | 120 ms |\n"
        "| memory | 410 MB | 260 MB |\n| dropped frames | 14 | 0 |\n\n"
        "![gradient](" + std::string(PICTURE) + ")\n\n"
        "Fixes #" + std::to_string(o.number + 1) + ", follows up on https://github.com/" + o.owner +
        "/" + o.repo + "/pull/" + std::to_string(o.number > 1 ? o.number - 1 : 2) + ".\n\n"
        "https://github.com/" + o.owner + "/" + o.repo +
        "/blob/0123456789abcdef0123456789abcdef01234567/src/core/store.cpp#L10-L14\n\n"
        "Thanks @alice and @bob :tada: ✨";
    if (o.hostile_text) body += "\n\n" + std::string(HOSTILE);
    // Growing comes last, so the fixed part stays at the top whatever the length.
    grow_body(body, o.long_body_bytes);
    return body;
}

// A user object under `key`. The avatar is null, so the reply names no picture to fetch.
void write_user(api::JsonWriter& w, std::string_view key, std::string_view login) {
    w.key(key);
    w.begin_object();
    api::json_write_field_str(w, "login", login);
    w.key("avatar_url");
    w.value_null();
    w.end_object();
}

void write_repository(api::JsonWriter& w, std::string_view key, const PrFixtureOptions& o) {
    w.key(key);
    w.begin_object();
    api::json_write_field_str(w, "owner", o.owner);
    api::json_write_field_str(w, "repo", o.repo);
    w.end_object();
}

// Writes 0 to 2 reactions with counts from 1 to 5. It takes one draw for the number and three per
// reaction, so the draws used vary from call to call, and adding or moving a call changes all that
// the same `rng` produces later.
void write_reactions(api::JsonWriter& w, Rng& rng) {
    w.key("reactions");
    w.begin_array();
    const std::size_t n = rng.below(3);
    for (std::size_t i = 0; i < n; ++i) {
        w.begin_object();
        api::json_write_field_str(w, "content", REACTIONS[(i + rng.below(4)) % REACTIONS.size()]);
        api::json_write_field_integer(w, "count", 1 + rng.below(5));
        api::json_write_field_bool(w, "viewer_has_reacted", rng.below(2) == 0);
        w.end_object();
    }
    w.end_array();
}

// Starts a new generator per call, so a sha depends on seed and index alone and any reply can name
// a commit without a shared list. Commits use their position as index and the base uses 100000,
// which fits as long as there are fewer commits than that. Seeds are spaced by 1000003, so index 5
// of seed 1 starts from 1000008 and seed 2 begins at 2000006.
std::string sha_for(std::uint32_t seed, std::size_t index) {
    Rng rng(seed * 1000003ull + index);
    return rng.hex(40);
}

// Like `sha_for`, a pure function of seed and index, so the file list and the review comments
// arrive at the same path independently. Index 18 gives folder "assets/icons", a subfolder because
// 18 divides by 3, and a name ending in "_18.ts".
std::string file_path(const PrFixtureOptions& o, std::size_t index) {
    static constexpr std::array<std::string_view, 16> WORDS = {
        "theme", "store",  "settings", "toggle", "diff",  "renderer", "tree",  "client",
        "retry", "index",  "badge",    "startup", "paths", "cache",   "login", "search"};
    Rng rng(o.seed * 7919ull + index);
    std::string path = std::string(FOLDERS[index % FOLDERS.size()]);
    if (index % 3 == 0) path += "/" + std::string(rng.pick(WORDS));
    path += "/" + std::string(rng.pick(WORDS)) + "_" + std::string(rng.pick(WORDS));
    // Keeps paths unique. Below 16 no two indexes share both folder and extension; above that the
    // index in the name tells them apart.
    if (index >= WORDS.size()) path += "_" + std::to_string(index);
    path += EXTENSIONS[index % EXTENSIONS.size()];
    return path;
}

// Shared by the details and the search reply, so both show the same title. A `title_length` above
// 0 repeats the title and cuts it to exactly that many bytes: "Fix" with 10 gives "Fix Fix Fi". A
// length of 0 leaves the title alone.
std::string make_title(const PrFixtureOptions& o) {
    std::string title = o.title ? *o.title : "Rework " + std::string(THINGS[o.seed % THINGS.size()]) +
                                                 " so it never blocks the UI thread";
    if (o.hostile_text) title += HOSTILE;
    if (o.title_length > 0) {
        // The added space keeps the unit from being empty, without which an empty title would make
        // the loop below endless.
        const std::string unit = title + " ";
        title.clear();
        while (title.size() < o.title_length) title += unit;
        title.resize(o.title_length);
    }
    return title;
}

// Most totals here are computed from the options rather than counted, so they have to follow the
// rules by which the other builders fill their lists.
std::string details_reply(const PrFixtureOptions& o, const std::string& head_sha) {
    Rng rng(o.seed);
    api::JsonWriter w;
    w.begin_object();
    w.key("pullRequest");
    w.begin_object();
    api::json_write_field_str(w, "node_id", "PR_node_" + std::to_string(o.number));
    write_reactions(w, rng);
    api::json_write_field_integer(w, "number", o.number);
    api::json_write_field_str(w, "title", make_title(o));
    // A merged pull request is reported as closed as well; `merged_at` is what sets it apart.
    api::json_write_field_str(w, "state", o.closed || o.merged ? "closed" : "open");
    api::json_write_field_bool(w, "draft", o.draft);
    api::json_write_field_str(w, "created_at", stamp(0));
    api::json_write_field_str(w, "updated_at", stamp(o.commits * 30 + 60));
    w.key("merged_at");
    if (o.merged) w.value_text(stamp(o.commits * 30 + 90));
    else w.value_null();
    api::json_write_field_str(w, "merge_base_sha", sha_for(o.seed, 100000));
    // Equal to the merge base, so the base branch has not moved since this one started. The first
    // commit names the same sha as its parent.
    api::json_write_field_str(w, "base_sha", sha_for(o.seed, 100000));
    api::json_write_field_str(w, "head_sha", head_sha);
    api::json_write_field_str(w, "base_ref_name", "main");
    api::json_write_field_str(w, "head_ref_name", "feature/rework-" + std::to_string(o.number));
    api::json_write_field_str(w, "body", description(o));
    w.key("author");
    w.begin_object();
    api::json_write_field_str(w, "login", "alice");
    w.key("avatar_url");
    w.value_null();
    api::json_write_field_bool(w, "is_bot", false);
    w.end_object();
    w.key("assignees");
    w.begin_array();
    w.begin_object();
    api::json_write_field_str(w, "login", "alice");
    w.key("avatar_url");
    w.value_null();
    w.end_object();
    w.end_array();
    w.key("requested_reviewers");
    w.begin_array();
    // Runs once more than `extra_reviewers`: "bob" is always asked, and the extra ones are
    // numbered from 1.
    for (std::size_t i = 0; i <= o.extra_reviewers; ++i) {
        w.begin_object();
        std::string login = i == 0 ? "bob" : "reviewer-" + std::to_string(i);
        // Reviewers 5, 15, 25 and so on get a very long login in place of the short one.
        if (i % 10 == 5) login = "platform-infrastructure-and-developer-experience-team-" + std::to_string(i);
        api::json_write_field_str(w, "login", login);
        w.key("avatar_url");
        w.value_null();
        w.end_object();
    }
    w.end_array();
    api::json_write_field_integer(w, "comments", o.issue_comments);
    // A thread is a root and its replies: 50 threads with 3 replies make 200 comments, as many as
    // `conversation_reply` writes.
    api::json_write_field_integer(w, "review_comments", o.review_threads * (1 + o.replies_per_thread));
    api::json_write_field_integer(w, "commits", o.commits);
    api::json_write_field_integer(w, "additions", o.files * 37);
    api::json_write_field_integer(w, "deletions", o.files * 11);
    api::json_write_field_integer(w, "changed_files", o.files);
    w.key("labels");
    w.begin_array();
    for (const auto& [name, color] : {std::pair{"ui", "1d76db"}, std::pair{"performance", "fbca04"},
                                      std::pair{"needs review", "d93f0b"}}) {
        w.begin_object();
        api::json_write_field_str(w, "name", name);
        api::json_write_field_str(w, "color", color);
        w.end_object();
    }
    w.end_array();
    write_repository(w, "repository", o);
    // The head repository is the base repository, so the pull request does not come from a fork.
    write_repository(w, "head_repository", o);
    w.end_object();
    w.end_object();
    return w.take();
}

// Lists commits from oldest to newest as one straight line: each names the one before it as
// parent, and the first names the base. The last is therefore the head that `pr_head_sha` returns.
std::string commits_reply(const PrFixtureOptions& o) {
    Rng rng(o.seed + 11);
    api::JsonWriter w;
    w.begin_object();
    w.key("commits");
    w.begin_array();
    for (std::size_t i = 0; i < o.commits; ++i) {
        w.begin_object();
        api::json_write_field_str(w, "sha", sha_for(o.seed, i));
        std::string message = summary(rng, o.hostile_text);
        // Every fourth message has a body after a blank line, the others only a subject.
        if (i % 4 == 0) message += "\n\nThe longer explanation of why this was needed.";
        api::json_write_field_str(w, "message", message);
        // Commits are written 30 minutes apart, and those with a commit time get it 5 minutes
        // after the author time.
        api::json_write_field_str(w, "authored_at", stamp(i * 30));
        // Every seventh commit has no commit time: it is placed by its author time.
        w.key("committed_at");
        if (i % 7 == 6) w.value_null();
        else w.value_text(stamp(i * 30 + 5));
        w.key("parent_sha");
        w.value_text(i == 0 ? sha_for(o.seed, 100000) : sha_for(o.seed, i - 1));
        write_user(w, "author", LOGINS[i % 3]);
        w.key("committer");
        w.value_null();
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

// Draws nothing itself: paths come from `file_path` and the status from the index, so the list for
// fewer files is a prefix of the list for more.
std::string files_reply(const PrFixtureOptions& o) {
    api::JsonWriter w;
    w.begin_object();
    w.key("files");
    w.begin_array();
    for (std::size_t i = 0; i < o.files; ++i) {
        // The first matching test wins. Indexes 0, 11 and 22 are added, 13 and 26 removed, 17 and
        // 34 renamed, and the rest modified. Index 143 divides by both 11 and 13 and counts as
        // added.
        const std::string_view status = STATUSES[i % 11 == 0 ? 1 : i % 13 == 0 ? 2 : i % 17 == 0 ? 3 : 0];
        w.begin_object();
        api::json_write_field_str(w, "filename", file_path(o, i));
        api::json_write_field_str(w, "status", status);
        api::json_write_field_str(w, "patch", "@@ -1,4 +1,5 @@\n context line\n-old line " +
                                                  std::to_string(i) + "\n+new line " +
                                                  std::to_string(i) + "\n+added line\n context\n");
        w.key("previous_filename");
        // The old name ends in ".old", so its extension no longer tells the kind of file.
        if (status == "renamed") w.value_text(file_path(o, i) + ".old");
        else w.value_null();
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

std::string checks_reply(const PrFixtureOptions& o, const std::string& head_sha) {
    api::JsonWriter w;
    std::size_t ok = 0, failed = 0, pending = 0;
    // Failure is tested first: 3, 8 and 13 fail, 4 and 11 are pending, and 18, which meets both
    // conditions, fails. Both loops below use this function, so the totals match the list.
    const auto state_of = [](std::size_t i) {
        return i % 5 == 3 ? "failure" : i % 7 == 4 ? "pending" : "success";
    };
    // A pass of its own, because the totals are written before the list they count.
    for (std::size_t i = 0; i < o.check_runs; ++i) {
        const std::string_view s = state_of(i);
        (s == "success" ? ok : s == "failure" ? failed : pending)++;
    }
    w.begin_object();
    w.key("checks");
    w.begin_object();
    api::json_write_field_str(w, "head_sha", head_sha);
    // One failure outweighs pending checks, and pending outweighs success. With no checks at all
    // the state is "success".
    api::json_write_field_str(w, "overall_state", failed ? "failure" : pending ? "pending" : "success");
    api::json_write_field_str(w, "required_state", failed ? "failure" : "success");
    api::json_write_field_integer(w, "total_checks", o.check_runs);
    api::json_write_field_integer(w, "successful_checks", ok);
    api::json_write_field_integer(w, "failed_checks", failed);
    api::json_write_field_integer(w, "pending_checks", pending);
    // The one required check is number 0, which `state_of` always makes a success, hence 1 passed
    // and none failed or pending. Without checks both counts are 0.
    api::json_write_field_integer(w, "required_checks_total", o.check_runs > 0 ? 1 : 0);
    api::json_write_field_integer(w, "required_checks_passed", o.check_runs > 0 ? 1 : 0);
    api::json_write_field_integer(w, "required_checks_failed", 0);
    api::json_write_field_integer(w, "required_checks_pending", 0);
    w.key("required_contexts");
    w.begin_array();
    if (o.check_runs > 0) w.value_text("check 0");
    w.end_array();
    w.key("missing_required_contexts");
    w.begin_array();
    w.end_array();
    api::json_write_field_bool(w, "requires_up_to_date_branch", false);
    w.key("actions_runs");
    w.begin_array();
    w.end_array();
    w.key("other_checks");
    w.begin_array();
    for (std::size_t i = 0; i < o.check_runs; ++i) {
        const std::string_view s = state_of(i);
        w.begin_object();
        api::json_write_field_integer(w, "id", 9000 + i);
        api::json_write_field_str(w, "name", "check " + std::to_string(i));
        // A pending check is still running, so its conclusion and its end time are null below. The
        // others end 10 minutes after they start.
        api::json_write_field_str(w, "status", s == "pending" ? "in_progress" : "completed");
        w.key("conclusion");
        if (s == "pending") w.value_null();
        else w.value_text(s);
        api::json_write_field_str(w, "state", s);
        api::json_write_field_str(w, "started_at", stamp(10 + i));
        w.key("completed_at");
        if (s == "pending") w.value_null();
        else w.value_text(stamp(20 + i));
        api::json_write_field_str(w, "html_url", "https://ci.example.test/runs/" + std::to_string(i));
        api::json_write_field_str(w, "details_url", "https://ci.example.test/runs/" + std::to_string(i));
        api::json_write_field_bool(w, "required", i == 0);
        api::json_write_field_str(w, "app_name", "Example CI");
        api::json_write_field_str(w, "app_slug", "example-ci");
        w.key("app_avatar_url");
        w.value_null();
        api::json_write_field_str(w, "title", s == "failure" ? "2 tests failed" : "All good");
        w.key("summary");
        w.value_null();
        w.key("text");
        w.value_null();
        api::json_write_field_integer(w, "annotations_count", s == "failure" ? 2 : 0);
        w.end_object();
    }
    w.end_array();
    w.key("legacy_statuses");
    w.begin_array();
    w.end_array();
    w.end_object();
    w.end_object();
    return w.take();
}

// Writes the issue comments, the reviews and the review comments of the pull request.
// "review_comments" has to stay the last key of the inner object: the changes fixture cuts the
// reply there and appends its own threads and the closing braces.
std::string conversation_reply(const PrFixtureOptions& o) {
    Rng rng(o.seed + 23);
    api::JsonWriter w;
    w.begin_object();
    w.key("conversation");
    w.begin_object();
    w.key("pull_request");
    w.begin_object();
    api::json_write_field_str(w, "node_id", "PR_node_" + std::to_string(o.number));
    write_reactions(w, rng);
    w.end_object();

    // Ids past 2^32, as GitHub's are.
    const std::uint64_t id_base = 4'300'000'000ull + o.number * 100'000ull;
    // Each pull request has 100,000 ids to itself: issue comments from 0, reviews from 10,000,
    // review comments from 20,000. For number 4242 the base is 4,724,200,000. More than 10,000
    // comments, counting the extra ones, would run into the reviews.
    w.key("issue_comments");
    w.begin_array();
    for (std::size_t i = 0; i < o.issue_comments; ++i) {
        w.begin_object();
        api::json_write_field_str(w, "node_id", "IC_" + std::to_string(i));
        write_reactions(w, rng);
        api::json_write_field_integer(w, "id", id_base + i);
        std::string body = comment_body(rng, i, o);
        // Only the first comment is made long; the others keep their normal size.
        if (i == 0) grow_body(body, o.long_body_bytes);
        api::json_write_field_str(w, "body", body);
        api::json_write_field_str(w, "created_at", stamp(i * 45 + 7));
        api::json_write_field_str(w, "updated_at", stamp(i * 45 + 7));
        write_user(w, "user", LOGINS[(i + 1) % LOGINS.size()]);
        w.end_object();
    }
    for (std::size_t i = 0; i < o.extra_comments.size(); ++i) {
        // Extra comments carry on the numbering, so ids, times and logins continue without a gap:
        // after 150 generated comments the first extra one is IC_150 at minute 150 * 45 + 7 =
        // 6757.
        const std::size_t n = o.issue_comments + i;
        w.begin_object();
        api::json_write_field_str(w, "node_id", "IC_" + std::to_string(n));
        write_reactions(w, rng);
        api::json_write_field_integer(w, "id", id_base + n);
        api::json_write_field_str(w, "body", o.extra_comments[i]);
        api::json_write_field_str(w, "created_at", stamp(n * 45 + 7));
        api::json_write_field_str(w, "updated_at", stamp(n * 45 + 7));
        write_user(w, "user", LOGINS[(n + 1) % LOGINS.size()]);
        w.end_object();
    }
    w.end_array();

    constexpr std::array<std::string_view, 3> REVIEW_STATES = {"APPROVED", "COMMENTED",
                                                               "CHANGES_REQUESTED"};
    w.key("reviews");
    w.begin_array();
    for (std::size_t i = 0; i < o.reviews; ++i) {
        w.begin_object();
        api::json_write_field_str(w, "node_id", "RV_" + std::to_string(i));
        write_reactions(w, rng);
        api::json_write_field_integer(w, "id", id_base + 10'000 + i);
        // Reviews alternate between an empty body and a text, while the state cycles through three
        // values, so all six combinations occur within six reviews.
        api::json_write_field_str(w, "body", i % 2 ? comment_body(rng, i + 2, o) : "");
        api::json_write_field_str(w, "state", REVIEW_STATES[i % REVIEW_STATES.size()]);
        api::json_write_field_str(w, "submitted_at", stamp(i * 90 + 20));
        // Reviews are spread over the commits in turn. With no commits the index is 0, the same
        // fallback as in `pr_head_sha`.
        api::json_write_field_str(w, "commit_id", sha_for(o.seed, o.commits ? (i % o.commits) : 0));
        api::json_write_field_str(w, "html_url", "https://github.com/" + o.owner + "/" + o.repo +
                                                     "/pull/" + std::to_string(o.number) +
                                                     "#pullrequestreview-" + std::to_string(i));
        write_user(w, "user", LOGINS[(i + 2) % 6]);
        w.end_object();
    }
    w.end_array();

    w.key("review_comments");
    w.begin_array();
    for (std::size_t t = 0; t < o.review_threads; ++t) {
        // A hundred ids per thread leave room for a root and 99 replies, and 800 threads fill the
        // range of one pull request. Thread 2, reply 1 is the base plus 20,201.
        const std::uint64_t root = id_base + 20'000 + t * 100;
        // Takes every seventh file, wrapping around at the end, so the threads are spread over the
        // list and their paths occur in it. The `max` avoids a division by zero when there are no
        // files.
        const std::string path = file_path(o, (t * 7) % std::max<std::size_t>(o.files, 1));
        // Starts with the root at 0, so it runs `replies_per_thread` + 1 times.
        for (std::size_t r = 0; r <= o.replies_per_thread; ++r) {
            w.begin_object();
            api::json_write_field_str(w, "node_id", "RC_" + std::to_string(t) + "_" + std::to_string(r));
            write_reactions(w, rng);
            api::json_write_field_integer(w, "id", root + r);
            api::json_write_field_integer(w, "pull_request_review_id", id_base + 10'000);
            api::json_write_field_str(w, "diff_hunk", "@@ -1,4 +1,5 @@\n context line\n+new line");
            api::json_write_field_str(w, "path", path);
            api::json_write_field_integer(w, "position", 3);
            api::json_write_field_integer(w, "original_position", 3);
            // The comments were made on the first commit and now stand on the last one.
            api::json_write_field_str(w, "commit_id", sha_for(o.seed, o.commits ? o.commits - 1 : 0));
            api::json_write_field_str(w, "original_commit_id", sha_for(o.seed, 0));
            w.key("in_reply_to_id");
            // Replies all name the root, unlike in the changes fixture, where each names the
            // comment before it.
            if (r == 0) w.value_null();
            else w.value_u64(root);
            write_user(w, "user", LOGINS[(t + r) % 6]);
            api::json_write_field_str(w, "body", comment_body(rng, t + r, o));
            // Threads start an hour apart and their comments follow every 5 minutes, so with 12 or
            // more replies a thread runs into the start of the next.
            api::json_write_field_str(w, "created_at", stamp(t * 60 + r * 5 + 30));
            api::json_write_field_str(w, "updated_at", stamp(t * 60 + r * 5 + 30));
            w.key("start_line");
            if (t % 2) w.value_i64(2);
            else w.value_null();
            w.key("original_start_line");
            w.value_null();
            w.key("start_side");
            if (t % 2) w.value_text("RIGHT");
            else w.value_null();
            api::json_write_field_integer(w, "line", 3);
            api::json_write_field_integer(w, "original_line", 3);
            api::json_write_field_str(w, "side", "RIGHT");
            w.end_object();
        }
    }
    w.end_array();
    w.end_object();
    w.end_object();
    return w.take();
}

std::string readiness_reply(const PrFixtureOptions& o, const std::string& head_sha) {
    api::JsonWriter w;
    w.begin_object();
    w.key("mergeReadiness");
    w.begin_object();
    const bool done = o.closed || o.merged;
    // Tested in this order, so a merged pull request is "merged" even if `closed` or `draft` is
    // set too.
    api::json_write_field_str(w, "status", o.merged ? "merged" : o.closed ? "closed" : o.draft ? "draft" : "ready");
    api::json_write_field_str(w, "message", done ? "This pull request is closed." : "This pull request can be merged.");
    api::json_write_field_str(w, "current_head_sha", head_sha);
    w.key("available_methods");
    w.begin_array();
    // A finished pull request offers no merge method. A draft still lists them and is held back by
    // `can_merge_now` alone.
    if (!done) {
        w.value_text("merge");
        w.value_text("squash");
        w.value_text("rebase");
    }
    w.end_array();
    api::json_write_field_str(w, "default_method", "squash");
    api::json_write_field_bool(w, "can_merge_now", !done && !o.draft);
    api::json_write_field_bool(w, "viewer_can_merge", true);
    api::json_write_field_str(w, "mergeable_state", o.draft ? "draft" : "clean");
    api::json_write_field_bool(w, "rebaseable", true);
    api::json_write_field_bool(w, "auto_merge_enabled", false);
    w.end_object();
    w.end_object();
    return w.take();
}

// Takes no options: the choices are the same whichever pull requests are served.
std::string filter_options_reply() {
    api::JsonWriter w;
    w.begin_object();
    w.key("options");
    w.begin_object();
    w.key("labels");
    w.begin_array();
    for (const char* name : {"ui", "bug", "performance", "needs review", "docs"}) {
        w.begin_object();
        api::json_write_field_str(w, "name", name);
        w.end_object();
    }
    w.end_array();
    for (const char* key : {"authors", "assignees"}) {
        w.key(key);
        w.begin_array();
        // The first six logins, which leaves out the bot. Authors and assignees get the same list.
        for (std::size_t i = 0; i < 6; ++i) {
            w.begin_object();
            api::json_write_field_str(w, "login", LOGINS[i]);
            w.key("avatar_url");
            w.value_null();
            w.end_object();
        }
        w.end_array();
    }
    w.end_object();
    w.end_object();
    return w.take();
}

} // namespace

// Fields not set here keep their defaults. The threads come to 200 review comments, and of the 40
// checks 27 succeed, 8 fail and 5 are pending.
PrFixtureOptions large_pr_options() {
    PrFixtureOptions o;
    o.number = 4242;
    o.commits = 250;
    o.files = 3000;
    // 250 commits + 150 comments + 50 reviews + 50 threads: 500 timeline items.
    o.issue_comments = 150;
    o.reviews = 50;
    o.review_threads = 50;
    o.replies_per_thread = 3;
    o.check_runs = 40;
    return o;
}

// The sha of the last commit in `commits_reply`. With no commits it is the sha of index 0, so
// there is still a head to refer to.
std::string pr_head_sha(const PrFixtureOptions& o) {
    return o.commits ? sha_for(o.seed, o.commits - 1) : sha_for(o.seed, 0);
}

// The index must match the one in `details_reply` and `commits_reply`, since callers ask for the
// old file versions by this sha.
std::string pr_base_sha(const PrFixtureOptions& o) {
    return sha_for(o.seed, 100000);
}

// The head sha is passed to the three replies that report it, so they agree. The order of the
// calls does not matter, as each builder sets up its own generator.
PrFixture generate_pr_fixture(const PrFixtureOptions& o) {
    const std::string head = pr_head_sha(o);
    PrFixture f;
    f.details = details_reply(o, head);
    f.commits = commits_reply(o);
    f.files = files_reply(o);
    f.checks = checks_reply(o, head);
    f.conversation = conversation_reply(o);
    f.merge_readiness = readiness_reply(o, head);
    f.filter_options = filter_options_reply();
    return f;
}

// The replies hold copies of the texts, so `f` need not outlive the call. The filter options have
// no number in their path: serving several pull requests registers that route again with the same
// content.
void serve_pr_fixture(FakeBackend& backend, const PrFixture& f, std::uint64_t number) {
    const std::string base = "/github/pr/" + std::to_string(number);
    backend.on("GET", base, FakeReply(200, f.details));
    backend.on("GET", base + "/commits", FakeReply(200, f.commits));
    backend.on("GET", base + "/files", FakeReply(200, f.files));
    backend.on("GET", base + "/checks", FakeReply(200, f.checks));
    backend.on("GET", base + "/conversation", FakeReply(200, f.conversation));
    backend.on("GET", base + "/merge-readiness", FakeReply(200, f.merge_readiness));
    backend.on("POST", "/github/pr/filter-options", FakeReply(200, f.filter_options));
}

// Keeps the order of `prs`; an empty list gives an empty array. Title, state, draft flag and
// update time follow the same rules as in `details_reply`, so a result and its page agree on them.
std::string pr_search_reply(const std::vector<PrFixtureOptions>& prs) {
    api::JsonWriter w;
    w.begin_object();
    w.key("pullRequests");
    w.begin_array();
    for (const auto& o : prs) {
        w.begin_object();
        api::json_write_field_integer(w, "number", o.number);
        api::json_write_field_str(w, "title", make_title(o));
        api::json_write_field_str(w, "state", o.closed || o.merged ? "closed" : "open");
        api::json_write_field_str(w, "created_at", stamp(0));
        w.key("closed_at");
        w.value_null();
        w.key("merged_at");
        if (o.merged) w.value_text(stamp(60));
        else w.value_null();
        api::json_write_field_bool(w, "draft", o.draft);
        api::json_write_field_str(w, "updated_at", stamp(o.commits * 30 + 60));
        api::json_write_field_integer(w, "comments_count", o.issue_comments);
        w.key("author");
        w.begin_object();
        api::json_write_field_str(w, "login", "alice");
        w.key("avatar_url");
        w.value_null();
        api::json_write_field_bool(w, "is_bot", false);
        w.end_object();
        w.key("labels");
        w.begin_array();
        w.end_array();
        write_repository(w, "repository", o);
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

// Replaces routes.txt as a whole, including lines appended by `write_pr_changes_fixture_dir`, so
// it has to run before that one. Two entries in `prs` with the same number would write to the same
// files, and the later would win.
std::string write_pr_fixture_dir(const std::string& dir, const std::vector<PrFixtureOptions>& prs) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A folder that already exists is no error.
    fs::create_directories(dir, ec);
    if (ec) return "cannot create " + dir + ": " + ec.message();
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream out(dir + "/" + name, std::ios::binary | std::ios::trunc);
        out << text;
        return static_cast<bool>(out);
    };
    // One route per line: method, pattern, status, file. The "-" of the sign-out route stands for
    // an empty body.
    std::string routes =
        "# Written by nubex-pr-fixtures: a signed-in user's backend with generated pull requests.\n"
        "POST /auth/exchange 200 exchange.json\nGET /users/me 200 user.json\n"
        "POST /api/auth/sign-out 200 -\nGET /github/notifications 200 notifications.json\n"
        "GET /github/repos/me 200 my_repositories.json\nPOST /github/pr/search 200 search.json\n"
        "POST /github/pr/filter-options 200 filter_options.json\n";
    // The `&&` chain stops at the first failed write, and `ok` carries the failure on, so no later
    // file is written either.
    bool ok = write("exchange.json", R"({"token": "fixture-session-token"})") &&
              write("user.json", R"({"id": "usr_ada", "name": "Ada Lovelace", "email": "ada@example.test",)"
                                 R"( "emailVerified": true, "image": null, "githubLogin": "ada",)"
                                 R"( "createdAt": "2025-01-02T03:04:05Z"})") &&
              write("notifications.json", R"({"notifications": []})") &&
              write("my_repositories.json",
                    R"({"repositories": [{"owner": "acme", "repo": "web", "full_name": "acme/web",)"
                    R"( "description": "The acme web site", "private": false, "owner_avatar_url": null,)"
                    R"( "updated_at": "2026-03-02T09:30:00Z"}]})") &&
              write("search.json", pr_search_reply(prs)) &&
              write("filter_options.json", filter_options_reply());
    for (const auto& o : prs) {
        const PrFixture f = generate_pr_fixture(o);
        const std::string n = std::to_string(o.number);
        ok = ok && write("pr_" + n + ".json", f.details) && write("pr_" + n + "_commits.json", f.commits) &&
             write("pr_" + n + "_files.json", f.files) && write("pr_" + n + "_checks.json", f.checks) &&
             write("pr_" + n + "_conversation.json", f.conversation) &&
             write("pr_" + n + "_readiness.json", f.merge_readiness);
        // These paths mirror the ones in `serve_pr_fixture`; a reply added to one has to be added
        // to the other to be found both ways.
        routes += "GET /github/pr/" + n + " 200 pr_" + n + ".json\n";
        routes += "GET /github/pr/" + n + "/commits 200 pr_" + n + "_commits.json\n";
        routes += "GET /github/pr/" + n + "/files 200 pr_" + n + "_files.json\n";
        routes += "GET /github/pr/" + n + "/checks 200 pr_" + n + "_checks.json\n";
        routes += "GET /github/pr/" + n + "/conversation 200 pr_" + n + "_conversation.json\n";
        routes += "GET /github/pr/" + n + "/merge-readiness 200 pr_" + n + "_readiness.json\n";
    }
    // Written last and only if all else worked, so the new table never names a reply that could
    // not be written.
    ok = ok && write("routes.txt", routes);
    return ok ? std::string() : "cannot write the fixtures into " + dir;
}

} // namespace nubex::test
