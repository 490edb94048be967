inherited RecGridFrame: TRecGridFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = 'Элемент'
    FilterVisible = False
    RecCountVisible = False
    object DBGrid: TQORObjGrid
      Left = 4
      Top = 17
      Width = 312
      Height = 219
      Align = alClient
      Color = 15138790
      Format.Color = 15138790
      SunkFormat.Color = 14811135
      SunkFixedFormat.Color = 14811135
      GroupFormat.Font.Color = clMaroon
      GroupFixedFormat.Font.Color = clMaroon
      GroupFixedFormat.Color = clSkyBlue
      FirstColWidth = 160
      SecondColWidth = 0
      Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goColMoving, goEditing]
      ConfirmDelete = True
      PopupMenu = GridPopupMenu
      TabOrder = 0
      OnCellClick = DBGridCellClick
      OnKeyPress = DBGridKeyPress
    end
  end
  object GridPopupMenu: TPopupMenu
    OnPopup = GridPopupMenuPopup
    object GoSetupMI: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoSetupMIClick
    end
    object GoScriptMI: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoScriptMIClick
    end
  end
end
