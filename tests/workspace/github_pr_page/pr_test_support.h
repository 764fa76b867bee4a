#pragma once

// What the pull-request page's tests share: the fake backend, a client signed in to it, the
// manual executor, and the requests that reached the backend.

#include "api/client.h"
#include "common/github_fixture.h"
#include "framework/executor.h"
#include "support/fake_backend.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

namespace nubex::test {

inline constexpr const char* PR_PATH = "/github/pr/5";
inline constexpr const char* ISSUE_COMMENTS_PATH = "/github/repos/octo/app/issues/5/comments";

// The backend's answer to a new or edited issue comment.
inline std::string issue_comment_json(std::uint64_t id, const std::string& body,
                                      const std::string& login = "octocat") {
    return R"({"comment":{"node_id":"IC_)" + std::to_string(id) + R"(","id":)" +
           std::to_string(id) + R"(,"body":")" + body +
           R"(","created_at":"2024-06-01T10:00:00Z","updated_at":"2024-06-01T10:00:00Z",)"
           R"("user":{"login":")" + login + R"(","avatar_url":null}}})";
}

// The backend's answer to a reply to (or an edit of) a review comment.
inline std::string review_comment_json(std::uint64_t id, std::uint64_t reply_to,
                                       const std::string& body,
                                       const std::string& login = "octocat",
                                       const std::string& created_at = "2024-06-01T11:00:00Z") {
    return R"({"comment":{"node_id":"RC_)" + std::to_string(id) + R"(","id":)" +
           std::to_string(id) + R"(,"pull_request_review_id":1,"diff_hunk":"@@ -1 +1 @@",)"
           R"("path":"src/main.cpp","position":1,"original_position":1,"commit_id":"abc",)"
           R"("original_commit_id":"abc","in_reply_to_id":)" + std::to_string(reply_to) +
           R"(,"user":{"login":")" + login + R"(","avatar_url":null},"body":")" + body +
           R"(","created_at":")" + created_at + R"(","updated_at":")" + created_at + R"(",)"
           R"("start_line":null,"original_start_line":null,"start_side":null,"line":3,)"
           R"("original_line":3,"side":"RIGHT"}})";
}

using BackendTest = GithubBackendFixture<>;

} // namespace nubex::test
