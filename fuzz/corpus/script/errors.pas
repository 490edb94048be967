program P;
const X = 1;
var a: Integer;
begin
  a := (1 + ;
  if a then else;
  for 1 := 2 to do
end
