inherited WizLCardForm: TWizLCardForm
  Caption = 'WizLCardForm'
  inherited OperPanel: TPanel
    inherited AllGridsPanel: TPanel
      object LinksPanel: TPanel
        Left = 0
        Top = 0
        Width = 800
        Height = 132
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 2
        Visible = False
        object LinksGroupBox: TQORFilterGroupBox
          Left = 0
          Top = 0
          Width = 800
          Height = 132
          Align = alClient
          Caption = 'Основания'
          DataSource = LCardDM.LinkDS
          BorderWidth = 4
          TabOrder = 0
          object LinksDBGrid: TQORDBGrid
            Left = 4
            Top = 17
            Width = 792
            Height = 111
            Align = alClient
            Color = 15138790
            Format.Color = 15138790
            DataSource = LCardDM.LinkDS
            Hint = 'Перечень получателей резолюций'
            Images = QORMainDM.BrowserHotImages
            Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs]
            ShowHint = True
            TabOnReturn = True
            TabOrder = 0
          end
        end
      end
    end
    inherited CardPageControl: TPageControl
      object LinksTabSheet: TTabSheet
        Caption = 'Основания'
        Hint = 'Перечень документов-оснований, на которые ссылается данный документ'
        ImageIndex = 559
      end
    end
  end
end
