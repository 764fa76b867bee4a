#include "git/error.h"

#include <cstdlib>

namespace nubex::git {

int libgit2_code(const Error& error) {
    for (const Error* e = &error; e; e = e->cause()) {
        const std::string& kind = e->kind();
        if (kind.rfind(LIBGIT2_KIND_PREFIX, 0) == 0) {
            return std::atoi(kind.c_str() + LIBGIT2_KIND_PREFIX.size());
        }
    }
    return 0;
}

bool is_changed_while_read_error(const Error& error) {
    // libgit2 measures a file, then reads it, and fails when the two disagree: these are the
    // sentences of that check in the diff, the hash, the blob writer and the object stream.
    static constexpr std::string_view SENTENCES[] = {
        "file changed before we could read it", "error reading file for hashing",
        "failed to read file into stream",      "cannot stream_write() - Invalid length",
        "cannot stream_finalize_write() - Invalid length"};
    for (const Error* e = &error; e; e = e->cause()) {
        if (e->kind().rfind(LIBGIT2_KIND_PREFIX, 0) != 0) continue;
        for (const std::string_view sentence : SENTENCES)
            if (std::string_view(e->message()).starts_with(sentence)) return true;
        return false;
    }
    return false;
}

std::string redact_url_credentials(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t scheme_end = text.find("://", pos);
        if (scheme_end == std::string_view::npos) break;
        const size_t authority = scheme_end + 3;
        out.append(text.substr(pos, authority - pos));
        // The authority ends at the first "/", blank or quote; a "@" before that ends the
        // user information, which is dropped whole.
        size_t end = authority;
        while (end < text.size() && text[end] != '/' && text[end] != ' ' && text[end] != '\'' &&
               text[end] != '"' && text[end] != '\n' && text[end] != '\t' && text[end] != '\r') {
            ++end;
        }
        const std::string_view auth = text.substr(authority, end - authority);
        const size_t at = auth.rfind('@');
        out.append(at == std::string_view::npos ? auth : auth.substr(at + 1));
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

} // namespace nubex::git
