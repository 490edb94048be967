object OpForm: TOpForm
  Left = 300
  Top = 200
  BorderIcons = [biSystemMenu]
  BorderStyle = bsDialog
  Caption = 'Параметры'
  ClientHeight = 437
  ClientWidth = 416
  Color = 16250312
  Position = poScreenCenter
  ShowInTaskBar = False
  OnCreate = FormCreate
  object QORPanel4: TGroupBox
    Left = 4
    Top = 4
    Width = 408
    Height = 120
    Caption = '&'
    TabOrder = 0
    object RefreshTreeCB: TCheckBox
      Left = 8
      Top = 18
      Width = 384
      Height = 17
      Caption = 'Обновлять дерево при сохранении'
      AllowGrayed = True
      State = cbGrayed
      TabOrder = 0
    end
    object RefreshTreeRG: TRadioGroup
      Left = 8
      Top = 40
      Width = 384
      Height = 72
      Caption = 'Обновлять дерево:'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
      TabOrder = 1
    end
  end
  object QORPanel7: TGroupBox
    Left = 4
    Top = 128
    Width = 408
    Height = 120
    Caption = '&'
    TabOrder = 1
    object RefreshLookupsCB: TCheckBox
      Left = 8
      Top = 18
      Width = 384
      Height = 17
      Caption = 'Обновлять справочники при сохранении'
      AllowGrayed = True
      State = cbGrayed
      TabOrder = 0
    end
    object RefreshLookupsRG: TRadioGroup
      Left = 8
      Top = 40
      Width = 384
      Height = 72
      Caption = 'Обновлять справочники:'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
      TabOrder = 1
    end
  end
  object QORPanel3: TGroupBox
    Left = 4
    Top = 252
    Width = 408
    Height = 144
    Caption = '&'
    TabOrder = 2
    object AutosaveCB: TCheckBox
      Left = 8
      Top = 18
      Width = 384
      Height = 17
      Caption = 'Всегда сохранять транзакцию'
      Checked = True
      State = cbChecked
      TabOrder = 0
    end
    object AutosaveConfirmCB: TCheckBox
      Left = 8
      Top = 40
      Width = 384
      Height = 17
      Caption = 'Сохранять с подтверждением'
      AllowGrayed = True
      Checked = True
      State = cbChecked
      TabOrder = 2
    end
    object AutosaveRG: TRadioGroup
      Left = 8
      Top = 64
      Width = 384
      Height = 72
      Caption = 'Сохранять:'
      Columns = 2
      ItemIndex = 0
      Items.Strings = (
        'Вручную'
        '1 мин'
        '5 мин'
        '10 мин'
        '30 мин'
        '1 час')
      TabOrder = 3
    end
  end
  object ButtomPanel: TPanel
    Left = 0
    Top = 400
    Width = 416
    Height = 37
    Align = alBottom
    BevelOuter = bvNone
    Color = 16250312
    TabOrder = 3
    object OkBtn: TButton
      Left = 228
      Top = 6
      Width = 88
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
      OnClick = OkBtnClick
    end
    object CancelBtn: TButton
      Left = 322
      Top = 6
      Width = 88
      Height = 25
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      TabOrder = 1
      OnClick = CancelBtnClick
    end
  end
  object RefreshTreeTimer: TTimer
    Enabled = False
    OnTimer = RefreshTreeTimerTimer
  end
  object RefreshLookupsTimer: TTimer
    Enabled = False
    OnTimer = RefreshLookupsTimerTimer
  end
  object AutosaveTimer: TTimer
    Enabled = False
    Interval = 10000
    OnTimer = AutosaveTimerTimer
  end
end
