object MainDM: TMainDM
  object ActionList: TActionList
    Images = QORMainDM.BrowserHotImages
    object DesignAction: TAction
      Category = 'Окно'
      Caption = 'Дизайнер'
      Enabled = False
      ImageIndex = 58
      ShortCut = 24608
      OnExecute = DesignActionExecute
    end
    object RefreshSetupAction: TAction
      Category = 'Операции'
      Caption = 'Обновить настройки'
      ImageIndex = 149
      OnExecute = RefreshSetupActionExecute
    end
    object CommitAction: TAction
      Category = 'Операции'
      Caption = 'Сохранить'
      Enabled = False
      Hint = 'Сохранить изменения'
      ImageIndex = 13
      ShortCut = 32781
      Visible = False
      OnExecute = CommitActionExecute
    end
    object RollbackAction: TAction
      Category = 'Операции'
      Caption = 'Отменить'
      Enabled = False
      Hint = 'Отменить сделанные изменения'
      ImageIndex = 8
      ShortCut = 32776
      OnExecute = RollbackActionExecute
    end
    object VerCtrlAction: TAction
      Category = 'Операции'
      Caption = 'Версии'
      Checked = True
      Hint = 'Включение/выключение контроля версий'
      ImageIndex = 458
      Visible = False
      OnExecute = VerCtrlActionExecute
    end
    object SaveTranBeforePrint: TAction
      Category = 'Операции'
      Caption = 'Сохранять перед печатью'
    end
    object AccessFormAction: TAction
      Category = 'Окно'
      Caption = 'Доступ'
      ImageIndex = 440
      ShortCut = 24661
      OnExecute = AccessFormActionExecute
    end
    object AboutAction: TAction
      Category = 'Справка'
      Caption = 'О программе...'
      OnExecute = AboutActionExecute
    end
    object HelpAction: TAction
      Category = 'Справка'
      Caption = 'Справка'
      ImageIndex = 16
      OnExecute = HelpActionExecute
    end
    object CalcAction: TAction
      Category = 'Окно'
      Caption = 'Калькулятор'
      ImageIndex = 187
      ShortCut = 24643
      OnExecute = CalcActionExecute
    end
    object CalendarAction: TAction
      Category = 'Окно'
      Caption = 'Календарь'
      ImageIndex = 189
      ShortCut = 24644
      OnExecute = CalendarActionExecute
    end
    object OpAction: TAction
      Category = 'Окно'
      Caption = 'Параметры'
      ImageIndex = 555
      ShortCut = 57376
      OnExecute = OpActionExecute
    end
    object JScriptAction: TAction
      Category = 'Окно'
      Caption = 'JScript'
      ImageIndex = 592
      ShortCut = 57411
      OnExecute = JScriptActionExecute
    end
  end
end
