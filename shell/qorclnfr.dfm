inherited ClientFrame: TClientFrame
  inherited ToolFormPanel: TPanel
    inherited ToolBarPanel: TPanel
      inherited ToolBar: TToolBar
        inherited StartMenuTB: TToolButton
          Visible = False
        end
        object SearchTB: TToolButton
          Left = 80
          Top = 0
          Action = BrowForm.SearchAction
          AutoSize = True
        end
        object SelectTB: TToolButton
          Left = 120
          Top = 0
          Action = BrowForm.SelectAction
          Caption = ''
        end
        object BuildExcelTB: TToolButton
          Left = 160
          Top = 0
          Action = BrowForm.BuildExcelAction
        end
        object CopyTB: TToolButton
          Left = 200
          Top = 0
          Action = BrowForm.CopyAction
          Caption = ''
        end
        object CommitTB: TToolButton
          Left = 240
          Top = 0
          Action = MainDM.CommitAction
        end
        object RollbackTB: TToolButton
          Left = 280
          Top = 0
          Action = MainDM.RollbackAction
          Caption = ''
        end
        object CopyContTB: TToolButton
          Left = 320
          Top = 0
          Action = BrowForm.CopyContAction
          Caption = ''
        end
      end
    end
  end
  inherited MainToolMenu: TPopupMenu
    object WizDivMI: TMenuItem
      Caption = 'Сценарии ...'
      Enabled = False
    end
    object WizMI: TMenuItem
      Caption = 'Сценарии'
      Enabled = False
      Visible = False
    end
    object PrintDivMI: TMenuItem
      Caption = 'Печать ...'
      Enabled = False
    end
    object PrintMI: TMenuItem
      Caption = 'Печать'
      Enabled = False
      Visible = False
    end
  end
end
