inherited SelectForm: TSelectForm
  BorderIcons = [biMaximize]
  BorderStyle = bsSizeable
  Caption = 'SelectForm'
  ClientHeight = 420
  ClientWidth = 560
  OnClose = FormClose
  inherited TopPanel: TPanel
    Width = 560
    Visible = False
  end
  inherited ClientPanel: TPanel
    Width = 560
    Height = 383
    inline DBGrid: TGridFrame
      Left = 0
      Top = 0
      Width = 560
      Height = 383
      Align = alClient
      TabOrder = 0
      inherited GroupBox: TQORFilterGroupBox
        Width = 560
        Height = 383
        DataSource = ObjDS
        inherited DBGrid: TQORDBGrid
          Width = 552
          Height = 362
          DataSource = ObjDS
          Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
          ReadOnly = True
          OnDblClick = DBGridDblClick
        end
      end
    end
  end
  inherited ButtomPanel: TPanel
    Top = 383
    Width = 560
  end
  inherited ActionList: TActionList
    inherited WizNextAction: TAction
      Enabled = True
    end
  end
  inherited RootPopupMenu: TPopupMenu
    inherited WizNextMI: TMenuItem
      Caption = 'OK'
    end
  end
  object ObjDS: TQORDataSource
  end
end
