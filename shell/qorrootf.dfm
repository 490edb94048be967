object RootForm: TRootForm
  Left = 200
  Top = 120
  Caption = 'RootForm'
  ClientHeight = 300
  ClientWidth = 420
  Color = clBtnFace
  PopupMenu = RootPopupMenu
  OnCreate = FormCreate
  OnMouseMove = FormMouseMove
  object ActionList: TActionList
    Images = QORMainDM.BrowserHotImages
  end
  object MainMenu: TMainMenu
    Images = QORMainDM.BrowserHotImages
  end
  object RootPopupMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    object PopUpDesignerMI: TMenuItem
      Caption = 'Дизайнер ...'
      ShortCut = 24608
      OnClick = PopUpDesignerMIClick
    end
    object PopUpShowDesignerMI: TMenuItem
      Caption = 'Дизайнер (слева) ...'
      ShortCut = 8314
      OnClick = PopUpShowDesignerMIClick
    end
    object PopUpFormDesignerMI: TMenuItem
      Caption = 'Дизайнер (форма)'
      ShortCut = 16506
      OnClick = PopUpFormDesignerMIClick
    end
    object PopUpShowAllFields: TMenuItem
      Caption = 'Все поля'
      ShortCut = 16507
      OnClick = PopUpShowAllFieldsClick
    end
  end
end
