inherited WizCardForm: TWizCardForm
  Caption = 'WizCardForm'
  OnCreate = FormCreate
  OnShow = FormShow
  OnClose = FormClose
  inherited ClientPanel: TPanel
    Height = 236
  end
  object EventsSplitter: TSplitter
    Left = 0
    Top = 236
    Width = 800
    Height = 4
    Align = alBottom
  end
  object OperPanel: TPanel
    Left = 0
    Top = 240
    Width = 800
    Height = 160
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 2
    object AllGridsPanel: TPanel
      Left = 0
      Top = 0
      Width = 800
      Height = 132
      Align = alClient
      BevelOuter = bvNone
      TabOrder = 0
      object EventsPanel: TPanel
        Left = 0
        Top = 0
        Width = 800
        Height = 132
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 0
        object EventsGroupBox: TQORFilterGroupBox
          Left = 0
          Top = 0
          Width = 800
          Height = 132
          Align = alClient
          Caption = 'Резолюции'
          DataSource = CardDM.EventDS
          BorderWidth = 4
          TabOrder = 0
          object EventsDBGrid: TQORDBGrid
            Left = 4
            Top = 17
            Width = 480
            Height = 111
            Align = alLeft
            Color = 15138790
            Format.Color = 15138790
            DataSource = CardDM.EventDS
            Hint = 'Перечень резолюций'
            Images = QORMainDM.BrowserHotImages
            Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs]
            ShowHint = True
            TabOnReturn = True
            TabOrder = 0
          end
          object Splitter1: TSplitter
            Left = 484
            Top = 17
            Width = 4
            Height = 111
          end
          object NextEventsDBGrid: TQORDBGrid
            Left = 488
            Top = 17
            Width = 308
            Height = 111
            Align = alClient
            Color = 14155735
            Format.Color = 14155735
            DataSource = CardDM.NextEventsDS
            Hint = 'Перечень получателей резолюций'
            Images = QORMainDM.BrowserHotImages
            Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs]
            ShowHint = True
            TabOnReturn = True
            TabOrder = 1
            OnDblClick = NextEventsDBGridDblClick
          end
        end
      end
      object BasedPanel: TPanel
        Left = 0
        Top = 0
        Width = 800
        Height = 132
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 1
        Visible = False
        object ChildDBGrid: TQORDBGrid
          Left = 0
          Top = 0
          Width = 800
          Height = 132
          Align = alClient
          Color = 15138790
          Format.Color = 15138790
          DataSource = CardDM.ChildDS
          Hint = 'Перечень связываемых документов'
          Images = QORMainDM.BrowserHotImages
          Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
          ReadOnly = True
          ShowHint = True
          TabOrder = 0
        end
      end
    end
    object CardPageControl: TPageControl
      Left = 0
      Top = 132
      Width = 800
      Height = 28
      Align = alBottom
      Images = QORMainDM.BrowserHotImages
      TabOrder = 1
      OnChange = CardPageControlChange
      OnChanging = CardPageControlChanging
      OnMouseDown = CardPageControlMouseDown
      OnMouseUp = CardPageControlMouseUp
      object EventsTabSheet: TTabSheet
        Caption = 'Резолюции'
        Hint = 'Перечень резолюций и их авторов'
        ImageIndex = 501
      end
      object BasedTabSheet: TTabSheet
        Caption = 'Приложения'
        Hint = 'Перечень документов-приложений, ссылающихся на данный документ'
        ImageIndex = 558
      end
    end
  end
  inherited ButtomPanel: TPanel
    object NextStateBtn: TAlignedBitBtn
      Left = 0
      Top = 0
      Width = 120
      Height = 80
      Align = alLeft
      Caption = 'Переход'
      Hint = 'Переход в следующее состояние'
      ParentShowHint = False
      ShowHint = True
      TabOrder = 0
      Visible = False
      OnClick = NextStateBtnClick
    end
    object NextStatePanel: TPanel
      Left = 120
      Top = 0
      Width = 288
      Height = 80
      Align = alClient
      Alignment = taLeftJustify
      BevelOuter = bvNone
      Caption = ' '
      Font.Color = 15793151
      Font.Style = [fsBold]
      Hint = 'Следующее состояние'
      ParentColor = True
      ParentFont = False
      ShowHint = True
      TabOrder = 1
    end
  end
  inherited RootPopupMenu: TPopupMenu
    OnPopup = PopupMenuPopup
    object AddSendersMI: TMenuItem
      Caption = 'Добавить получателей по умолчанию'
      GroupIndex = 1
      OnClick = AddSendersMIClick
    end
  end
end
