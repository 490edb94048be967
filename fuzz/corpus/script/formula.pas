Result := CalcFormula('1 + 2 * (3 - 4)') + RunFormula('Result := Slf;') + [1, 'two', [3, 4.5]];
