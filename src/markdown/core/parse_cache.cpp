/*
 * Answers repeated parses of the same text with one shared, immutable document. A hash map finds
 * the entry and a deque orders the keys by last use; both hold the same key pointers and change
 * together under one mutex. A hit or an insertion puts its key at the back, and eviction takes
 * keys from the front.
 */
#include "markdown/core/parse_cache.h"

#include "markdown/core/parse.h"

#include <algorithm>

namespace nubex::markdown {

MarkdownParseCache& MarkdownParseCache::global() {
    static MarkdownParseCache cache; // lives until the process ends
    return cache;
}

ParsedMarkdown MarkdownParseCache::lookup(std::string_view source) {
    if (entries_.empty()) return nullptr;
    const auto found = entries_.find(source);
    if (found == entries_.end()) return nullptr;
    // Compares pointers, not text: the deque holds the very pointer kept in the entry. The scan is
    // linear, bounded by MAX_ENTRIES.
    const auto place = std::find(recency_.begin(), recency_.end(), found->second.key);
    if (place != recency_.end()) {
        auto key = std::move(*place);
        recency_.erase(place);
        recency_.push_back(std::move(key));
    }
    return found->second.document;
}

void MarkdownParseCache::insert(std::shared_ptr<const std::string> key, ParsedMarkdown document) {
    if (const auto found = entries_.find(*key); found != entries_.end()) {
        const auto place = std::find(recency_.begin(), recency_.end(), found->second.key);
        if (place != recency_.end()) {
            auto existing = std::move(*place);
            recency_.erase(place);
            recency_.push_back(std::move(existing));
        }
        return;
    }
    // Views the string itself, not the pointer to it, so it stays valid when key is moved into the
    // entry below.
    const std::string_view view = *key;
    recency_.push_back(key);
    entries_.emplace(view, Entry{std::move(key), std::move(document)});
    while (entries_.size() > MAX_ENTRIES && !recency_.empty()) {
        // The map entry goes first: its key views a string that the front of the deque keeps alive
        // during the erase.
        entries_.erase(std::string_view(*recency_.front()));
        recency_.pop_front();
    }
}

ParsedMarkdown MarkdownParseCache::get(std::string_view source) {
    if (source.size() > MAX_SOURCE_BYTES) return parse_markdown_shared(source);
    {
        const std::lock_guard lock(mutex_);
        if (auto hit = lookup(source)) return hit;
    }
    ParsedMarkdown parsed = parse_markdown_shared(source);
    auto key = std::make_shared<const std::string>(source);
    const std::lock_guard lock(mutex_);
    // Another thread may have cached the same source while this one parsed it.
    if (auto hit = lookup(source)) return hit;
    insert(std::move(key), parsed);
    return parsed;
}

// Leaves the recency order untouched, unlike get.
bool MarkdownParseCache::contains(std::string_view source) const {
    const std::lock_guard lock(mutex_);
    return entries_.contains(source);
}

std::size_t MarkdownParseCache::size() const {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

ParsedMarkdown parse_markdown_cached(std::string_view source) {
    return MarkdownParseCache::global().get(source);
}

ParsedMarkdown parse_markdown_shared(std::string_view source) {
    return std::make_shared<const Blocks>(parse_markdown(source));
}

} // namespace nubex::markdown
