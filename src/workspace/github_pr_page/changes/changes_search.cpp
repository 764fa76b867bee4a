/*
 * Decides which entries contain the lower-cased query. One pass over the entries tests each
 * changed file at once, on a cached text or a fetched one, and sets aside the paths that carry no
 * change record. Those go to git afterwards as a single batch, and both halves add to the same
 * match set. A failing batch sets the error but keeps the matches found before it.
 */
#include "workspace/github_pr_page/changes/changes_search.h"

#include "core/text_case.h"
#include "git/head_files.h"

namespace nubex::workspace::github_pr_page {

ContentSearchOutput search_file_contents_blocking(const api::ApiClient& api,
                                                  const ContentSearchInput& input,
                                                  const std::function<bool()>& cancelled) {
    ContentSearchOutput out;
    std::vector<std::string> local;
    const auto& sources = input.sources;
    for (const auto& [path, candidate] : input.entries) {
        if (!candidate) {
            // Without a clone these paths are passed over: they neither match nor raise an error.
            if (input.local_root) local.push_back(path);
            continue;
        }
        const bool removed = candidate->status == GithubPrFileStatus::Removed;
        std::optional<std::string> text;
        if (const auto c = input.cached.find(path); c != input.cached.end()) {
            const auto& pair = c->second;
            // A removed file's own text is on the base side, so that side comes first there and
            // the head side elsewhere. A cached pair with neither side leaves `text` empty, and no
            // fetch follows.
            text =
                removed ? (pair.base ? pair.base : pair.head) : (pair.head ? pair.head : pair.base);
        } else if (sources) {
            // Each fetch waits on the network: a newer search stops this one between them.
            if (cancelled && cancelled()) return out;
            const std::string read = removed ? candidate->previous_path.value_or(path) : path;
            auto fetched = removed ? api.get_file_content(sources->base_owner, sources->base_repo,
                                                          read, sources->base_ref)
                                   : api.get_file_content(sources->head_owner, sources->head_repo,
                                                          read, sources->head_ref);
            // A failed fetch leaves `text` empty, so the file counts as no match and the loop goes
            // on.
            if (fetched) {
                text = *fetched;
                // A modified or renamed file has a second side that was not read here, so its text
                // serves this search only and is not handed back as a pair.
                if (removed || candidate->status == GithubPrFileStatus::Added) {
                    GithubPrFileContents pair;
                    (removed ? pair.base : pair.head) = *fetched;
                    // Set for removed files too, though their text came from the base: the caller
                    // compares this ref with the current head before it reuses a cached pair.
                    pair.head_ref = sources->head_ref;
                    out.fetched.emplace_back(path, std::move(pair));
                }
            }
        }
        if (text && text_case::lower_contains(*text, input.lower_query)) out.matches.insert(path);
    }
    // Asked again because the loop asks only before a fetch, and a run served from the cache never
    // gets there.
    if (input.local_root && !local.empty() && !(cancelled && cancelled())) {
        auto found =
            git::search_files_at_head(*input.local_root, local, input.lower_query, cancelled);
        if (found)
            out.matches.insert(found->begin(), found->end());
        else
            out.error = "Failed to search local files: " + found.error().message();
    }
    return out;
}

} // namespace nubex::workspace::github_pr_page
