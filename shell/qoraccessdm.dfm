inherited CompAccessDM: TCompAccessDM
  inherited ActionList: TActionList
    object OperDA: TAction
      Enabled = False
      OnExecute = OperDAExecute
    end
    object OperEA: TAction
      OnExecute = OperEAExecute
    end
    object OperIA: TAction
      Enabled = False
      OnExecute = OperIAExecute
    end
  end
  object UserDS: TQORDataSource
  end
  object OperDS: TQORDataSource
    DeleteAction = OperDA
    EditAction = OperEA
    InsertAction = OperIA
  end
  object OneOperDS: TQORDataSource
  end
end
