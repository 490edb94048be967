unit SeedUnit;
interface
uses Classes, SysUtils;
type
  TCounter = class(TObject)
  private
    N: Integer;
    S, T: String;
  public
    procedure Bump(Step: Integer); virtual;
    function Twice: Integer;
    property Value: Integer read N write N;
    property Doubled: Integer read Twice;
  end;
  TCounter2 = class(TCounter)
    procedure Bump(Step: Integer); override;
  end;
  TShort = class;
implementation

procedure TCounter.Bump(Step: Integer);
begin N := N + Step end;

function TCounter.Twice: Integer;
begin Result := Self.N * 2 end;

procedure TCounter2.Bump(Step: Integer);
begin
  inherited Bump(Step * 100);
  N := N + 1
end;

end.
