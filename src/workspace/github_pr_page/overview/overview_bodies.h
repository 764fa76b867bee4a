#pragma once

// The Markdown the Overview shows, parsed off the UI thread and found again by its text: the
// description, the bodies of comments and reviews as their rows show them, and the pieces a
// code preview cuts a body into. The Markdown views ask here before parsing anything
// themselves, so a long body is parsed once, on the pool, however often its row is built.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api/records/pull_requests.h"
#include "markdown/core/code_preview.h"
#include "markdown/core/model.h"

namespace nubex::workspace::github_pr_page {

class BodyParses {
  public:
    // The parse of `text`, or null.
    markdown::ParsedMarkdown find(std::string_view text) const;
    void insert(std::string text, markdown::ParsedMarkdown parsed);
    // Parses `text` on the calling thread unless it is known.
    void parse(std::string_view text);
    // Takes every parse of `other`.
    void merge(BodyParses other);
    bool empty() const { return parsed_.empty(); }

  private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, markdown::ParsedMarkdown, Hash, std::equal_to<>> parsed_;
};

// Every body of a conversation, as the Overview's rows show it. Runs on the pool.
BodyParses parse_conversation_bodies(const api::GithubPullRequestConversation& conversation);

// The pieces that `table`'s previews cut each of `texts` into, those not in `known`. Runs on
// the pool.
BodyParses parse_preview_pieces(const std::vector<std::string>& texts,
                                const markdown::CodeReferenceTable& table, const BodyParses& known);

} // namespace nubex::workspace::github_pr_page
