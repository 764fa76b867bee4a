/*
 * Checks how a block quote is recognised as an alert. Each source is parsed as Markdown, its
 * single quote goes to detect_alert(), and the alert's body is compared through a textual dump, so
 * the test also depends on the parser and the dump format.
 */
#include "dump.h"
#include "markdown/core/alerts.h"
#include "markdown/core/parse.h"

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

using test::dump;

TEST(DetectAlert, MarkersOpenAlertsOnlyAsTheQuotesFirstText) {
    struct Case {
        std::string_view name;
        std::string_view source;
        std::optional<AlertKind> kind;
        std::string_view body;
    };
    // The marker and the line end after it leave the body, while a hard break stays as BR. A
    // marker alone leaves an empty paragraph, "P[]", rather than no block. An empty kind means the
    // quote stays an ordinary one.
    const Case cases[] = {
        {"marker on its own line", "> [!TIP]\n> Use it\n", AlertKind::Tip, "P[T\"Use it\"]"},
        {"leading spaces before the marker", ">   [!WARNING]\n> x\n", AlertKind::Warning,
         "P[T\"x\"]"},
        {"text right after the marker", "> [!NOTE]Read\n", AlertKind::Note, "P[T\"Read\"]"},
        {"marker alone", "> [!CAUTION]\n", AlertKind::Caution, "P[]"},
        {"a hard break after the marker stays", "> [!IMPORTANT]\\\n> x\n", AlertKind::Important,
         "P[BR T\"x\"]"},
        {"lower case is no marker", "> [!note]\n> x\n", std::nullopt, ""},
        {"space inside the brackets", "> [!NOTE ]\n> x\n", std::nullopt, ""},
        {"emphasis first", "> *[!NOTE]*\n", std::nullopt, ""},
        {"a list first", "> - [!NOTE]\n", std::nullopt, ""},
        {"an unknown kind", "> [!DANGER]\n", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Blocks blocks = parse_markdown(c.source);
        ASSERT_EQ(blocks.size(), 1u);
        const auto* quote = blocks.front().get<MarkdownBlock::BlockQuote>();
        ASSERT_TRUE(quote);
        const auto alert = detect_alert(*quote);
        // Must stop the test on a mismatch, since `*c.kind` below is read only on the strength of
        // it.
        ASSERT_EQ(alert.has_value(), c.kind.has_value());
        if (!alert) continue;
        EXPECT_EQ(alert->kind, *c.kind);
        EXPECT_EQ(dump(alert->body), c.body);
    }
}

TEST(DetectAlert, TitlesAndMarkers) {
    EXPECT_EQ(alert_title(AlertKind::Important), "Important");
    EXPECT_EQ(alert_marker(AlertKind::Warning), "[!WARNING]");
}

} // namespace
} // namespace nubex::markdown
