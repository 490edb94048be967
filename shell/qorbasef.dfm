inherited BaseForm: TBaseForm
  Caption = 'Base Form'
  OnShow = FormShow
  inherited ActionList: TActionList
    object SelectAction: TAction
      Category = 'Операции'
      Caption = 'Выбрать'
      Enabled = False
      Hint = 'Выбрать элемент из справочника или указать значение'
      ImageIndex = 12
      ShortCut = 118
      OnExecute = WizSelectedFieldMIClick
    end
    object WizBackAction: TAction
      Category = 'Операции'
      Caption = 'Назад'
      Enabled = False
      Hint = 'Вернуться назад'
      ImageIndex = 47
      ShortCut = 16392
      Visible = False
      OnExecute = WizBackMIClick
    end
    object WizNextAction: TAction
      Category = 'Операции'
      Caption = 'Далее'
      Enabled = False
      Hint = 'Далее >> (Ctrl+Enter)'
      ImageIndex = 48
      ShortCut = 16397
      Visible = False
      OnExecute = WizNextMIClick
    end
    object WizCancelAction: TAction
      Category = 'Операции'
      Caption = 'Выход'
      Enabled = False
      Hint = 'Выход (Ctrl+F4)'
      ImageIndex = 49
      ShortCut = 16499
      Visible = False
      OnExecute = WizCancelMIClick
    end
    object SearchAction: TAction
      Category = 'Поиск'
      Caption = 'Отбор'
      Hint = 'Отобрать элементы из перечня'
      ImageIndex = 451
      ShortCut = 115
      OnExecute = WizSearchMIClick
    end
    object CopyRecAction: TAction
      Category = 'Операции'
      Caption = 'Копировать'
      Hint = 'Копировать текущий элемент'
      ImageIndex = 6
      ShortCut = 116
      OnExecute = WizCopyRecMIClick
    end
    object BuildExcelAction: TAction
      Category = 'Операции'
      Caption = 'Выгрузить'
      Hint = 'Выгрузить в Excel'
      ImageIndex = 589
      OnExecute = BuildExcelActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object WizBackMI: TMenuItem
      Action = WizBackAction
      GroupIndex = 1
    end
    object WizNextMI: TMenuItem
      Action = WizNextAction
      GroupIndex = 1
    end
    object WizCancelMI: TMenuItem
      Action = WizCancelAction
      GroupIndex = 1
    end
    object WizSelectedFieldMI: TMenuItem
      Action = SelectAction
      GroupIndex = 1
    end
    object WizSearchMI: TMenuItem
      Action = SearchAction
      GroupIndex = 1
    end
    object WizCopyRecMI: TMenuItem
      Action = CopyRecAction
      GroupIndex = 1
    end
  end
end
