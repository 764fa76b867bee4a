/*
 * Parses a short text with each grammar in a table and expects a tree without errors. The table
 * pairs a case name with the grammar's C entry point and a sample; one loop makes a parser for
 * each row, sets the language, parses and checks the root. This shows that the grammars link
 * together into one program, that the library accepts their versions and that they can read plain
 * input.
 */
#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <memory>
#include <string_view>

extern "C" {
// A grammar whose library does not export its name fails at link time, before the test runs. A new
// grammar needs a declaration here and a row in the table below.
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_css();
// The symbol carries a suffix that the row's name, dart, does not.
const TSLanguage* tree_sitter_dart_orchard();
const TSLanguage* tree_sitter_elixir();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_hcl();
const TSLanguage* tree_sitter_haskell();
const TSLanguage* tree_sitter_scss();
const TSLanguage* tree_sitter_sql();
const TSLanguage* tree_sitter_svelte();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_julia();
const TSLanguage* tree_sitter_kotlin();
const TSLanguage* tree_sitter_lua();
const TSLanguage* tree_sitter_make();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_ocaml();
const TSLanguage* tree_sitter_ocaml_interface();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_r();
const TSLanguage* tree_sitter_scala();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_vue();
const TSLanguage* tree_sitter_xml();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_zig();
}

namespace {

// Lets unique_ptr free the parser when an ASSERT leaves the test early.
struct ParserFree {
    void operator()(TSParser* p) const { ts_parser_delete(p); }
};
struct TreeFree {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
};

TEST(Grammars, EveryGrammarLoadsInTheCoreAndParsesText) {
    // The entry point is stored uncalled, so the grammar is fetched inside the loop, under the
    // trace that names it.
    struct Case {
        std::string_view name;
        const TSLanguage* (*language)();
        std::string_view text;
    };
    const Case cases[] = {
        {"bash", tree_sitter_bash, "echo hi\n"},
        {"c", tree_sitter_c, "int main(void) { return 0; }\n"},
        {"cpp", tree_sitter_cpp, "auto x = std::vector<int>{};\n"},
        {"c_sharp", tree_sitter_c_sharp, "class A { }\n"},
        {"css", tree_sitter_css, "a { color: red; }\n"},
        {"dart", tree_sitter_dart_orchard, "void main() {}\n"},
        {"elixir", tree_sitter_elixir, "defmodule A do\nend\n"},
        {"go", tree_sitter_go, "package main\n"},
        {"hcl", tree_sitter_hcl, "a = 1\n"},
        {"haskell", tree_sitter_haskell, "main = pure ()\n"},
        {"scss", tree_sitter_scss, "a { b { c: d; } }\n"},
        {"sql", tree_sitter_sql, "select 1;\n"},
        {"svelte", tree_sitter_svelte, "<p>{x}</p>\n"},
        {"swift", tree_sitter_swift, "let x = 1\n"},
        {"toml", tree_sitter_toml, "a = 1\n"},
        {"html", tree_sitter_html, "<p>hi</p>\n"},
        {"java", tree_sitter_java, "class A {}\n"},
        {"julia", tree_sitter_julia, "x = 1\n"},
        {"kotlin", tree_sitter_kotlin, "val x = 1\n"},
        {"lua", tree_sitter_lua, "local x = 1\n"},
        {"make", tree_sitter_make, "all:\n\techo hi\n"},
        {"json", tree_sitter_json, "{\"a\": 1}\n"},
        {"markdown", tree_sitter_markdown, "# Title\n\ntext\n"},
        {"ocaml", tree_sitter_ocaml, "let x = 1\n"},
        {"ocaml_interface", tree_sitter_ocaml_interface, "val x : int\n"},
        {"php", tree_sitter_php, "<?php echo 1;\n"},
        {"python", tree_sitter_python, "x = 1\n"},
        {"ruby", tree_sitter_ruby, "x = 1\n"},
        {"r", tree_sitter_r, "x <- 1\n"},
        {"scala", tree_sitter_scala, "val x = 1\n"},
        {"rust", tree_sitter_rust, "fn main() {}\n"},
        {"typescript", tree_sitter_typescript, "let x: number = 1;\n"},
        {"tsx", tree_sitter_tsx, "const a = <div>{x}</div>;\n"},
        {"vue", tree_sitter_vue, "<template><p>{{ x }}</p></template>\n"},
        {"xml", tree_sitter_xml, "<a b=\"c\"/>\n"},
        {"yaml", tree_sitter_yaml, "a: 1\n"},
        {"zig", tree_sitter_zig, "const x = 1;\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new parser for each row, so no parser state passes from one grammar to the next.
        std::unique_ptr<TSParser, ParserFree> parser(ts_parser_new());
        // This returns false when the grammar's ABI version is outside the range the library
        // supports. The ASSERT ends the whole test, so later rows are not tried.
        ASSERT_TRUE(ts_parser_set_language(parser.get(), c.language()));
        // The null old tree asks for a full parse; the length is in bytes.
        std::unique_ptr<TSTree, TreeFree> tree(ts_parser_parse_string(
            parser.get(), nullptr, c.text.data(), static_cast<uint32_t>(c.text.size())));
        ASSERT_TRUE(tree);
        // Tree-sitter builds a tree even from text it cannot parse, so a tree alone proves little;
        // the root reports an error anywhere below it.
        EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get())));
    }
}

} // namespace
