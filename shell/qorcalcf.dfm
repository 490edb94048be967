inherited CalculatorForm: TCalculatorForm
  Caption = 'Калькулятор'
  ClientHeight = 135
  ActiveControl = CalcComboBox
  OnShow = FormShow
  inherited TopPanel: TPanel
    object ResultValue: TLabel
      Left = 120
      Top = 0
      Width = 360
      Height = 37
      Align = alClient
      AutoSize = False
      Caption = 'Результат вычислений'
      Font.Color = clCream
      Font.Height = -17
      Font.Style = [fsBold]
      Layout = tlCenter
      ParentFont = False
    end
    object ResultLabel: TLabel
      Left = 0
      Top = 0
      Width = 120
      Height = 37
      Align = alLeft
      Alignment = taRightJustify
      AutoSize = False
      Caption = 'Результат:  '
      Font.Color = clCream
      Layout = tlCenter
      ParentFont = False
    end
  end
  inherited ClientPanel: TPanel
    Height = 61
    object CalcPanel: TPanel
      Left = 0
      Top = 0
      Width = 480
      Height = 61
      Align = alClient
      BevelOuter = bvNone
      TabOrder = 0
      object Panel2: TPanel
        Left = 0
        Top = 0
        Width = 80
        Height = 61
        Align = alLeft
        Alignment = taRightJustify
        BevelOuter = bvNone
        Caption = 'Формула:  '
        TabOrder = 1
      end
      object CalcComboBox: TComboBox
        Left = 84
        Top = 18
        Width = 388
        Height = 24
        Anchors = [akLeft, akTop, akRight]
        TabOrder = 0
        OnChange = CalcComboBoxChange
        OnKeyPress = CalcComboBoxKeyPress
        Items.Strings = (
          'roundsum2(25,0.01)'
          'IntToHex(JCls.JT.Version,8)'
          'IntToHex(JCls.JT.MajorVersion,4)'
          'JCls.JT.MinorVersion'
          'JCls.JT.MicroVersion'
          ':VBScript: qorv.roundsum1(25.4542,0.01)'
          'LoadDataFromStend('''',''RecID=''''1111'''''')'
          'DoXMLTransform(TestXML,TestXSL)'
          'QORParams.Values[''REG'']'
          ':JScript: qorv.QORParams.Values(''REG'')')
      end
    end
  end
  inherited ButtomPanel: TPanel
    Top = 98
  end
end
