inherited ObjDM: TObjDM
  inherited ActionList: TActionList
    object ObjDA: TAction
      Caption = 'ObjDA'
      OnExecute = ObjActionExecute
      OnUpdate = ObjDAUpdate
    end
    object ObjEA: TAction
      Caption = 'ObjEA'
      OnExecute = ObjActionExecute
      OnUpdate = ObjEAUpdate
    end
    object ObjIA: TAction
      Caption = 'ObjIA'
      OnExecute = ObjActionExecute
      OnUpdate = ObjIAUpdate
    end
    object ViewClientAction: TAction
      Tag = 1
      AutoCheck = True
      Category = '*\Вид'
      Caption = 'Содержимое'
      Hint = 'Отобразить/скрыть содержимое'
      ImageIndex = 313
      ShortCut = 32857
      Visible = False
      OnExecute = ViewClientActionExecute
    end
  end
  object ObjDS: TQORDataSource
    DeleteAction = ObjDA
    EditAction = ObjEA
    InsertAction = ObjIA
  end
end
