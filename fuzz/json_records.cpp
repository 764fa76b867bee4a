// The JSON reader on any bytes: every reply record reads them or refuses them with an error,
// and the records the program also writes (the saved filter sets, the crash report) read back
// equal from what the writer makes of them, compact and indented.

#include "fuzz_support.h"

#include "api/json_reader.h"
#include "api/json_writer.h"
#include "api/records/account.h"
#include "api/records/checks.h"
#include "api/records/crash_report.h"
#include "api/records/issues.h"
#include "api/records/notifications.h"
#include "api/records/pull_requests.h"
#include "api/records/reactions_comments.h"
#include "api/records/repositories.h"
#include "api/records/search_filters.h"
#include "core/utf8.h"

#include <string>
#include <vector>

namespace {

using namespace nubex::api;

template <typename... Records> void read_each(std::string_view bytes) {
    (static_cast<void>(json_read_document<Records>(bytes)), ...);
}

template <typename T> void check_round_trip(const T& value, JsonWriter writer) {
    json_write_value(writer, value);
    const std::string written = writer.take();
    auto again = json_read_document<T>(written);
    NUBEX_FUZZ_CHECK(again.has_value());
    NUBEX_FUZZ_CHECK(*again == value);
}

template <typename T> void read_and_round_trip(std::string_view bytes) {
    auto value = json_read_document<T>(bytes);
    if (!value) {
        NUBEX_FUZZ_CHECK(!value.error().message.empty());
        return;
    }
    check_round_trip(*value, JsonWriter());
    check_round_trip(*value, JsonWriter::indented("  "));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = nubex::fuzz::as_text(data, size);

    read_each<ApiErrorResponse, ExchangeCodeResponse, DesktopUpdateCheckResponse, User,
              GithubPullRequestChecksSummaryResponse, GithubRepositoryIssuesResponse,
              GithubIssueDetailsResponse, GithubIssueCommentResponse,
              GithubIssueDescriptionUpdateResponse, GithubNotificationsResponse,
              GithubRepositoryPullRequestsResponse, GithubPullRequestResponse,
              GithubPullRequestsResponse, GithubPullRequestFilterOptionsResponse,
              GithubPullRequestDetailsResponse, GithubPullRequestMergeReadinessResponse,
              GithubPullRequestDescriptionUpdateResponse, GithubPullRequestConversationResponse,
              GithubPullRequestReviewResponse, GithubPullRequestCommentResponse,
              GithubPullRequestCommitsResponse, GithubPullRequestFilesResponse,
              GithubPullRequestMergeResultResponse, GithubReactionGroupsResponse,
              GithubRepositoryDetails, GithubStarResult, GithubUserRepositoriesResponse,
              GithubRepositoryTree, GithubRepositoryReadme, GithubFileContentResponse,
              GithubAssetResolveResponse, GithubFileAssetResponse>(bytes);

    read_and_round_trip<GithubPullRequestSearchFilters>(bytes);
    read_and_round_trip<StartupCrashReport>(bytes);
    read_and_round_trip<std::vector<std::string>>(bytes);

    // Filter sets are also stored as text; text input must be UTF-8 before it is read.
    if (nubex::utf8::is_valid(bytes)) {
        auto filters = json_read_document_from_str<GithubPullRequestSearchFilters>(bytes);
        if (filters) NUBEX_FUZZ_CHECK(json_read_document<GithubPullRequestSearchFilters>(
                                          filters->to_json()) == *filters);
    }

    // Any bytes written as a string read back as their UTF-8 repair.
    std::string quoted;
    json_write_escaped_text(quoted, bytes);
    auto text = json_read_document<std::string>(quoted);
    NUBEX_FUZZ_CHECK(text.has_value());
    NUBEX_FUZZ_CHECK(*text == nubex::utf8::sanitize(bytes));
    return 0;
}
