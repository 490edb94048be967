inherited LCardDM: TLCardDM
  object LinkDS: TQORDataSource
    DeleteAction = EventDA
    EditAction = EventEA
    InsertAction = EventIA
  end
end
