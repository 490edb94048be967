inherited SearchForm: TSearchForm
  BorderIcons = [biMaximize]
  BorderStyle = bsSizeable
  Caption = 'Поиск'
  ClientHeight = 380
  ClientWidth = 620
  ActiveControl = SearchGrid
  OnShow = FormShow
  inherited TopPanel: TPanel
    Width = 620
    Caption = ''
    object ComboBoxLabel: TLabel
      Left = 0
      Top = 0
      Width = 150
      Height = 37
      Align = alLeft
      Alignment = taRightJustify
      AutoSize = False
      Caption = 'Условие поиска:  '
      Layout = tlCenter
    end
    object ConditionComboBox: TComboBox
      Left = 152
      Top = 7
      Width = 460
      Height = 24
      Anchors = [akLeft, akTop, akRight]
      Style = csDropDownList
      TabOrder = 0
      OnChange = ConditionComboBoxChange
      OnKeyDown = ConditionComboBoxKeyDown
    end
  end
  inherited ClientPanel: TPanel
    Width = 620
    Height = 306
    object SearchGrid: TQORSearchGrid
      Left = 0
      Top = 0
      Width = 620
      Height = 306
      Align = alClient
      ComboBox = ConditionComboBox
      DataColumnWidth = 114
      TitleColumnWidth = 114
      InSeparator = ';'
      TabOrder = 0
      OnEllipsisClick = WizSelectedFieldMIClick
      OnEnterKeyDown = SearchGridEnterKeyDown
      OnSelectCellValue = SearchGridSelectCellValue
    end
  end
  inherited ButtomPanel: TPanel
    Top = 343
    Width = 620
    object ClearBtn: TButton
      Left = 8
      Top = 6
      Width = 88
      Height = 25
      Caption = 'Очистить'
      TabOrder = 2
      OnClick = ClearBtnClick
    end
    object SaveFilterCheckBox: TCheckBox
      Left = 108
      Top = 10
      Width = 180
      Height = 17
      Caption = 'за&фиксировать фильтр'
      TabOrder = 3
      OnClick = SaveFilterCheckBoxClick
    end
    inherited OkBtn: TAlignedBitBtn
      Left = 420
      ModalResult = 0
    end
    inherited CancelBtn: TAlignedBitBtn
      Left = 520
    end
  end
end
