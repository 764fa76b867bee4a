/*
 * Reads and writes the pull-request filter set through one key table, so both directions use the
 * same keys. write_json does the object output, and to_json and the two free functions go through
 * it. The two single-field writers instead use the enum helpers and emit one key with its value.
 */
#include "api/records/search_filters.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::record;

namespace {

using Filters = GithubPullRequestSearchFilters;
// The order of entries is the order of keys in the output, so moving one changes the text of saved
// filters.
constexpr auto SEARCH_FILTERS =
    record<Filters>("GithubPullRequestSearchFilters", defaulted("repos", &Filters::repos),
                    defaulted("labels", &Filters::labels), defaulted("authors", &Filters::authors),
                    defaulted("assignees", &Filters::assignees),
                    defaulted("requested_reviewers", &Filters::requested_reviewers),
                    defaulted("review_status", &Filters::review_status),
                    defaulted("include_drafts", &Filters::include_drafts),
                    defaulted("base", &Filters::base), defaulted("sort", &Filters::sort));

} // namespace

NUBEX_JSON_RECORD_DEFINE(GithubPullRequestSearchFilters, SEARCH_FILTERS)

void GithubPullRequestSearchFilters::write_json(JsonWriter& w) const {
    detail::write_record(w, *this, SEARCH_FILTERS);
}

std::string GithubPullRequestSearchFilters::to_json() const {
    JsonWriter w;
    write_json(w);
    return w.take();
}

// Writes into an object the caller has already opened; the key "sort" must match the one in
// SEARCH_FILTERS.
void GithubPullRequestSearchFilters::write_sort_field(JsonWriter& w) const {
    json_write_field_sort_order(w, "sort", sort);
}

void GithubPullRequestSearchFilters::write_review_status_field(JsonWriter& w) const {
    json_write_field_review_status(w, "review_status", review_status);
}

void json_write_value(JsonWriter& w, const GithubPullRequestSearchFilters& filters) {
    filters.write_json(w);
}

void json_write_field_search_filters(JsonWriter& w, std::string_view key,
                                     const GithubPullRequestSearchFilters& filters) {
    // The key has to come first, since the object that write_json emits becomes its value.
    w.key(key);
    filters.write_json(w);
}

} // namespace nubex::api
