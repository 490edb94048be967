inherited JobFrame: TJobFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = 'Сценарий задания'
    FilterVisible = False
    RecCountVisible = False
    object JobDBMemo: TQORDBMemo
      Left = 4
      Top = 17
      Width = 312
      Height = 219
      Align = alClient
      DataField = 'TEXT'
      DataSource = JobTextDS
      TabOrder = 0
    end
  end
  inherited ActionList: TActionList
    object RunOneJobAction: TAction
      Category = '*\Операции'
      Caption = 'Выполнить'
      Hint = 'Выполнить сценарий задания'
      ShortCut = 16466
      OnExecute = RunOneJobActionExecute
    end
    object PostJobAction: TAction
      Category = '*\Операции'
      Caption = 'Сохранить сценарий'
      Hint = 'Сохранить сценарий задания'
      ShortCut = 16467
      OnExecute = PostJobActionExecute
    end
    object CanceJobAction: TAction
      Category = '*\Операции'
      Caption = 'Отменить изменения в сценарии'
      Hint = 'Отменить изменения в сценарии задания'
      OnExecute = CanceJobActionExecute
    end
  end
  object JobTextDS: TDataSource
    Left = 24
    Top = 56
  end
end
