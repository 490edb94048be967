inherited MCardDM: TMCardDM
  object StateDatesDS: TQORDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end
