; General HTML-style injections.

((comment) @injection.content
 (#set! injection.language "comment"))

((style_element (raw_text) @injection.content)
 (#set! injection.language "css"))

((attribute
   (attribute_name) @_name
   (quoted_attribute_value (attribute_value) @injection.content))
 (#eq? @_name "style")
 (#set! injection.language "css"))

((script_element
   (start_tag) @_no_type
   (raw_text) @injection.content)
 (#not-match? @_no_type "(type|lang)=")
 (#set! injection.language "javascript"))

((script_element
   (start_tag
     (attribute
       (attribute_name) @_type
       (quoted_attribute_value (attribute_value) @_value)))
   (raw_text) @injection.content)
 (#eq? @_type "type")
 (#any-of? @_value "module" "text/javascript" "application/javascript" "text/babel" "jsx")
 (#set! injection.language "javascript"))

((script_element
   (start_tag
     (attribute
       (attribute_name) @_type
       (quoted_attribute_value (attribute_value) @_value)))
   (raw_text) @injection.content)
 (#eq? @_type "type")
 (#eq? @_value "importmap")
 (#set! injection.language "json"))

((attribute
   (attribute_name) @_name
   (quoted_attribute_value (attribute_value) @injection.content))
 (#match? @_name "^on[a-z]+$")
 (#set! injection.language "javascript"))

((attribute
   (attribute_name) @_name
   (quoted_attribute_value (attribute_value) @injection.content))
 (#eq? @_name "pattern")
 (#set! injection.language "regex"))
