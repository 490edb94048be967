inherited ResultForm: TResultForm
  Caption = 'ResultForm'
  OnCreate = FormCreate
  object TopPanel: TPanel
    Left = 0
    Top = 0
    Width = 480
    Height = 37
    Align = alTop
    BevelOuter = bvNone
    Caption = 'ResultForm'
    Color = clNavy
    Font.Color = clWhite
    Font.Height = -15
    Font.Style = [fsBold]
    ParentFont = False
    TabOrder = 2
    OnDblClick = ResultPanelDblClick
    OnMouseDown = ResultPanelMouseDown
    OnMouseMove = ResultPanelMouseMove
    OnMouseUp = ResultPanelMouseUp
  end
  inherited ButtomPanel: TPanel
    object ResShape2: TShape
      Left = 468
      Top = 0
      Width = 12
      Height = 37
      Align = alRight
      Visible = False
    end
    object CancelBtn: TAlignedBitBtn
      Left = 380
      Top = 6
      Width = 88
      Height = 25
      Anchors = [akTop, akRight]
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      TabOrder = 1
    end
    object ResShape1: TShape
      Left = 368
      Top = 0
      Width = 12
      Height = 37
      Align = alRight
      Visible = False
    end
    object OkBtn: TAlignedBitBtn
      Left = 280
      Top = 6
      Width = 88
      Height = 25
      Anchors = [akTop, akRight]
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
      OnClick = OkBtnClick
    end
  end
end
