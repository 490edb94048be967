inherited CustomBrowForm: TCustomBrowForm
  ClientWidth = 800
  FormStyle = fsMDIForm
  OnCreate = FormCreate
  inherited FormPanel: TPanel
    Width = 400
    Align = alLeft
  end
  object BrowFormPanel: TPanel
    Left = 400
    Top = 0
    Width = 400
    Height = 320
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    Visible = False
    object PageControl: TPageControl
      Left = 0
      Top = 0
      Width = 400
      Height = 297
      Align = alClient
      Images = QORMainDM.BrowserHotImages
      Options = [nboShowCloseButtons, nboShowAddTabButton]
      TabOrder = 0
      OnCloseTabClicked = PageControlCloseTabClicked
    end
    object StatusBar: TStatusBar
      Left = 0
      Top = 297
      Width = 400
      Height = 23
      Align = alBottom
      Panels = <
        item
          Alignment = taCenter
          Width = 72
        end
        item
          Alignment = taCenter
          Width = 56
        end
        item
          Width = 50
        end>
      Visible = False
      OnMouseDown = StatusBarMouseDown
    end
  end
  object ClockTimer: TTimer
    OnTimer = ClockTimerTimer
  end
  inherited ActionList: TActionList
    object NewWinAction: TAction
      Category = 'Окно'
      Caption = 'Новое'
      Hint = 'Открыть новое окно'
      ImageIndex = 11
      ShortCut = 16462
      OnExecute = NewWinActionExecute
    end
    object NextWinAction: TAction
      Category = 'Окно'
      Caption = 'Следующее'
      ImageIndex = 1
      ShortCut = 16393
      OnExecute = NextWinActionExecute
    end
    object PrevWinAction: TAction
      Category = 'Окно'
      Caption = 'Предыдущее'
      ImageIndex = 0
      ShortCut = 24585
      OnExecute = PrevWinActionExecute
    end
    object CloseAllAction: TAction
      Category = 'Окно'
      Caption = 'Закрыть все'
      OnExecute = CloseAllActionExecute
    end
    object ExitAction: TAction
      Category = 'Окно'
      Caption = 'Выйти'
      ImageIndex = 84
      ShortCut = 32883
      OnExecute = ExitActionExecute
    end
  end
  object StartToolMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
  end
  object WinToolMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    object NewWinMI: TMenuItem
      Action = NewWinAction
    end
    object CloseAllMI: TMenuItem
      Action = CloseAllAction
    end
    object N1: TMenuItem
      Caption = '-'
    end
    object NextWinMI: TMenuItem
      Action = NextWinAction
    end
    object PrevWinMI: TMenuItem
      Action = PrevWinAction
    end
    object N2: TMenuItem
      Caption = '-'
    end
    object CalcMI: TMenuItem
      Action = MainDM.CalcAction
    end
    object CalendarMI: TMenuItem
      Action = MainDM.CalendarAction
    end
    object AccessFormMI: TMenuItem
      Action = MainDM.AccessFormAction
    end
    object JScriptMI: TMenuItem
      Action = MainDM.JScriptAction
    end
    object OpFormMI: TMenuItem
      Action = MainDM.OpAction
    end
    object SystemMI: TMenuItem
      Caption = 'Система'
      Hint = 'Базы данных и их настройки'
      object SysValuesMI: TMenuItem
        Caption = 'Значения'
        Hint = 'Значения по ключам'
        Visible = False
      end
      object SysScriptsMI: TMenuItem
        Caption = 'Сценарии'
        Hint = 'Хранимые сценарии'
        Visible = False
      end
      object SysFieldsMI: TMenuItem
        Caption = 'Поля'
        Hint = 'Поля списков'
        Visible = False
      end
      object SysListsMI: TMenuItem
        Caption = 'Списки'
        Hint = 'Списки словаря'
        Visible = False
      end
    end
    object SizeMenuItem: TMenuItem
      Caption = 'Размер ...'
      OnClick = SizeMenuItemClick
      object SizeMI1: TMenuItem
        Caption = '640x480 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeMI2: TMenuItem
        Caption = '800x600 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeMI3: TMenuItem
        Caption = '1024x768 (4:3)'
        OnClick = SizeMenuItemClick
      end
      object SizeDivMI: TMenuItem
        Caption = '-'
      end
      object SizeMI4: TMenuItem
        Caption = '1024x576 (16:9)'
        OnClick = SizeMenuItemClick
      end
      object SizeMI5: TMenuItem
        Caption = '1136x640 (16:9)'
        OnClick = SizeMenuItemClick
      end
      object SizeMI6: TMenuItem
        Caption = '1280x720 (16:9)'
        OnClick = SizeMenuItemClick
      end
    end
    object WinMI_0: TMenuItem
      Caption = '-'
    end
  end
end
