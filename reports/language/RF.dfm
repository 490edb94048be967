object RF: TRFForm
  Left = 0
  Top = 0
  Caption = 'QOR-Dalvo'
  ClientHeight = 360
  ClientWidth = 640
  Color = clBtnFace
  FormStyle = fsStayOnTop
  KeyPreview = True
  Position = poScreenCenter
  OnClose = FormClose
  OnKeyPress = FormKeyPress
  object reMes: TRichMemo
    Left = 0
    Top = 0
    Width = 640
    Height = 360
    Align = alClient
    BorderStyle = bsNone
    Font.Color = clNavy
    ParentFont = False
    ReadOnly = True
    ScrollBars = ssVertical
    TabOrder = 0
    OnChange = reMesChange
  end
end
