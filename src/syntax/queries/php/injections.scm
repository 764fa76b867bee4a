; PHP doc comments, and heredoc and nowdoc bodies in the language their end marker names.
; A body's text lies in its string_content children, so children are part of the content.

((comment) @injection.content
 (#set! injection.language "phpdoc"))

(heredoc
  (heredoc_body) @injection.content
  (heredoc_end) @injection.language
  (#set! injection.include-children))

(nowdoc
  (nowdoc_body) @injection.content
  (heredoc_end) @injection.language
  (#set! injection.include-children))
