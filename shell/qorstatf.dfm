object StatusForm: TStatusForm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu, biMaximize]
  Caption = 'Строка состояния'
  ClientHeight = 600
  ClientWidth = 800
  Position = poScreenCenter
  ShowInTaskBar = False
  OnShow = FormShow
  object Memo: TMemo
    Left = 0
    Top = 0
    Width = 800
    Height = 600
    Align = alClient
    ReadOnly = True
    ScrollBars = ssBoth
    WordWrap = False
    TabOrder = 0
  end
end
