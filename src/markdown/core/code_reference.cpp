/*
 * Reads code permalinks, either from one text or from all of a Markdown source. Parsing peels the
 * text from the outside in: scheme and host, fragment, query, repository, revision and path, then
 * the line numbers, and gives up at the first piece that does not fit. Extraction first collects
 * every run of text that starts with a web scheme, strips the punctuation around it, and then lets
 * the parser decide which runs are permalinks. The resulting url is the text as written, not a
 * rebuilt form, so differently written links to the same lines stay distinct.
 */
#include "markdown/core/code_reference.h"

#include "markdown/core/code_host.h"
#include "markdown/core/detail/text.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace nubex::markdown {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A non-empty run of ASCII digits at `pos`, read as a non-zero 64-bit number; `pos` moves past it.
std::optional<std::uint64_t> read_line_number(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    if (pos == start) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data() + start, text.data() + pos, value);
    // from_chars reports a number beyond 64 bits as an error, so it is refused rather than
    // wrapped. Zero is refused because lines count from 1.
    if (ec != std::errc() || end != text.data() + pos || value == 0) return std::nullopt;
    return value;
}

// Empty means either a different host or nothing after the host's slash; parse rejects both alike.
// The slash in the prefix keeps a longer host name that merely begins with CODE_HOST from
// matching.
std::string_view strip_rest(std::string_view text, std::string_view scheme) {
    const std::string prefix = std::string(scheme) + std::string(CODE_HOST) + "/";
    if (!text.starts_with(prefix)) return {};
    return text.substr(prefix.size());
}

bool is_wrapper(char c) {
    return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == ';' || c == '<' ||
           c == '>' || c == '[' || c == ']';
}

} // namespace

std::optional<CodeReference> CodeReference::parse(std::string_view text) {
    text = detail::trim(text);
    std::string_view rest;
    if (text.starts_with("https://")) {
        rest = strip_rest(text, "https://");
    } else if (text.starts_with("http://")) {
        rest = strip_rest(text, "http://");
    }
    if (rest.empty()) return std::nullopt;
    const std::size_t hash = rest.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    std::string_view path_part = rest.substr(0, hash);
    const std::string_view fragment = rest.substr(hash + 1);
    if (fragment.empty()) return std::nullopt;
    // The query is cut only after the fragment is split off, so a "?" behind the "#" has no effect
    // here.
    if (const std::size_t query = path_part.find('?'); query != std::string_view::npos)
        path_part = path_part.substr(0, query);

    // The first "/blob/" is the divider, so a directory named blob deeper in the path stays part
    // of the path.
    const std::size_t blob = path_part.find("/blob/");
    if (blob == std::string_view::npos) return std::nullopt;
    const std::string_view repository = path_part.substr(0, blob);
    const std::string_view file = path_part.substr(blob + 6);

    // Exactly one slash is allowed before the divider; "o/r/x" is refused instead of being read as
    // a repo with a slash in it.
    const std::size_t slash = repository.find('/');
    if (slash == std::string_view::npos ||
        repository.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view owner = detail::trim(repository.substr(0, slash));
    const std::string_view repo = detail::trim(repository.substr(slash + 1));
    if (owner.empty() || repo.empty()) return std::nullopt;

    const std::size_t file_slash = file.find('/');
    if (file_slash == std::string_view::npos) return std::nullopt;
    const std::string_view revision = file.substr(0, file_slash);
    const std::string_view path = file.substr(file_slash + 1);
    if (revision.empty() || path.empty()) return std::nullopt;

    if (fragment.front() != 'L') return std::nullopt;
    std::size_t pos = 1;
    const auto first = read_line_number(fragment, pos);
    if (!first) return std::nullopt;
    std::uint64_t second = *first;
    // "L5-L9" and "L5-9" both pass. "L5C2" is refused because only a hyphen may follow the first
    // number, and "L5-" because no second number follows.
    if (pos < fragment.size()) {
        if (fragment[pos] != '-') return std::nullopt;
        ++pos;
        if (pos < fragment.size() && fragment[pos] == 'L') ++pos;
        const auto end = read_line_number(fragment, pos);
        if (!end) return std::nullopt;
        second = *end; // anything after the second number (a column) is ignored
    }

    CodeReference reference;
    // The url keeps the query and anything after the second number, although the path and lines
    // leave them out.
    reference.url = std::string(text);
    reference.owner = std::string(owner);
    reference.repo = std::string(repo);
    reference.revision = std::string(revision);
    reference.path = std::string(path);
    reference.start_line = std::min(*first, second);
    reference.end_line = std::max(*first, second);
    return reference;
}

std::vector<CodeReference> extract_code_references(std::string_view source) {
    std::vector<std::string_view> candidates;
    std::size_t pos = 0;
    // Each search result is kept until the scan passes it, so a source full of one scheme and
    // without the other is still scanned once.
    std::size_t secure = source.find("https://");
    std::size_t plain = source.find("http://");
    while (pos < source.size()) {
        if (secure != std::string_view::npos && secure < pos) secure = source.find("https://", pos);
        if (plain != std::string_view::npos && plain < pos) plain = source.find("http://", pos);
        // npos is the largest value, so the minimum is the nearer hit, or the only one; it is npos
        // only when neither scheme is left.
        const std::size_t start = std::min(secure, plain);
        if (start == std::string_view::npos) break;
        std::size_t end = start;
        // A candidate runs to the next white space, so two addresses joined without a space form a
        // single candidate.
        while (end < source.size() && detail::unicode_space_length(source, end) == 0)
            ++end;
        std::string_view candidate = source.substr(start, end - start);
        while (!candidate.empty() && is_wrapper(candidate.front()))
            candidate.remove_prefix(1);
        // The ")" that closes a Markdown link would otherwise follow the line number, and parse
        // refuses "L5)".
        while (!candidate.empty() && is_wrapper(candidate.back()))
            candidate.remove_suffix(1);
        while (!candidate.empty() && candidate.back() == '.')
            candidate.remove_suffix(1);
        if (!candidate.empty()) candidates.push_back(candidate);
        pos = end;
    }
    std::vector<CodeReference> references;
    std::unordered_set<std::string> seen;
    for (const auto candidate : candidates) {
        auto reference = CodeReference::parse(candidate);
        // Only parsed links enter the set, and the first of several equal urls is the one kept.
        if (!reference || !seen.insert(reference->url).second) continue;
        references.push_back(std::move(*reference));
    }
    return references;
}

} // namespace nubex::markdown
