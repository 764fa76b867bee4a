#pragma once

#include <memory>
#include <string>

namespace nubex::syntax {

namespace detail {
struct HighlightQuery;
}

// One language's grammar with its compiled highlights, injections and locals queries, and
// the name it was built under. Built once per registry row and shared read-only by every
// thread for the life of the process. A language whose grammar is not built into this
// program has no queries: it is found by the lookups but highlights as plain text.
class LanguageConfig {
  public:
    LanguageConfig(std::string name, std::unique_ptr<const detail::HighlightQuery> query);
    ~LanguageConfig();
    LanguageConfig(const LanguageConfig&) = delete;
    LanguageConfig& operator=(const LanguageConfig&) = delete;

    const std::string& name() const { return name_; }
    bool has_grammar() const { return query_ != nullptr; }
    // The compiled queries; null for a plain-text language.
    const detail::HighlightQuery* query() const { return query_.get(); }

  private:
    std::string name_;
    std::unique_ptr<const detail::HighlightQuery> query_;
};

} // namespace nubex::syntax
