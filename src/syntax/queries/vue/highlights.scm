; Vue additions to the HTML highlights.

(interpolation ["{{" "}}"] @punctuation.special)
(directive_name) @keyword
(directive_argument) @attribute
(directive_dynamic_argument ["[" "]"] @punctuation.bracket)
(directive_dynamic_argument_value) @variable
(directive_modifiers "." @punctuation.delimiter)
(directive_modifier) @attribute
(directive_attribute ["=" ":"] @operator)
