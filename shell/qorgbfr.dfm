inherited GroupBoxFrame: TGroupBoxFrame
  object GroupBox: TQORFilterGroupBox
    Left = 0
    Top = 0
    Width = 320
    Height = 240
    Align = alClient
    Caption = 'GroupBox'
    BorderWidth = 4
    TabOrder = 0
  end
  inherited ActionList: TActionList
    object ViewFrameAction: TAction
      Category = '0\Вид'
      AutoCheck = True
      Caption = '&'
      GroupIndex = 3
      Visible = False
      OnExecute = ViewFrameActionExecute
    end
  end
end
