/*
 * Stands in for the server behind the Changes tab: the helpers turn short specs into JSON replies
 * and register them with the fake backend under the routes the page asks. SetUp works out the base
 * and head commits first, because the file texts are registered per path and commit. A test then
 * serves its file list, texts and comments, and calls open_changes, which builds the page and runs
 * it until the replies are in. Afterwards file_reads tells from the backend's request log which
 * texts the page fetched.
 */
#pragma once

// The Changes tab's tests: pull request 42 of the page's fixture with a file list, file texts
// and review comments of the test's own, served by the fake backend.

#include <optional>
#include <string>
#include <vector>

#include <QUrl>

#include "api/json_writer.h"
#include "editor/editor.h"
#include "pr_page_test_support.h"
#include "workspace/github_pr_page/changes/changes_model.h"

namespace nubex::workspace::github_pr_page::testing {

// Replaces every `from` in `text` with `to`.
inline void replace_all(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "main" to "main-2" turns "main main" into "main-2 main-2" and ends. `from` must not
    // be empty, since it would match at each position and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

struct FileSpec {
    // Only the path is required, so {"a.txt"} in a list, or emplace_back with a path alone, gives
    // a modified file.
    FileSpec(std::string filename_, std::string status_ = "modified",
             std::optional<std::string> previous_ = std::nullopt)
        : filename(std::move(filename_)), status(std::move(status_)), previous(std::move(previous_)) {}
    std::string filename;
    std::string status;
    // The path before a rename; without one, previous_filename is sent as null.
    std::optional<std::string> previous;
};

struct CommentSpec {
    // An id, a path and a line are enough for a comment by bob on the right side that starts its
    // own thread. Passing std::nullopt as the line sends null.
    CommentSpec(std::uint64_t id_, std::string path_, std::optional<std::int64_t> line_,
                std::optional<std::uint64_t> reply_to_ = std::nullopt,
                std::string body_ = "Looks right.", std::string login_ = "bob",
                std::optional<std::int64_t> start_line_ = std::nullopt, std::string side_ = "RIGHT")
        : id(id_), path(std::move(path_)), line(line_), reply_to(reply_to_), body(std::move(body_)),
          login(std::move(login_)), start_line(start_line_), side(std::move(side_)) {}
    std::uint64_t id;
    std::string path;
    std::optional<std::int64_t> line;
    std::optional<std::uint64_t> reply_to;
    std::string body;
    std::string login;
    std::optional<std::int64_t> start_line;
    std::string side;
};

class ChangesFixture : public PrPageFixture {
protected:
    void SetUp() override {
        PrPageFixture::SetUp();
        // Both commits are derived from the options in small_, so a test that changes those
        // options for a new head has to compute the new commit itself.
        base_ = test::pr_base_sha(small_);
        head_ = test::pr_head_sha(small_);
    }

    void serve_files(const std::vector<FileSpec>& files, std::uint64_t number = 42) {
        api::JsonWriter w;
        w.begin_object();
        w.key("files");
        w.begin_array();
        for (const auto& f : files) {
            w.begin_object();
            api::json_write_field_str(w, "filename", f.filename);
            api::json_write_field_str(w, "status", f.status);
            // The list carries no patch for a file; its texts have to be served apart, with
            // serve_text or serve_pair.
            w.key("patch");
            w.value_null();
            w.key("previous_filename");
            if (f.previous) w.value_text(*f.previous);
            else w.value_null();
            w.end_object();
        }
        w.end_array();
        w.end_object();
        answer(number, "/files", 200, w.take());
    }

    // The text of `path` at `ref` (none: the backend has no such file there).
    void serve_text(const std::string& path, const std::string& ref,
                    std::optional<std::string> text, int status = 200) {
        api::JsonWriter w;
        w.begin_object();
        w.key("content");
        if (text) w.value_text(*text);
        else w.value_null();
        w.end_object();
        // The commit is part of the route, so each version of a file needs its own call. With a
        // status other than 200 the text is ignored and an error body is sent.
        backend_.on("GET", "/github/file?path=" + path + "&ref=" + ref,
                    test::FakeReply(status, status == 200 ? w.take() : R"({"error":"boom"})"));
    }

    // A modified file: `base` at the merge base, `head` at the head.
    void serve_pair(const std::string& path, std::string base, std::string head) {
        serve_text(path, base_, std::move(base));
        serve_text(path, head_, std::move(head));
    }

    void serve_comments(const std::vector<CommentSpec>& comments, std::uint64_t number = 42) {
        api::JsonWriter w;
        w.begin_object();
        w.key("conversation");
        w.begin_object();
        w.key("pullRequest");
        w.begin_object();
        api::json_write_field_str(w, "node_id", "PR_node_" + std::to_string(number));
        w.key("reactions");
        w.begin_array();
        w.end_array();
        w.end_object();
        // These lists are sent empty, so the conversation holds just the review comments given; an
        // empty `comments` still registers a valid reply.
        for (const char* empty : {"issue_comments", "reviews"}) {
            w.key(empty);
            w.begin_array();
            w.end_array();
        }
        w.key("review_comments");
        w.begin_array();
        for (const auto& c : comments) write_comment(w, c);
        w.end_array();
        w.end_object();
        w.end_object();
        answer(number, "/conversation", 200, w.take());
    }

    // Returns the body instead of registering it, so the test chooses the route and status. It
    // shares write_comment with serve_comments, which gives a posted comment the same fields as a
    // listed one.
    static std::string comment_reply(const CommentSpec& c) {
        api::JsonWriter w;
        w.begin_object();
        w.key("comment");
        write_comment(w, c);
        w.end_object();
        return w.take();
    }

    // Writes one whole object, so the writer must be at a place for a value: inside an array or
    // just after a key. Hunk, commits and times are fixed.
    static void write_comment(api::JsonWriter& w, const CommentSpec& c) {
        w.begin_object();
        api::json_write_field_integer(w, "id", c.id);
        api::json_write_field_str(w, "node_id", "RC_" + std::to_string(c.id));
        api::json_write_field_str(w, "diff_hunk", "@@ -1 +1 @@");
        api::json_write_field_str(w, "path", c.path);
        api::json_write_field_str(w, "commit_id", "c0ffee");
        api::json_write_field_str(w, "original_commit_id", "c0ffee");
        w.key("in_reply_to_id");
        if (c.reply_to) w.value_u64(*c.reply_to);
        else w.value_null();
        w.key("user");
        w.begin_object();
        api::json_write_field_str(w, "login", c.login);
        w.key("avatar_url");
        w.value_null();
        w.end_object();
        api::json_write_field_str(w, "body", c.body);
        api::json_write_field_str(w, "created_at", "2026-03-01T10:00:00Z");
        api::json_write_field_str(w, "updated_at", "2026-03-01T10:00:00Z");
        w.key("start_line");
        if (c.start_line) w.value_i64(*c.start_line);
        else w.value_null();
        w.key("line");
        if (c.line) w.value_i64(*c.line);
        else w.value_null();
        api::json_write_field_str(w, "side", c.side);
        w.end_object();
    }

    // Opens pull request 42 on the Changes tab and lets everything arrive.
    GithubPrDetailsPage& open_changes() {
        // A second call replaces the page, and references taken from the first one then dangle.
        page_ = make_page();
        PrOpenTarget target;
        // Without this flag the page opens on the Overview.
        target.open_files = true;
        open(*page_, 42, target);
        settle();
        return *page_;
    }

    // Needs a page, so it may be called only after open_changes or after a test has set page_
    // itself.
    GithubPrChanges& changes() { return page_->changes(); }
    std::string editor_text() { return changes().diff_editor().text().to_string(); }

    // The /github/file requests made, as "path@ref".
    std::vector<std::string> file_reads() const {
        std::vector<std::string> out;
        for (const auto& r : backend_.requests()) {
            // The match is exact, which leaves out pictures fetched from /github/file/asset.
            if (r.path != "/github/file") continue;
            std::string path, ref;
            for (const auto& pair : r.query_pairs()) {
                // The path is decoded so that tests can compare plain names: "path=src%2Fa.txt"
                // gives "src/a.txt". The ref is taken as it stands.
                if (pair.starts_with("path=")) path = QUrl::fromPercentEncoding(QByteArray::fromStdString(pair.substr(5))).toStdString();
                if (pair.starts_with("ref=")) ref = pair.substr(4);
            }
            out.push_back(path + "@" + ref);
        }
        // In the order the requests were made, repeats included, counted from the last
        // clear_requests.
        return out;
    }

    std::string base_, head_;
    // Owned here and destroyed before the members of the base fixture, such as the backend.
    // Widgets built on the page must go before it, as in ChangesWidgetTest's TearDown.
    std::unique_ptr<GithubPrDetailsPage> page_;
};

} // namespace nubex::workspace::github_pr_page::testing
