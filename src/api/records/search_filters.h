#pragma once

#include "api/records/enums.h"
#include "api/records/json_record.h"

#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// The filter set of a saved pull-request tab, also sent as `filters` of the search request.
// Every field is defaulted: an empty object reads as the default filter set.
struct GithubPullRequestSearchFilters {
    std::vector<std::string> repos;
    std::vector<std::string> labels;
    std::vector<std::string> authors; // "@me" stands for the signed-in user
    std::vector<std::string> assignees;
    std::vector<std::string> requested_reviewers;
    PullRequestReviewStatusFilter review_status = PullRequestReviewStatusFilter::Any;
    bool include_drafts = true;
    std::optional<std::string> base; // none: any base branch
    PullRequestSortOrder sort = PullRequestSortOrder::UpdatedDesc;

    // A compact object with all nine keys in declaration order, `base` null when none.
    void write_json(JsonWriter& w) const;
    std::string to_json() const;
    void write_sort_field(JsonWriter& w) const;
    void write_review_status_field(JsonWriter& w) const;

    bool operator==(const GithubPullRequestSearchFilters&) const = default;
};

NUBEX_JSON_RECORD(GithubPullRequestSearchFilters);

void json_write_value(JsonWriter& w, const GithubPullRequestSearchFilters& filters);
void json_write_field_search_filters(JsonWriter& w, std::string_view key,
                                     const GithubPullRequestSearchFilters& filters);

} // namespace nubex::api
