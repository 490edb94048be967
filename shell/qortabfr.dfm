inherited TabFrame: TTabFrame
  object PageControl: TPageControl
    Left = 0
    Top = 0
    Width = 320
    Height = 240
    Align = alClient
    Images = QORMainDM.BrowserHotImages
    TabOrder = 0
    OnMouseUp = PageControlMouseUp
  end
  inherited ActionList: TActionList
    object ViewTabAction: TAction
      Category = '0\Вид'
      AutoCheck = True
      Caption = 'Блокнот'
      Checked = True
      Hint = 'Отобразить блокнот с закладками'
      ImageIndex = 315
      ShortCut = 16450
      OnExecute = ViewTabActionExecute
    end
  end
end
