inherited CardFrame: TCardFrame
  Width = 640
  Height = 240
  inherited GroupBox: TQORFilterGroupBox
    Width = 260
    Align = alLeft
    Caption = 'Состояния'
    object StatesDBGrid: TQORDBGrid
      Left = 4
      Top = 17
      Width = 252
      Height = 219
      Align = alClient
      Color = 15138790
      Format.Color = 15138790
      DataSource = CardDM.StateDS
      Hint = 'Перечень состояний документа'
      Images = QORMainDM.BrowserHotImages
      Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
      ReadOnly = True
      ShowHint = True
      TabOrder = 0
    end
  end
  object EventsSplitter: TSplitter
    Left = 260
    Top = 0
    Width = 4
    Height = 240
  end
  object OperPanel: TPanel
    Left = 264
    Top = 0
    Width = 376
    Height = 240
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    object EventsGroupBox: TQORFilterGroupBox
      Left = 0
      Top = 0
      Width = 376
      Height = 240
      Align = alClient
      Caption = 'Резолюции'
      DataSource = CardDM.EventDS
      BorderWidth = 4
      TabOrder = 0
      object EventsDBGrid: TQORDBGrid
        Left = 4
        Top = 17
        Width = 368
        Height = 219
        Align = alClient
        Color = 14155735
        Format.Color = 14155735
        DataSource = CardDM.EventDS
        Hint = 'Перечень резолюций'
        Images = QORMainDM.BrowserHotImages
        Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
        ReadOnly = True
        ShowHint = True
        TabOrder = 0
      end
    end
  end
  inherited ActionList: TActionList
    inherited ViewFrameAction: TAction
      ImageIndex = 501
    end
    object ViewCardAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Резолюции'
      Hint = 'Скрыть/отобразить состояния и резолюции'
      ImageIndex = 501
      OnExecute = ViewCardActionExecute
    end
  end
end
