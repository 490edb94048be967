inherited UtilForm: TUtilForm
  BorderIcons = []
  BorderStyle = bsSingle
  Caption = 'UtilForm'
  ClientHeight = 270
  ClientWidth = 480
  Position = poScreenCenter
  ShowInTaskBar = False
  object ClientPanel: TPanel
    Left = 0
    Top = 0
    Width = 480
    Height = 233
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 0
  end
  object ButtomPanel: TPanel
    Left = 0
    Top = 233
    Width = 480
    Height = 37
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 1
  end
end
