object ActionFrame: TActionFrame
  Left = 0
  Top = 0
  Width = 320
  Height = 240
  Align = alClient
  ParentFont = False
  TabOrder = 0
  object ActionList: TActionList
    Images = QORMainDM.BrowserHotImages
    object ViewAllAction: TAction
      AutoCheck = True
      Caption = 'Все поля'
      Hint = 'Отобразить все поля'
      ImageIndex = 205
      OnExecute = ViewAllActionExecute
      OnUpdate = ViewAllActionUpdate
    end
  end
  object RootPopupMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    object ViewAllMI: TMenuItem
      Action = ViewAllAction
      AutoCheck = True
    end
  end
end
