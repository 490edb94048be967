inherited CardDM: TCardDM
  inherited ActionList: TActionList
    object StateDA: TAction
      Caption = 'StateDA'
      Enabled = False
      OnExecute = StateDAExecute
    end
    object StateEA: TAction
      Caption = 'StateEA'
      Enabled = False
      OnExecute = StateEAExecute
      OnUpdate = StateEAUpdate
    end
    object StateIA: TAction
      Caption = 'StateIA'
      OnExecute = StateIAExecute
    end
    object EventDA: TAction
      Caption = 'EventDA'
      Enabled = False
      OnExecute = EventDAExecute
    end
    object EventEA: TAction
      Caption = 'EventEA'
      OnExecute = EventEAExecute
    end
    object EventIA: TAction
      Caption = 'EventIA'
      Enabled = False
      OnExecute = EventIAExecute
    end
    object NextEventDA: TAction
      Caption = 'NextEventDA'
      OnExecute = NextEventDAExecute
    end
    object NextEventEA: TAction
      Caption = 'NextEventEA'
      OnExecute = NextEventEAExecute
    end
    object NextEventIA: TAction
      Caption = 'NextEventIA'
      Enabled = False
      OnExecute = NextEventIAExecute
    end
  end
  object StateDS: TQORDataSource
    DeleteAction = StateDA
    EditAction = StateEA
    InsertAction = StateIA
  end
  object EventDS: TQORDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
  object NextEventsDS: TQORDataSource
    DeleteAction = NextEventDA
    EditAction = NextEventEA
    InsertAction = NextEventIA
  end
  object ChildDS: TQORDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end
