inherited GridFrame: TGridFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = 'Перечень'
    object DBGrid: TQORDBGrid
      Left = 4
      Top = 17
      Width = 312
      Height = 219
      Align = alClient
      Color = 15138790
      Format.Color = 15138790
      SunkFormat.Color = 14811135
      SunkFixedFormat.Color = 14811135
      Images = QORMainDM.BrowserHotImages
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
      PopupMenu = DBGridPopupMenu
      TabOnReturn = True
      TabOrder = 0
      OnCellClick = DBGridCellClick
      OnDblClick = DBGridDblClick
      OnDragDrop = DBGridDragDrop
      OnDragOver = DBGridDragOver
      OnKeyPress = DBGridKeyPress
    end
  end
  object DBGridPopupMenu: TPopupMenu
    OnPopup = DBGridPopupMenuPopup
    object CancelN1: TMenuItem
      Caption = 'Отменить'
      Default = True
    end
    object N2: TMenuItem
      Caption = '-'
      Visible = False
    end
    object GridCreateItemMI: TMenuItem
      Caption = 'Создать'
      Visible = False
      OnClick = GridCreateItemMIClick
      object N4: TMenuItem
        Caption = 'Отменить'
        Default = True
      end
      object N5: TMenuItem
        Caption = '-'
      end
    end
    object N3: TMenuItem
      Caption = '-'
    end
    object RefreshGridMI: TMenuItem
      Caption = 'Обновить (F9)'
      OnClick = RefreshGridMIClick
    end
    object N701019: TMenuItem
      Caption = '-'
    end
    object CopyCellMI: TMenuItem
      Caption = 'Копировать ячейку'
      ShortCut = 16451
      OnClick = CopyCellMIClick
    end
    object CopyTGridMI: TMenuItem
      Caption = 'Копировать всё c заголовками'
      OnClick = CopyTGridMIClick
    end
    object CopyGridMI: TMenuItem
      Caption = 'Копировать всё без заголовков'
      OnClick = CopyGridMIClick
    end
    object PasteMI: TMenuItem
      Caption = 'Вставить'
      ShortCut = 16470
      OnClick = PasteMIClick
    end
    object PasteAllMI: TMenuItem
      Caption = 'Вставить для всех'
      ShortCut = 16452
      OnClick = PasteAllMIClick
    end
    object N6: TMenuItem
      Caption = '-'
    end
    object HideGridColumnMI: TMenuItem
      Caption = 'Скрыть'
      OnClick = HideGridColumnMIClick
    end
    object ShowGridColumnsMI: TMenuItem
      Caption = 'Показать'
      OnClick = ShowGridColumnsMIClick
      object DBGN9: TMenuItem
        Caption = 'Отменить'
        Default = True
      end
      object DBGN10: TMenuItem
        Caption = '-'
      end
    end
    object NMin7: TMenuItem
      Caption = '-'
    end
    object SaveSetupMI: TMenuItem
      Caption = 'Сохранить настройки'
      OnClick = SaveSetupMIClick
    end
    object RestoreDefaultSetupMI: TMenuItem
      Caption = 'Настройки по умолчанию'
      OnClick = RestoreDefaultSetupMIClick
    end
    object SumColumnMI: TMenuItem
      Caption = 'Сумма'
      ImageIndex = 345
      Visible = False
    end
    object OkruglDataMI: TMenuItem
      Caption = 'Показать значения округленными'
      object OkruglDataMI1: TMenuItem
        Caption = 'до целого'
        Tag = 1
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI10: TMenuItem
        Caption = 'до 0.1'
        Tag = 10
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI100: TMenuItem
        Caption = 'до 0.01'
        Tag = 100
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI1000: TMenuItem
        Caption = 'до 0.001'
        Tag = 1000
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI10000: TMenuItem
        Caption = 'до 0.0001'
        Tag = 10000
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI100000: TMenuItem
        Caption = 'до 0.00001'
        Tag = 100000
        OnClick = OkruglDataMI1Click
      end
      object OkruglDataMI1000000: TMenuItem
        Caption = 'до 0.000001'
        Tag = 1000000
        OnClick = OkruglDataMI1Click
      end
    end
    object N71q2w: TMenuItem
      Caption = '-'
    end
    object MIMSAll: TMenuItem
      Caption = 'Выбрать всё (Ctrl+A)'
      Tag = 65
      Visible = False
      OnClick = MIMSAllClick
    end
    object MIMSClear: TMenuItem
      Caption = 'Отменить выбор (Ctrl+O)'
      Tag = 79
      Visible = False
      OnClick = MIMSAllClick
    end
    object MIMSInv: TMenuItem
      Caption = 'Инвертировать выбор (Ctrl+I)'
      Tag = 73
      Visible = False
      OnClick = MIMSAllClick
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object GoSetup: TMenuItem
      Caption = 'Перейти на '
      OnClick = GoSetupClick
    end
    object GoScript: TMenuItem
      Caption = 'Перейти на'
      OnClick = GoScriptClick
    end
    object N7act: TMenuItem
      Caption = '-'
    end
    object ActionsGridMI: TMenuItem
      Caption = '&Действия'
      Visible = False
    end
  end
end
