inherited BrowForm: TBrowForm
  OnActivate = FormActivate
  OnDestroy = FormDestroy
  inherited ActionList: TActionList
    object PrintSetupAction: TAction
      Category = 'Печать'
      Caption = 'Настройка'
      Hint = 'Настройка печати'
      ImageIndex = 57
      OnExecute = PrintSetupActionExecute
    end
    object CloseAction: TAction
      Category = 'Окно'
      Caption = 'Закрыть'
      Hint = 'Закрыть окно'
      ImageIndex = 49
      ShortCut = 16499
      OnExecute = CloseActionExecute
    end
    object CutAction: TAction
      Category = 'Операции'
      Caption = 'Вырезать'
      Hint = 'Вырезать элемент'
      ImageIndex = 5
      Visible = False
      OnExecute = CutActionExecute
    end
    object CopyAction: TAction
      Category = 'Операции'
      Caption = 'Копировать'
      Hint = 'Копировать элемент'
      ImageIndex = 6
      Visible = False
      OnExecute = CopyActionExecute
    end
    object PasteAction: TAction
      Category = 'Операции'
      Caption = 'Вставить'
      Enabled = False
      Hint = 'Вставить элемент'
      ImageIndex = 7
      Visible = False
      OnExecute = PasteActionExecute
    end
    object SearchAllAction: TAction
      Category = 'Поиск'
      Caption = 'Искать везде'
      Hint = 'Найти по заданному условию'
      ImageIndex = 52
      ShortCut = 16502
      Visible = False
      OnExecute = SearchAllActionExecute
    end
    object CopyContAction: TAction
      Category = 'Операции'
      Caption = 'Полная копия'
      Hint = 'Сделать полную копию'
      ImageIndex = 7
      Visible = False
      OnExecute = CopyContActionExecute
    end
  end
  inherited MainMenu: TMainMenu
    object OperMenuItem: TMenuItem
      Caption = 'Операции'
      GroupIndex = 5
      object CopyRecMI: TMenuItem
        Action = CopyRecAction
      end
      object SelectMI: TMenuItem
        Action = SelectAction
      end
      object ExchangeMI: TMenuItem
        Caption = 'Обмен'
        Hint = 'Обмен данными'
        ImageIndex = 33
        ShortCut = 57432
      end
    end
    object SearchMenuItem: TMenuItem
      Caption = 'Поиск'
      GroupIndex = 5
      object SearchMI: TMenuItem
        Action = SearchAction
      end
      object SearchAllMI: TMenuItem
        Action = SearchAllAction
      end
      object FindMI: TMenuItem
        Caption = 'Найти элемент'
        Hint = 'Найти элемент по заданному условию'
        ImageIndex = 85
        ShortCut = 16454
      end
      object FindNextMI: TMenuItem
        Caption = 'Следующий'
        Enabled = False
        Hint = 'Найти следующий элемент по заданному условию'
        ImageIndex = 586
        ShortCut = 114
      end
      object FindPrevMI: TMenuItem
        Caption = 'Предыдущий'
        Enabled = False
        Hint = 'Найти предыдущий элемент по заданному условию'
        ImageIndex = 585
        ShortCut = 8306
      end
    end
    object PrintMenuItem: TMenuItem
      Caption = 'Печать'
      GroupIndex = 5
      object PrintSetupMI: TMenuItem
        Action = PrintSetupAction
      end
      object PrintDivMI: TMenuItem
        Caption = '-'
      end
    end
    object WizMenuItem: TMenuItem
      Caption = 'Сценарии'
      GroupIndex = 5
      object WizBackMMI: TMenuItem
        Caption = 'Назад'
        Enabled = False
        Hint = 'Вернуться к предыдущему действию'
        ImageIndex = 0
        ShortCut = 16392
      end
      object WizNextMMI: TMenuItem
        Caption = 'Далее'
        Enabled = False
        Hint = 'Перейти к следующему действию'
        ImageIndex = 1
        ShortCut = 16397
      end
      object WizDivMI: TMenuItem
        Caption = '-'
      end
    end
  end
  inherited WinToolMenu: TPopupMenu
    inherited SizeMenuItem: TMenuItem
      inherited SizeMI1: TMenuItem
        Caption = '640x480'
      end
      inherited SizeMI2: TMenuItem
        Caption = '800x600'
      end
      inherited SizeMI3: TMenuItem
        Caption = '1024x768'
      end
    end
    object DesignMI: TMenuItem
      Action = MainDM.DesignAction
    end
  end
end
