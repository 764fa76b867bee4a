/*
 * Supplies the fixture and the reply texts that the list tests share. A test registers pages built
 * here with the fake backend, starts a load and calls settle to let it run; the page builders join
 * rows made by the row builders into one reply. The totals are passed apart from the rows, so a
 * reply can claim more items than it carries.
 */
#pragma once

// The lists' and the issue sheet's tests: a fake backend behind the workspace's client, the
// manual executor (nothing runs until `settle`), and replies built as JSON texts.

#include <cstdint>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "../failure_text_print.h"
#include "api/client.h"
#include "common/github_fixture.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "support/fake_backend.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/workspace_api.h"

namespace nubex::test {

// Prepares the stores before each test. A fixture that overrides SetUp has to call this one first,
// as its page is built on those stores.
class RepoListsBackendTest : public GithubBackendFixture<> {
  protected:
    void SetUp() override { set_up_stores(); }
};

// The id is the number plus 1000, so 7 gets 1007 and the two cannot be confused. An empty reason
// leaves the key out altogether. Texts go in unescaped, so quotes or backslashes in them would
// break the JSON.
inline std::string issue_json(std::uint64_t number, const std::string& state,
                              const std::string& reason = "", const std::string& owner = "octo",
                              const std::string& repo = "app") {
    return "{\"id\":" + std::to_string(1000 + number) + ",\"number\":" + std::to_string(number) +
           ",\"title\":\"Issue " + std::to_string(number) + "\",\"state\":\"" + state + "\"" +
           (reason.empty() ? "" : ",\"state_reason\":\"" + reason + "\"") +
           ",\"created_at\":\"2026-01-01T00:00:00Z\",\"updated_at\":\"2026-01-02T00:00:00Z\","
           "\"labels\":[],\"comments_count\":0,\"user\":{\"login\":\"mona\"},"
           "\"repository\":{\"owner\":\"" +
           owner + "\",\"repo\":\"" + repo + "\"}}";
}

// The reply says page 1 whichever page was asked for.
inline std::string issues_page(const std::vector<std::string>& issues, std::uint64_t count,
                               std::uint64_t total_pages) {
    std::string out = "{\"issues\":[";
    for (std::size_t i = 0; i < issues.size(); ++i) out += (i ? "," : "") + issues[i];
    return out + "],\"issueCount\":" + std::to_string(count) +
           ",\"page\":1,\"perPage\":30,\"totalPages\":" + std::to_string(total_pages) + "}";
}

// A merge shows only in merged_at; the state is written as given, so a merged row is passed as
// "closed" with merged set to true.
inline std::string pr_json(std::uint64_t number, const std::string& state, bool merged = false,
                           const std::string& owner = "octo", const std::string& repo = "app") {
    return "{\"number\":" + std::to_string(number) + ",\"title\":\"Change " +
           std::to_string(number) + "\",\"state\":\"" + state + "\"" +
           (merged ? ",\"merged_at\":\"2026-01-03T00:00:00Z\"" : ",\"merged_at\":null") +
           ",\"closed_at\":null,\"draft\":false" +
           ",\"updated_at\":\"2026-01-02T00:00:00Z\",\"author\":{\"login\":\"bob\"},"
           "\"labels\":[],\"repository\":{\"owner\":\"" +
           owner + "\",\"repo\":\"" + repo + "\"}}";
}

inline std::string prs_page(const std::vector<std::string>& prs, std::uint64_t count,
                            std::uint64_t total_pages) {
    std::string out = "{\"pullRequests\":[";
    for (std::size_t i = 0; i < prs.size(); ++i) out += (i ? "," : "") + prs[i];
    return out + "],\"pullRequestCount\":" + std::to_string(count) +
           ",\"totalPages\":" + std::to_string(total_pages) + "}";
}

} // namespace nubex::test
