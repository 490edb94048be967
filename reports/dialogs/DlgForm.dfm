object DlgForm: TDlgForm
  Left = 0
  Top = 0
  Width = 692
  Height = 483
  Caption = 'DlgForm'
  Color = clBtnFace
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  object imOpenFile: TImage
    Left = 8
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object imSaveFile: TImage
    Left = 32
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object imSelectForm: TImage
    Left = 56
    Top = 8
    Width = 16
    Height = 16
    Visible = False
  end
  object SelectFormTimer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = SelectFormTimerTimer
  end
end
