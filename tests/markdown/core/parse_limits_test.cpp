// Tables and sources past the parser's limits: the work and the model stay linear in the
// size of the source, and what lies beyond a limit is still shown, as text.
#include "dump.h"
#include "markdown/core/detail/parse_limits.h"
#include "markdown/core/parse.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <sstream>
#include <string>

namespace nubex::markdown {
namespace {

using test::dump;

// A comment of the shape that once took minutes and gigabytes to parse: a header row of many
// columns and its delimiter row, followed by many short rows. The fixture next to this test
// (fixtures/wide_table_comment.md, 62 KB) is the same with 7000 columns and 8500 rows.
std::string wide_table_comment(std::size_t columns, std::size_t rows) {
    std::string out = "|";
    for (std::size_t i = 0; i < columns; ++i)
        out += "a|";
    out += "\n|";
    for (std::size_t i = 0; i < columns; ++i)
        out += "-|";
    out += "\n";
    for (std::size_t i = 0; i < rows; ++i)
        out += "|a|\n";
    return out;
}

std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(NUBEX_MARKDOWN_CORE_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t table_cells(const Blocks& blocks) {
    std::size_t cells = 0;
    for (const auto& block : blocks) {
        if (const auto* table = block.get<MarkdownBlock::Table>()) {
            cells += table->header.size();
            for (const auto& row : table->rows)
                cells += row.size();
        }
        if (const auto* quote = block.get<MarkdownBlock::BlockQuote>())
            cells += table_cells(quote->blocks);
    }
    return cells;
}

std::size_t text_bytes(const Blocks& blocks) {
    std::size_t bytes = 0;
    for (const auto& block : blocks) {
        if (const auto* p = block.get<MarkdownBlock::Paragraph>())
            bytes += inlines_plain_text(p->inlines).size();
    }
    return bytes;
}

TEST(ParseLimits, TablesStopAtTheCellLimitAndTheirLastRowsBecomeTextUnderALineSayingSo) {
    const ParseLimits limits{.max_table_cells = 12, .max_table_columns = 4};
    struct Case {
        std::string_view name;
        std::string source;
        std::string_view expected;
    };
    const Case cases[] = {
        {"within the limit", "|a|b|\n|-|-|\n|1|2|\n", "Table{T\"a\";T\"b\"|T\"1\";T\"2\"}"},
        {"rows past the limit", "|a|b|c|\n|-|-|-|\n|1|\n|2|\n|3|\n|4|\n",
         "Table{T\"a\";T\"b\";T\"c\"|T\"1\";;|T\"2\";;|T\"3\";;} P[T\"Table too large to display: shown as text.\"] P[T\"|4|\"]"},
        {"header wider than the limit",
         "|a|b|c|d|e|f|g|h|i|j|k|l|m|\n|-|-|-|-|-|-|-|-|-|-|-|-|-|\n",
         "P[T\"Table too large to display: shown as text.\"] P[T\"|a|b|c|d|e|f|g|h|i|j|k|l|m|\"] P[T\"|-|-|-|-|-|-|-|-|-|-|-|-|-|\"]"},
        {"inside a block quote the cut keeps the quote",
         "> |a|b|c|\n> |-|-|-|\n> |1|\n> |2|\n> |3|\n> |4|\n",
         "Q[Table{T\"a\";T\"b\";T\"c\"|T\"1\";;|T\"2\";;|T\"3\";;} P[T\"Table too large to display: shown as text.\"] P[T\"|4|\"]]"},
        {"code fences are left alone",
         "```\n|a|b|c|d|e|f|g|h|i|j|k|l|m|\n|-|-|-|-|-|-|-|-|-|-|-|-|-|\n```\n",
         "Code()\"|a|b|c|d|e|f|g|h|i|j|k|l|m|\n|-|-|-|-|-|-|-|-|-|-|-|-|-|\n\""},
        {"a row with more cells than the column limit", "|a|b|\n|-|-|\n|1|2|\n|1|2|3|4|5|\n",
         "Table{T\"a\";T\"b\"|T\"1\";T\"2\"} P[T\"Table too large to display: shown as text.\"] P[T\"|1|2|3|4|5|\"]"},
        {"rows count their own cells when they have more than the header",
         "|a|\n|-|\n|1|2|3|\n|1|2|3|\n|1|2|3|\n|1|2|3|\n",
         "Table{T\"a\"|T\"1\"|T\"1\"|T\"1\"} P[T\"Table too large to display: shown as text.\"] P[T\"|1|2|3|\"]"},
        {"header text with more cells than the column limit", "|a|b|c|d|e|f|\n|-|-|\n",
         "P[T\"Table too large to display: shown as text.\"] P[T\"|a|b|c|d|e|f|\"] P[T\"|-|-|\"]"},
        {"a blank line starts the count again", "|a|b|\n|-|-|\n|1|\n\n|c|d|\n|-|-|\n|2|\n",
         "Table{T\"a\";T\"b\"|T\"1\";} Table{T\"c\";T\"d\"|T\"2\";}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dump(parse_markdown(c.source, limits)), c.expected);
    }
}

TEST(ParseLimits, AWideTableOverManyRowsGrowsTheModelLinearly) {
    const ParseLimits limits{.max_table_cells = 1000, .max_table_columns = 1000};
    const Blocks small = parse_markdown(wide_table_comment(500, 2000), limits);
    const Blocks large = parse_markdown(wide_table_comment(500, 8000), limits);
    EXPECT_LE(table_cells(small), limits.max_table_cells);
    EXPECT_LE(table_cells(large), limits.max_table_cells);
    // The rows past the limit are kept as text: four times the rows, four times the text.
    EXPECT_GE(text_bytes(small), 1990u * 3);
    EXPECT_GE(text_bytes(large), 7990u * 3);
    EXPECT_LE(text_bytes(large), 4 * text_bytes(small) + 64);
}

TEST(ParseLimits, TheReproducerParsesWithinBoundedMemory) {
    const std::string source = read_fixture("wide_table_comment.md");
    ASSERT_GT(source.size(), 60'000u);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const Blocks blocks = parse_markdown(source);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Without the limit cmark-gfm alone pads 8500 rows to 7000 cells: tens of gigabytes.
    // 7000 columns are past the column limit: no table forms, everything is text.
    EXPECT_EQ(table_cells(blocks), 0u);
    EXPECT_GE(text_bytes(blocks), 8500u * 3);
    const long grown_kb = after.ru_maxrss - before.ru_maxrss;
    EXPECT_LT(grown_kb, 256 * 1024) << "peak memory grew by " << grown_kb << " KB";
}

TEST(ParseLimits, BytesPastTheLimitAreShownAsPlainText) {
    const ParseLimits limits{.max_markdown_bytes = 17};
    EXPECT_EQ(dump(parse_markdown("# Title\n**bold**\n# not a heading\n\n*x*\n", limits)),
              "H1[T\"Title\"] P[S[T\"bold\"]] P[T\"# not a heading\"] P[T\"*x*\"]");
    // Without a line end before the limit the cut falls on a character boundary.
    EXPECT_EQ(
        dump(parse_markdown("ab\xc3\xa9\xc3\xa9\xc3\xa9", ParseLimits{.max_markdown_bytes = 5})),
        "P[T\"ab\xc3\xa9\"] P[T\"\xc3\xa9\xc3\xa9\"]");
}

TEST(ParseLimits, PlainTextKeepsLinesAndSplitsLongParagraphs) {
    EXPECT_EQ(dump(detail::plain_text_blocks("a\r\nb\n\n\nc")), "P[T\"a\" BR T\"b\"] P[T\"c\"]");
    const std::string long_line(detail::PLAIN_TEXT_PARAGRAPH_BYTES * 2 + 10, 'x');
    const Blocks blocks = detail::plain_text_blocks(long_line);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(text_bytes(blocks), long_line.size());
}

TEST(ParseLimits, DelimiterRowsAreCountedByTheirCells) {
    struct Case {
        std::string_view line;
        std::optional<std::size_t> columns;
    };
    const Case cases[] = {
        {"|---|:--|--:|", 3},
        {"--- | ---", 2},
        {" :-: |", 1},
        {"|-|", 1},
        {"---", std::nullopt},
        {"| a |", std::nullopt},
        {"|  |--|", std::nullopt},
        {"|-x-|", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(detail::delimiter_row_columns(c.line), c.columns);
    }
}

} // namespace
} // namespace nubex::markdown
