inherited RegCardFrame: TRegCardFrame
  object RegGroupBox: TQORFilterGroupBox
    Left = 0
    Top = 0
    Width = 220
    Height = 240
    Align = alLeft
    Caption = 'Реестры'
    DataSource = RegCardDM.RegDS
    BorderWidth = 4
    Visible = False
    TabOrder = 1
    object RegDBGrid: TQORDBGrid
      Left = 4
      Top = 17
      Width = 212
      Height = 219
      Align = alClient
      Color = 15138790
      Format.Color = 15138790
      DataSource = RegCardDM.RegDS
      Images = QORMainDM.BrowserHotImages
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
      PopupMenu = DBGridPopupMenu
      TabOnReturn = True
      TabOrder = 0
      OnCellClick = DBGridCellClick
      OnDragDrop = DBGridDragDrop
      OnDragOver = DBGridDragOver
      OnKeyPress = DBGridKeyPress
    end
  end
  object RegSplitter: TSplitter
    Left = 220
    Top = 0
    Width = 4
    Height = 240
    Visible = False
  end
  inherited ActionList: TActionList
    object RegViewAction: TAction
      Category = '*\Вид'
      Caption = 'Реестры'
      Checked = True
      Hint = 'Группировать по реестрам'
      ImageIndex = 62
      OnExecute = RegViewActionExecute
    end
  end
end
