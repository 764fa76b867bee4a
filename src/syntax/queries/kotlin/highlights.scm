; Kotlin: the grammar package ships no highlight queries. Of several patterns that capture
; one node the last wins, so general patterns come first.

(identifier) @variable

(line_comment) @comment
(block_comment) @comment
(shebang) @comment

(string_literal) @string
(multiline_string_literal) @string
(character_literal) @string
(escape_sequence) @string.escape

(number_literal) @number
(float_literal) @number
((identifier) @boolean
 (#any-of? @boolean "true" "false"))
((identifier) @constant.builtin
 (#eq? @constant.builtin "null"))

(user_type (identifier) @type)
(type_alias (identifier) @type)
(class_declaration name: (identifier) @type)
(object_declaration name: (identifier) @type)
(enum_entry (identifier) @constant)

(function_declaration name: (identifier) @function)
(call_expression (identifier) @function)
(call_expression (navigation_expression (identifier) @function.method .))
(navigation_expression (identifier) @property .)

(parameter (identifier) @variable.parameter)
(class_parameter (identifier) @variable.parameter)
(lambda_parameters (variable_declaration (identifier) @variable.parameter))

(annotation) @attribute
(label) @label

(this_expression) @variable.special
(super_expression) @variable.special

((identifier) @constant
 (#match? @constant "^[A-Z][A-Z0-9_]+$"))

(package_header) @keyword
(import) @keyword

["package" "import" "class" "interface" "object" "fun" "val" "var" "typealias" "constructor"
 "companion" "init" "by" "get" "set" "where" "enum" "data" "sealed" "annotation" "inner"
 "value" "override" "open" "abstract" "final" "private" "protected" "public" "internal"
 "lateinit" "const" "suspend" "inline" "noinline" "crossinline" "tailrec" "operator" "infix"
 "external" "vararg" "expect" "actual" "out" "in" "is" "as" "as?" "!is" "!in"] @keyword

["if" "else" "when" "for" "while" "do" "try" "catch" "finally" "throw" "return" "return@"] @keyword.control

["=" "+=" "-=" "*=" "/=" "%=" "==" "!=" "===" "!==" "<" "<=" ">" ">=" "&&" "||" "!" "!!"
 "+" "-" "*" "/" "%" "++" "--" ".." "..<" "?:" "->" "::"] @operator

["(" ")" "[" "]" "{" "}"] @punctuation.bracket
["." "?." "," ";" ":"] @punctuation.delimiter

(interpolation ["$" "${" "}"] @punctuation.special)
