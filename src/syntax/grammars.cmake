# One static library per grammar, named tree_sitter_grammar_<lang>. Each exports
# extern "C" const TSLanguage* tree_sitter_<lang>(void).
include(tree_sitter)

nubex_tree_sitter_grammar(bash tree-sitter-bash/src)
nubex_tree_sitter_grammar(c tree-sitter-c/src)
nubex_tree_sitter_grammar(cpp tree-sitter-cpp/src)
nubex_tree_sitter_grammar(c_sharp tree-sitter-c-sharp/src)
nubex_tree_sitter_grammar(css tree-sitter-css/src)
nubex_tree_sitter_grammar(dart tree-sitter-dart-orchard/src)
nubex_tree_sitter_grammar(elixir tree-sitter-elixir/src)
nubex_tree_sitter_grammar(go tree-sitter-go/src)
nubex_tree_sitter_grammar(hcl @tree-sitter-grammars/tree-sitter-hcl/src)
nubex_tree_sitter_grammar(haskell tree-sitter-haskell/src)
nubex_tree_sitter_grammar(scss tree-sitter-scss/src)
nubex_tree_sitter_grammar(sql @derekstride/tree-sitter-sql/src)
nubex_tree_sitter_grammar(svelte @tree-sitter-grammars/tree-sitter-svelte/src)
nubex_tree_sitter_grammar(swift tree-sitter-swift/src
    SCANNER "${CMAKE_CURRENT_LIST_DIR}/grammar_fixes/swift_scanner.c")
nubex_tree_sitter_grammar(toml @tree-sitter-grammars/tree-sitter-toml/src)
nubex_tree_sitter_grammar(html tree-sitter-html/src)
nubex_tree_sitter_grammar(java tree-sitter-java/src)
nubex_tree_sitter_grammar(julia tree-sitter-julia/src)
nubex_tree_sitter_grammar(kotlin @tree-sitter-grammars/tree-sitter-kotlin/src)
nubex_tree_sitter_grammar(lua @tree-sitter-grammars/tree-sitter-lua/src)
nubex_tree_sitter_grammar(make tree-sitter-make/src)
nubex_tree_sitter_grammar(json tree-sitter-json/src)
nubex_tree_sitter_grammar(markdown @tree-sitter-grammars/tree-sitter-markdown/tree-sitter-markdown/src)
nubex_tree_sitter_grammar(ocaml tree-sitter-ocaml/grammars/ocaml/src)
nubex_tree_sitter_grammar(ocaml_interface tree-sitter-ocaml/grammars/interface/src)
nubex_tree_sitter_grammar(php tree-sitter-php/php/src)
nubex_tree_sitter_grammar(python tree-sitter-python/src)
nubex_tree_sitter_grammar(ruby tree-sitter-ruby/src)
nubex_tree_sitter_grammar(r @eagleoutice/tree-sitter-r/src)
nubex_tree_sitter_grammar(scala tree-sitter-scala/src)
nubex_tree_sitter_grammar(rust tree-sitter-rust/src)
nubex_tree_sitter_grammar(typescript tree-sitter-typescript/typescript/src)
nubex_tree_sitter_grammar(tsx tree-sitter-typescript/tsx/src)
nubex_tree_sitter_grammar(xml @tree-sitter-grammars/tree-sitter-xml/xml/src)
nubex_tree_sitter_grammar(yaml @tree-sitter-grammars/tree-sitter-yaml/src)
nubex_tree_sitter_grammar(zig @tree-sitter-grammars/tree-sitter-zig/src)

# Vue's scanner is C++ and compiles in a copy of the HTML scanner whose exported entry
# points carry the HTML grammar's names; renamed here so both grammars link together.
set(vue_renames)
foreach(fn create destroy scan serialize deserialize)
    list(APPEND vue_renames
        tree_sitter_html_external_scanner_${fn}=nubex_vue_html_external_scanner_${fn})
endforeach()
nubex_tree_sitter_grammar(vue tree-sitter-vue/src
    SOURCES "${NUBEX_TS_MODULES}/tree-sitter-vue/src/scanner.cc"
    DEFINES ${vue_renames})

set(NUBEX_TS_GRAMMARS
    bash c cpp c_sharp css dart elixir go hcl haskell scss sql svelte swift toml html java
    julia kotlin lua make json markdown ocaml ocaml_interface php python ruby r scala rust
    typescript tsx vue xml yaml zig
    CACHE INTERNAL "")
