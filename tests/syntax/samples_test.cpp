/*
 * Runs one short sample per language through the whole path: a name lookup gives a configuration,
 * a highlighter is made from it, and the text comes back as spans. Each span is checked for its
 * range and for having a class, not for which class it should be. The configurations reached are
 * collected on the way and their count is compared with the registry at the end, so a new row with
 * a grammar but no sample fails the test.
 */
#include "syntax/highlighter.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"

#include <gtest/gtest.h>

#include <set>

namespace nubex::syntax {
namespace {

// A small sample per language runs its grammar, scanner and every kind of query the row
// has; each must give spans, without an error.
TEST(Samples, EveryLanguageWithAGrammarHighlightsItsSample) {
    struct Case {
        std::string_view language;
        std::string_view text;
    };
    // lib.mli is looked up as a file name because the name ocaml leads to the other OCaml row.
    // Several samples hold a second language inside, such as the script and style parts of the
    // Svelte one and the Python fence in the Markdown one, which gives injection queries something
    // to match.
    const Case cases[] = {
        {"bash", "#!/bin/bash\nfor f in *.txt; do echo \"$f\"; done\n"},
        {"c", "#include <stdio.h>\nint main(void) { printf(\"%d\\n\", 1); return 0; }\n"},
        {"cpp", "template <typename T> class A { public: T get() const { return t_; } T t_; };\n"},
        {"csharp", "namespace N { class A { public int X { get; set; } } }\n"},
        {"css", "a:hover { color: #fff; margin: 0 auto !important; }\n"},
        {"dart", "void main() { final x = 'hi $name'; print(x); }\n"},
        {"elixir", "defmodule A do\n  def f(x), do: ~r/a+/\nend\n"},
        {"go", "package main\nimport \"fmt\"\nfunc main() { fmt.Println(1) }\n"},
        {"hcl", "resource \"aws_instance\" \"web\" {\n  ami = var.ami\n  count = 2\n}\n"},
        {"haskell", "module Main where\nmain :: IO ()\nmain = putStrLn \"hi\" -- greet\n"},
        {"scss", "$c: red;\n.a { .b { color: $c; } @include m; }\n"},
        {"sql", "SELECT id, name FROM users WHERE id = 1;\n"},
        {"svelte", "<script>let n = 1;</script>\n<button on:click={() => "
                   "n++}>{n}</button>\n<style>button { color: red; }</style>\n"},
        {"swift", "let s = \"a\\(b)\"\nfunc f(_ x: Int) -> Int { return x * 2 }\nlet r = #/a+/#\n"},
        {"toml", "[package]\nname = \"x\"\nversion = 1\n"},
        {"html", "<!DOCTYPE html>\n<p class=\"a\">hi &amp; bye</p>\n"},
        {"java", "class A { public static void main(String[] a) { System.out.println(1); } }\n"},
        {"julia", "function f(x)\n  return x[end] + 1\nend\n"},
        {"kotlin", "fun main() { val x = \"a${b}\"; println(x) }\n"},
        {"lua", "local ffi = require('ffi')\nffi.cdef[[ int printf(const char*); ]]\nlocal "
                "function f(a) return a end\n"},
        {"make", "all: main.o\n\t$(CC) -o app main.o\n"},
        {"json", "{\"a\": [1, true, null]}\n"},
        {"markdown", "# T\n\n> quote\n\n```python\nprint(1)\n```\n"},
        {"ocaml", "let rec f x = if x = 0 then 1 else x * f (x - 1)\n"},
        {"lib.mli", "val f : int -> int\n"},
        {"php", "<?php\nfunction f($a) { return <<<SQL\nSELECT 1\nSQL; }\n?>\n<b>x</b>\n"},
        {"python", "import os\ndef f(a: int) -> str:\n    return f\"{a}\"\n"},
        {"ruby", "class A\n  def f(x) = x + 1\nend\nputs A.new.f(1)\n"},
        {"r", "f <- function(x) { x + 1 }\nprint(f(2))\n"},
        {"scala", "object A { def f(x: Int): Int = x + 1 }\n"},
        {"rust", "fn main() { let v: Vec<u8> = vec![1]; println!(\"{v:?}\"); }\n"},
        {"typescript", "const a: number = 1;\nfunction f<T>(x: T): T { return x; }\n"},
        {"tsx", "export const A = () => <div className=\"x\">{1}</div>;\n"},
        {"vue", "<template><p v-if=\"a\">{{ b }}</p></template>\n<script setup lang=\"ts\">const a "
                "= 1</script>\n"},
        {"xml", "<?xml version=\"1.0\"?>\n<a b=\"c\"><!-- note --></a>\n"},
        {"yaml", "a: 1\nb:\n  - \"x\"\n  - true\n"},
        {"zig",
         "const std = @import(\"std\");\npub fn main() void { std.debug.print(\"hi\", .{}); }\n"},
    };
    // Keeps addresses, so two samples that resolve to one configuration count once and cannot make
    // up for a missing language.
    std::set<const LanguageConfig*> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const LanguageConfig* config = language_for_name(c.language);
        ASSERT_NE(config, nullptr);
        ASSERT_TRUE(config->has_grammar());
        covered.insert(config);
        // A new highlighter for each sample keeps one language's state out of the next.
        auto highlighter = new_highlighter(*config);
        auto spans = highlight(highlighter, c.text);
        ASSERT_TRUE(spans) << spans.error().message();
        EXPECT_GE(spans->size(), 3u);
        // Ranges are half-open byte offsets into the sample: an empty span, one past the end of
        // the text or one without a class is an error.
        for (const auto& s : *spans) {
            EXPECT_LT(s.start, s.end);
            EXPECT_LE(s.end, c.text.size());
            EXPECT_NE(s.class_, HighlightClass::None);
        }
    }
    std::size_t with_grammar = 0;
    for (const auto& entry : language_entries())
        with_grammar += entry.config().has_grammar();
    // Each address in the set has passed the has_grammar check, so equal counts mean that no row
    // with a grammar was left out. The 37 samples must therefore reach 37 different
    // configurations.
    EXPECT_EQ(covered.size(), with_grammar);
}

} // namespace
} // namespace nubex::syntax
