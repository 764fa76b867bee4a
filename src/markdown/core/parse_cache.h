#pragma once

#include "markdown/core/model.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nubex::markdown {

// Recently parsed documents keyed by their full source text, least recently used evicted first.
// Thread-safe: the lock is held for lookups, insertions and evictions only, never while parsing,
// so two threads missing on one source both parse it and the first to insert wins.
class MarkdownParseCache {
  public:
    static constexpr std::size_t MAX_ENTRIES = 512;
    static constexpr std::size_t MAX_SOURCE_BYTES = 100000;

    // The one instance of the process, created on first use.
    static MarkdownParseCache& global();

    // The cached document for `source`, parsing and caching it on a miss. Sources over
    // MAX_SOURCE_BYTES are parsed on every call and never cached.
    ParsedMarkdown get(std::string_view source);

    bool contains(std::string_view source) const;
    std::size_t size() const;

  private:
    // Must hold mutex_. Refreshes the key's recency on a hit.
    ParsedMarkdown lookup(std::string_view source);
    void insert(std::shared_ptr<const std::string> key, ParsedMarkdown document);

    struct Entry {
        std::shared_ptr<const std::string> key;
        ParsedMarkdown document;
    };
    mutable std::mutex mutex_;
    // Map keys view the strings owned by the entries, so each source is stored once.
    std::unordered_map<std::string_view, Entry> entries_;
    std::deque<std::shared_ptr<const std::string>> recency_; // least recently used at the front
};

// parse_markdown through the process-wide cache.
ParsedMarkdown parse_markdown_cached(std::string_view source);

// parse_markdown wrapped for sharing; the cache is neither read nor written.
ParsedMarkdown parse_markdown_shared(std::string_view source);

} // namespace nubex::markdown
