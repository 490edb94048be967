{ brace comment } (* paren comment *) /* slash comment */
// line comment
-- another line comment
begin
  `Quoted Name` := 1; -- comment after code
end.
