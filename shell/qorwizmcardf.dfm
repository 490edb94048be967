inherited WizMCardForm: TWizMCardForm
  Caption = 'WizMCardForm'
  inherited OperPanel: TPanel
    inherited AllGridsPanel: TPanel
      object StateDatesPanel: TPanel
        Left = 0
        Top = 0
        Width = 800
        Height = 132
        Align = alClient
        BevelOuter = bvNone
        TabOrder = 3
        Visible = False
        object StateDatesDBGrid: TQORDBGrid
          Left = 0
          Top = 0
          Width = 800
          Height = 132
          Align = alClient
          Color = 15138790
          Format.Color = 15138790
          DataSource = MCardDM.StateDatesDS
          Hint = 'Регламент состояний документа'
          Images = QORMainDM.BrowserHotImages
          Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs]
          ShowHint = True
          TabOrder = 0
        end
      end
    end
    inherited CardPageControl: TPageControl
      ActivePage = StateDatesTabSheet
      object StateDatesTabSheet: TTabSheet
        Caption = 'Сроки'
        ImageIndex = 197
      end
    end
  end
  object SPCalcReglDS: TQORDataSource
    DeleteAction = MCardDM.EventDA
    EditAction = MCardDM.EventEA
    InsertAction = MCardDM.EventIA
  end
end
