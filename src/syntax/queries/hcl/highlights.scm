; HCL and Terraform: the grammar package ships no highlight queries. Of several patterns
; that capture one node the last wins, so general patterns come first.

(variable_expr (identifier) @variable)

(comment) @comment

(block (identifier) @type)
(attribute (identifier) @property)
(object_elem key: (expression (variable_expr (identifier) @property)))
(get_attr (identifier) @property)
(function_call (identifier) @function)
(for_intro (identifier) @variable)

((variable_expr (identifier) @variable.special)
 (#any-of? @variable.special "var" "local" "module" "data" "path" "terraform" "each" "count" "self"))

(string_lit) @string
(quoted_template) @string
(heredoc_template) @string
(heredoc_identifier) @punctuation.delimiter
(heredoc_start) @punctuation.delimiter
(numeric_lit) @number
(bool_lit) @boolean
(null_lit) @constant.builtin

(template_interpolation_start) @punctuation.special
(template_interpolation_end) @punctuation.special
(template_directive_start) @punctuation.special
(template_directive_end) @punctuation.special

["if" "else" "endif" "for" "endfor" "in"] @keyword

["=" "=>" "!" "!=" "==" "<" "<=" ">" ">=" "&&" "||" "+" "-" "*" "/" "%" "?" ":"] @operator
(ellipsis) @operator

["(" ")" "[" "]" "{" "}"] @punctuation.bracket
["." ".*" "," "[*]"] @punctuation.delimiter
