inherited RegCardDM: TRegCardDM
  inherited ActionList: TActionList
    object FileOpenAction: TAction
      Tag = 1
      Category = '*\Операции'
      Caption = 'Файл'
      Hint = 'Редактирование файла во внешнем окне'
      ImageIndex = 497
      ShortCut = 16416
      OnExecute = FileOpenActionExecute
    end
    object SelectFileAction: TAction
      Tag = 1
      Category = '*\Операции'
      Hint = 'Показать список файлов документа'
      ImageIndex = 423
      ShortCut = 16460
      OnExecute = SelectFileActionExecute
    end
  end
  object RegDS: TQORDataSource
    DeleteAction = ObjDA
    EditAction = ObjEA
    InsertAction = ObjIA
  end
end
