inherited PassForm: TPassForm
  ActiveControl = PasswordEdit
  BorderIcons = []
  BorderStyle = bsNone
  Caption = 'Идентификация пользователя'
  ClientHeight = 320
  ClientWidth = 400
  Color = 16250312
  Position = poScreenCenter
  OnClose = FormClose
  object FormPanel: TPanel
    Left = 0
    Top = 0
    Width = 400
    Height = 320
    Align = alClient
    BevelOuter = bvNone
    Color = 16250312
    TabOrder = 0
    object Shape1: TShape
      Left = 0
      Top = 0
      Width = 400
      Height = 320
      Align = alClient
      Brush.Style = bsClear
      Pen.Color = clNavy
    end
    object Label4: TLabel
      Left = 24
      Top = 72
      Width = 352
      Height = 32
      AutoSize = False
      Caption = 'Для начала работы с компонентами введите имя, фамилию и пароль'
      Color = 16250312
      WordWrap = True
    end
    object Label2: TLabel
      Left = 24
      Top = 124
      Width = 100
      Height = 15
      Caption = 'Пользователь:'
      Color = 16250312
    end
    object Label1: TLabel
      Left = 24
      Top = 172
      Width = 100
      Height = 15
      Caption = 'Пароль:'
      Color = 16250312
    end
    object TopPanel: TPanel
      Left = 1
      Top = 1
      Width = 398
      Height = 50
      BevelOuter = bvNone
      Color = 11045945
      TabOrder = 0
      object Image1: TImage
        Left = 12
        Top = 9
        Width = 32
        Height = 32
        Stretch = True
      end
      object Label3: TLabel
        Left = 56
        Top = 14
        Width = 200
        Height = 22
        Caption = 'Velmark'
        Font.Color = clNavy
        Font.Height = -19
        Font.Style = [fsBold]
        ParentFont = False
      end
    end
    object UserNameComboBox: TComboBox
      Left = 136
      Top = 120
      Width = 240
      Height = 23
      TabOrder = 1
    end
    object PasswordEdit: TEdit
      Left = 136
      Top = 168
      Width = 240
      Height = 23
      PasswordChar = '*'
      TabOrder = 2
    end
    object ChangePassword: TCheckBox
      Left = 136
      Top = 200
      Width = 240
      Height = 19
      Caption = '- сменить пароль'
      TabOrder = 3
      Visible = False
    end
    object BottomPanel: TPanel
      Left = 1
      Top = 269
      Width = 398
      Height = 50
      BevelOuter = bvNone
      Color = 11045945
      TabOrder = 4
      object OKBtn: TButton
        Left = 200
        Top = 12
        Width = 88
        Height = 26
        Caption = 'OK'
        Default = True
        ModalResult = 1
        TabOrder = 0
        OnClick = OKBtnClick
      end
      object CancelBtn: TButton
        Left = 296
        Top = 12
        Width = 88
        Height = 26
        Cancel = True
        Caption = 'Отмена'
        ModalResult = 2
        TabOrder = 1
        OnClick = CancelBtnClick
      end
    end
  end
end
