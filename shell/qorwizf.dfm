inherited WizForm: TWizForm
  BorderIcons = [biMaximize]
  BorderStyle = bsSizeable
  Caption = 'WizForm'
  ClientHeight = 480
  ClientWidth = 800
  Color = 15138790
  OnClose = FormClose
  OnDeactivate = FormDeactivate
  OnDestroy = FormDestroy
  OnKeyDown = FormKeyDown
  OnKeyPress = FormKeyPress
  OnShortCut = FormShortCut
  inherited ClientPanel: TPanel
    Width = 800
    Height = 400
    Color = clSkyBlue
  end
  inherited ButtomPanel: TPanel
    Top = 400
    Width = 800
    Height = 80
    object CancelSpeedBtn: TQORSpeedButton
      Left = 720
      Top = 0
      Width = 80
      Height = 80
      Action = WizCancelAction
      Align = alRight
      Layout = blGlyphRight
      ParentShowHint = False
      ShowHint = True
    end
    object Shape1: TShape
      Left = 708
      Top = 0
      Width = 12
      Height = 80
      Align = alRight
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object OkSpeedBtn: TQORSpeedButton
      Left = 620
      Top = 0
      Width = 88
      Height = 80
      Action = WizNextAction
      Align = alRight
      Layout = blGlyphRight
      ParentShowHint = False
      ShowHint = True
    end
    object Shape2: TShape
      Left = 608
      Top = 0
      Width = 12
      Height = 80
      Align = alRight
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object BackBtn: TQORSpeedButton
      Left = 520
      Top = 0
      Width = 88
      Height = 80
      Action = WizBackAction
      Align = alRight
      Layout = blGlyphRight
      ParentShowHint = False
      ShowHint = True
    end
    object Shape3: TShape
      Left = 508
      Top = 0
      Width = 12
      Height = 80
      Align = alRight
      Brush.Style = bsClear
      Pen.Style = psClear
    end
    object SelectBtn: TQORSpeedButton
      Left = 420
      Top = 0
      Width = 88
      Height = 80
      Action = SelectAction
      Align = alRight
      Layout = blGlyphRight
      ParentShowHint = False
      ShowHint = True
    end
    object Shape4: TShape
      Left = 408
      Top = 0
      Width = 12
      Height = 80
      Align = alRight
      Brush.Style = bsClear
      Pen.Style = psClear
    end
  end
  inherited ActionList: TActionList
    inherited WizBackAction: TAction
      Visible = True
    end
    inherited WizNextAction: TAction
      Enabled = True
      Visible = True
    end
    inherited WizCancelAction: TAction
      Enabled = True
      Visible = True
    end
    object WizAction: TAction
      Caption = 'WizAction'
      OnExecute = WizActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    object WizCommitDivMI: TMenuItem
      Caption = '-'
    end
    object WizCommitMI: TMenuItem
    end
    object WizRollbackMI: TMenuItem
    end
  end
end
