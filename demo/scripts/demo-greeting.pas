-- key: :демо
function DemoGreeting(UserName: string): string;
begin
  Result := 'Здравствуйте, ' + UserName + '!';
end;
