inherited ToolFrame: TToolFrame
  object ToolFormPanel: TPanel
    Left = 0
    Top = 0
    Width = 320
    Height = 24
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object ToolBarPanel: TPanel
      Left = 0
      Top = 0
      Width = 320
      Height = 24
      Align = alClient
      BevelOuter = bvNone
      TabOrder = 0
      object ToolBar: TToolBar
        Left = 0
        Top = 0
        Width = 200
        Height = 24
        Align = alClient
        ButtonWidth = 24
        Images = QORMainDM.BrowserHotImages
        List = True
        ShowCaptions = True
        TabOrder = 0
      end
      object RightToolBar: TToolBar
        Left = 200
        Top = 0
        Width = 120
        Height = 24
        Align = alRight
        ButtonWidth = 24
        Images = QORMainDM.BrowserHotImages
        List = True
        ShowCaptions = True
        TabOrder = 1
      end
    end
  end
  inherited ActionList: TActionList
    object ToolBarViewAction: TAction
      Category = 'Вид'
      Caption = 'Панель инструментов'
      Checked = True
      Enabled = False
      Hint = 'Скрыть/отобразить панель инструментов'
      OnExecute = ToolBarViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object ViewMI: TMenuItem
      Caption = 'Вид'
      object ToolBarViewMI: TMenuItem
        Action = ToolBarViewAction
      end
    end
  end
end
