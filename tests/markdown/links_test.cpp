/*
 * Checks how the viewer turns the addresses written in Markdown into the ones it loads or opens.
 * Image references and relative links are joined to a base address by plain functions, tried here
 * with tables of cases. Activating a link asks the page's handler first, and hands the address to
 * the platform services if the handler declines and the scheme is one the program opens. The last
 * test runs the whole path from parsing through layout to the text piece, where the look of a link
 * and its answer to a click are recorded separately.
 */
#include "framework/fake_platform.h"
#include "kit/theme.h"
#include "markdown/block_layout.h"
#include "markdown/core/parse.h"
#include "markdown/links.h"
#include "markdown/text_piece.h"

#include <QTextLayout>

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

TEST(ResolveImageUrl, AbsoluteRelativeAndRootRelativeReferences) {
    const std::optional<std::string> base = "https://raw.example.com/o/r/main/docs/";
    struct Case {
        std::string_view reference;
        std::optional<std::string> base;
        std::string_view resolved;
    };
    // A leading slash means the repository's root, which is the first three parts of the path:
    // o/r/main here, so docs/ is dropped. The base that ends at /o/ has fewer parts, and the slash
    // falls back to the root of the host. Without a usable base the reference comes back as
    // written.
    const Case cases[] = {
        {"  ", base, ""},
        {"https://x.com/a.png", base, "https://x.com/a.png"},
        {"data:image/png;base64,AAAA", base, "data:image/png;base64,AAAA"},
        {"//cdn.com/a.png", base, "https://cdn.com/a.png"},
        {"img/a.png", base, "https://raw.example.com/o/r/main/docs/img/a.png"},
        {"img/a.png", std::nullopt, "img/a.png"},
        {"../a.png", base, "https://raw.example.com/o/r/main/a.png"},
        {"/img/a.png", base, "https://raw.example.com/o/r/main/img/a.png"},
        {"/img/a.png", std::string("https://raw.example.com/o/"),
         "https://raw.example.com/img/a.png"},
        {"img/a.png", std::string("not a url"), "img/a.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        EXPECT_EQ(resolve_image_url(c.reference, c.base), c.resolved);
    }
    EXPECT_EQ(repository_root_url("https://raw.example.com/o/r/main/docs/x.md"),
              "https://raw.example.com/o/r/main/");
    // Two path parts are one too few for a root, so nothing is returned.
    EXPECT_FALSE(repository_root_url("https://raw.example.com/o/r"));
}

TEST(SelectImageSource, DarkAndLightVariants) {
    MarkdownImage image;
    // The sources are trimmed before use, which is also what makes the dark one below count as
    // blank.
    image.src = " a.png ";
    image.dark_src = "  ";
    image.light_src = "light.png";
    EXPECT_EQ(select_image_source(image, true), "a.png"); // a blank dark variant falls back
    EXPECT_EQ(select_image_source(image, false), "light.png");
    image.dark_src = "dark.png";
    EXPECT_EQ(select_image_source(image, true), "dark.png");
}

TEST(Links, OnlyWebAndMailLinksAreLiveAndOpened) {
    struct Case {
        std::string_view url;
        bool live;
    };
    const Case cases[] = {
        {"https://github.com/o/r/pull/1", true},
        {"http://example.com", true},
        {"mailto:a@example.com", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"nubex://open?url=x", false},
        {"docs/guide.md", false},
        {"#install", false},
        {"vbscript:x", false},
        {"data:text/html,<b>", false},
    };
    fw::FakePlatformServices platform;
    std::vector<std::string> asked;
    // Declines everything, so the outcome depends on the scheme alone, and records each address to
    // show that dead links are put to the page as well.
    const LinkHandler decline = [&](const std::string& url) {
        asked.push_back(url);
        return false;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(is_live_link(c.url), c.live);
        // The platform object gathers addresses over all the cases, so each case is judged by the
        // growth of the list: one for a live link, none for the others.
        const std::size_t before = platform.opened_urls().size();
        activate_link(std::string(c.url), decline, &platform);
        EXPECT_EQ(platform.opened_urls().size(), before + (c.live ? 1 : 0));
    }
    EXPECT_EQ(asked.size(), std::size(cases)); // the page is always asked first

    // A link the page routes is not opened.
    activate_link(
        "https://github.com/o/r/issues/2", [](const std::string&) { return true; }, &platform);
    EXPECT_NE(platform.opened_urls().back(), "https://github.com/o/r/issues/2");
}

TEST(Links, RelativeLinksJoinTheBase) {
    const std::optional<std::string> base = "https://github.com/o/r/blob/main/docs/";
    EXPECT_EQ(resolve_link_url("guide.md", base), "https://github.com/o/r/blob/main/docs/guide.md");
    // A bare fragment is joined to the base folder like a relative path, while a link with a
    // scheme of its own is left alone, even one that is not live.
    EXPECT_EQ(resolve_link_url("#install", base), "https://github.com/o/r/blob/main/docs/#install");
    EXPECT_EQ(resolve_link_url("https://x.com", base), "https://x.com");
    EXPECT_EQ(resolve_link_url("javascript:alert(1)", base), "javascript:alert(1)");
    EXPECT_EQ(resolve_link_url("guide.md", std::nullopt), "guide.md");
}

} // namespace
} // namespace nubex::markdown

namespace nubex::markdown {
namespace {

TEST(MarkdownLinks, EveryLinkIsDrawnAsALinkAndOnlyOnesThatCanBeFollowedAnswerAClick) {
    struct Case {
        std::string target;
        std::optional<std::string> link_base;
        bool drawn_as_link;
        std::optional<std::string> clicked; // the target a click follows
    };
    const std::string blob = "https://github.com/o/r/blob/main/docs/";
    const Case cases[] = {
        {"https://example.com/a", std::nullopt, true, "https://example.com/a"},
        {"mailto:a@example.com", std::nullopt, true, "mailto:a@example.com"},
        {"#usage", std::nullopt, true, "#usage"},
        // A file's relative link, in a view that knows no folder for it (a pull request's
        // preview, a comment): a link, though a click cannot follow it from here.
        {"guide.md", std::nullopt, true, std::nullopt},
        {"../README.md", std::nullopt, true, std::nullopt},
        {"guide.md", blob, true, blob + "guide.md"},
        // Schemes the program never opens stay text.
        {"javascript:alert(1)", std::nullopt, false, std::nullopt},
        {"file:///etc/passwd", std::nullopt, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        MarkdownViewOptions options;
        options.link_base_url = c.link_base;
        LayoutEnv env;
        env.options = &options;
        env.ui_font = kit::theme().ui_font();
        env.mono_font = kit::theme().mono_font();
        const Blocks blocks = parse_markdown("See [the guide](" + c.target + ") now.");
        const BlockLayout laid = layout_top_block(blocks.front(), 600, 0, env);
        ASSERT_EQ(laid.texts.size(), 1u);
        const TextPiece& piece = laid.texts.front();
        const int at = static_cast<int>(piece.text.indexOf(QStringLiteral("the guide")));
        bool coloured = false, underlined = false;
        for (const auto& range : piece.layout->formats()) {
            // A format range counts if it covers all nine characters of "the guide"; one that
            // starts inside the words or ends early is skipped. Colour and underline may sit in
            // separate ranges, so they are gathered one by one.
            if (range.start > at || range.start + range.length < at + 9) continue;
            coloured = coloured || range.format.foreground().color() == link_color(false);
            underlined = underlined || range.format.fontUnderline();
        }
        EXPECT_EQ(coloured, c.drawn_as_link);
        EXPECT_EQ(underlined, c.drawn_as_link);
        // guide.md without a base is coloured and underlined, yet leaves no entry here, so a click
        // on it has nothing to follow.
        ASSERT_EQ(piece.links.size(), c.clicked ? 1u : 0u);
        if (c.clicked) {
            EXPECT_EQ(piece.links.front().target, *c.clicked);
        }
    }
}

} // namespace
} // namespace nubex::markdown
