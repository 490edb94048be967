program Seeds;
label L1, L2;
var i, n: Integer; s: String;

function Fact(N: Integer): Integer;
begin
  if N <= 1 then Result := 1 else Result := N * Fact(N - 1)
end;

procedure Later(X: Integer); forward;

procedure Later;
begin
  n := n + X
end;

begin
  n := 0;
  for i := 1 to 10 do Later(i);
  for i := 10 downto 1 do begin n := n - 1; if n < 0 then Break end;
  while n < 100 do n := n * 2 + 1;
  repeat n := n div 3 until n < 5;
  goto L1;
L2:
  s := 'a' + #13#10 + 'b' + #185 + "q" + 'it''s';
  Exit;
L1:
  n := $FF + 0x10 + 3.25 - -1 * not 0 mod 7 shl 2 shr 1;
  goto L2
end.
