template <<< class { ((( "unterminated
/* open comment
