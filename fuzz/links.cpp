// Deep links and GitHub web addresses: every line of the input is one link. Whatever the
// parsers accept names an owner and a repository that stay one path segment each (no "/",
// "?" or "#", never "." or ".."), and every text they hand on is UTF-8.

#include "fuzz_support.h"

#include "app/deeplink.h"
#include "core/utf8.h"
#include "ui/github_url.h"

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace nubex;

// Searches for the separators itself, so a name holding one fails even if is_github_path_name
// accepts it.
bool is_one_segment(const std::string& name) {
    return ui::is_github_path_name(name) && name.find_first_of("/?#") == std::string::npos;
}

void check_github(const std::string& link) {
    if (auto path = ui::strip_github_prefix(link)) {
        NUBEX_FUZZ_CHECK(is_one_segment(path->owner));
        NUBEX_FUZZ_CHECK(is_one_segment(path->repo));
    }
    auto target = ui::parse_github_url(link);
    if (!target) return;
    // The generic lambda compiles only while every target alternative has an owner and a repo.
    const auto [owner, repo] = std::visit(
        [](const auto& t) { return std::pair<std::string, std::string>(t.owner, t.repo); },
        *target);
    NUBEX_FUZZ_CHECK(is_one_segment(owner));
    NUBEX_FUZZ_CHECK(is_one_segment(repo));
    if (const auto* repo_target = std::get_if<ui::GithubRepoTarget>(&*target)) {
        // A comment id requires an issue number; an issue number alone passes.
        NUBEX_FUZZ_CHECK(!repo_target->comment_id || repo_target->issue_number);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::as_text(data, size);
    std::vector<std::string> batch;
    // Even empty input gives one empty line, so batch is never empty and batch.front() below is
    // valid.
    for (const auto line : fuzz::lines_of(input)) batch.emplace_back(line);

    for (const std::string_view scheme : {app::main::deeplink_scheme(false),
                                          app::main::deeplink_scheme(true)}) {
        for (const auto& link : batch) {
            if (auto code = app::main::parse_auth_callback_code(link, scheme)) {
                NUBEX_FUZZ_CHECK(!code->empty());
            }
            if (auto url = app::main::parse_open_url(link, scheme)) {
                NUBEX_FUZZ_CHECK(!url->empty() && utf8::is_valid(*url));
                // An address unwrapped from a deep link must meet the same rules as a raw line.
                check_github(*url);
            }
        }
        const auto work = app::main::collect_deeplinks(batch, scheme);
        // Links may be dropped, but three lines can give at most three codes and targets together.
        NUBEX_FUZZ_CHECK(work.codes.size() + work.targets.size() <= batch.size());
        // The program name takes args[0], so the links start at args[1].
        std::vector<std::string> args{"nubex"};
        args.insert(args.end(), batch.begin(), batch.end());
        if (auto link = app::main::deeplink_from_args(args, scheme)) {
            // Only the first argument may come back: for a non-link followed by a different, valid
            // link, returning the second fails here.
            NUBEX_FUZZ_CHECK(*link == batch.front());
        }
    }
    for (const auto& link : batch) check_github(link);
    return 0;
}
