inherited SearchSelectForm: TSearchSelectForm
  BorderIcons = [biMaximize]
  BorderStyle = bsSizeable
  Caption = 'Выбор значения'
  ClientHeight = 420
  ClientWidth = 330
  inherited TopPanel: TPanel
    Width = 330
    Caption = 'Выбор значения'
  end
  inherited ClientPanel: TPanel
    Width = 330
    Height = 346
    object DBGroupBox: TQORFilterGroupBox
      Left = 0
      Top = 0
      Width = 330
      Height = 346
      Align = alClient
      Caption = 'Перечень'
      TabOrder = 0
      object SearchGrid: TStringGrid
        Left = 2
        Top = 15
        Width = 326
        Height = 329
        Align = alClient
        ColCount = 2
        DefaultDrawing = False
        DefaultRowHeight = 18
        FixedCols = 1
        FixedRows = 1
        Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine]
        TabOrder = 0
        OnDblClick = SearchGridDblClick
        OnDrawCell = SearchGridDrawCell
        OnKeyPress = SearchGridKeyPress
        OnSelectCell = SearchGridSelectCell
      end
    end
  end
  inherited ButtomPanel: TPanel
    Top = 383
    Width = 330
  end
end
