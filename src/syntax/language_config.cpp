/*
 * Ownership of the query passes in here, and both definitions sit where HighlightQuery is
 * complete, unlike in the header.
 */
#include "syntax/language_config.h"

#include "syntax/detail/highlight_query.h"

namespace nubex::syntax {

LanguageConfig::LanguageConfig(std::string name,
                               std::unique_ptr<const detail::HighlightQuery> query)
    : name_(std::move(name)), query_(std::move(query)) {}

LanguageConfig::~LanguageConfig() = default;

} // namespace nubex::syntax
