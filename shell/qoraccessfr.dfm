inherited CompAccessFrame: TCompAccessFrame
  Width = 480
  Height = 420
  inherited GroupBox: TQORFilterGroupBox
    Width = 480
    Height = 160
    Caption = 'Пользователи'
    DataSource = CompAccessDM.UserDS
    object UserDBGrid: TQORDBGrid
      Left = 4
      Top = 17
      Width = 472
      Height = 139
      Align = alClient
      Color = 15138790
      DataSource = CompAccessDM.UserDS
      Format.Color = 15138790
      Images = QORMainDM.BrowserHotImages
      Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
      ReadOnly = True
      TabOrder = 0
    end
  end
  object OperSplitter: TQORSplitter
    Left = 0
    Top = 160
    Width = 480
    Height = 4
    Align = alBottom
  end
  object OperPanel: TPanel
    Left = 0
    Top = 164
    Width = 480
    Height = 256
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
    object OperGroupBox: TQORFilterGroupBox
      Left = 0
      Top = 0
      Width = 480
      Height = 256
      Align = alClient
      Caption = 'Операции'
      BorderWidth = 4
      DataSource = CompAccessDM.OperDS
      TabOrder = 0
      object OperDBGrid: TQORDBGrid
        Left = 4
        Top = 17
        Width = 472
        Height = 235
        Align = alClient
        Color = 15138790
        DataSource = CompAccessDM.OperDS
        Format.Color = 15138790
        Images = QORMainDM.BrowserHotImages
        Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
        ReadOnly = True
        TabOrder = 0
        OnCellClick = OperDBGridCellClick
        OnKeyPress = OperDBGridKeyPress
      end
    end
  end
  inherited ActionList: TActionList
    object ViewAccessAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Доступ'
      Hint = 'Скрыть/отобразить настройки прав доступа'
      ImageIndex = 431
      ShortCut = 16469
      OnExecute = ViewAccessActionExecute
    end
    object OneOperViewAction: TAction
      Tag = 1
      Category = '*\Вид'
      Caption = 'Операция'
      Hint = 'Скрыть/отобразить унаследованную настройку операции'
      ImageIndex = 15
      OnExecute = OneOperViewActionExecute
    end
  end
end
