inherited ParamFrame: TParamFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = 'Параметры'
    DataSource = ParamDS
    inherited DBGrid: TQORDBGrid
      DataSource = ParamDS
    end
  end
  inherited ActionList: TActionList
    object ParamDA: TAction
      OnExecute = ParamDAExecute
    end
    object ParamEA: TAction
      OnExecute = ParamEAExecute
    end
    object ParamIA: TAction
      Enabled = False
      OnExecute = ParamIAExecute
    end
    object ViewParamAction: TAction
      Category = '*\Вид'
      Caption = 'Параметры'
      Hint = 'Параметры по умолчанию'
      ImageIndex = 349
      OnExecute = ViewParamActionExecute
    end
  end
  object ParamDS: TQORDataSource
    DeleteAction = ParamDA
    EditAction = ParamEA
    InsertAction = ParamIA
  end
end
