; Script elements and Svelte expressions are TypeScript; style elements are CSS.

((script_element (raw_text) @injection.content)
 (#set! injection.language "typescript"))

((style_element (raw_text) @injection.content)
 (#set! injection.language "css")
 (#set! injection.combined))

((svelte_raw_text) @injection.content
 (#set! injection.language "typescript"))
