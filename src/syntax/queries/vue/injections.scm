; Vue's lang attribute picks the language of script, style and template blocks.

((style_element
   (start_tag
     (attribute
       (attribute_name) @_lang
       (quoted_attribute_value (attribute_value) @injection.language)))
   (raw_text) @injection.content)
 (#eq? @_lang "lang")
 (#any-of? @injection.language "css" "scss" "less" "postcss"))

((script_element
   (start_tag
     (attribute
       (attribute_name) @_lang
       (quoted_attribute_value (attribute_value) @injection.language)))
   (raw_text) @injection.content)
 (#eq? @_lang "lang")
 (#any-of? @injection.language "javascript" "js" "typescript" "ts" "tsx" "jsx"))

((template_element
   (start_tag
     (attribute
       (attribute_name) @_lang
       (quoted_attribute_value (attribute_value) @_pug)))
   (text) @injection.content)
 (#eq? @_lang "lang")
 (#eq? @_pug "pug")
 (#set! injection.language "pug"))

((interpolation (raw_text) @injection.content)
 (#set! injection.language "javascript"))

((directive_attribute
   (quoted_attribute_value (attribute_value) @injection.content))
 (#set! injection.language "javascript"))
