-- key: ..Сотрудники
object BooksPanel: TPanel
  inline EmployeesGrid: TGridFrame
    Caption = 'Сотрудники'
  end
  object RefsPanel: TPanel
    Align = alBottom
    Height = 160
    Visible = False
    inline EmployeeRefs: TBasedFrame
    end
  end
  object NewEmployee: TWiz
    Caption = 'Новый сотрудник'
    Hint = 'Принять сотрудника: его данные, подразделение, проверка'
    ImageIndex = 10
    ClientModule = ObjDM
    object WizStart: tyDS
      Action = nbAppend
      DataSet = ObjDM.ObjTable
    end
    object WizFinal: TY
      object DropUnsaved: tyDS
        Action = nbCancel
        DataSet = ObjDM.ObjTable
      end
      object CloseList: tyDS
        Action = nbClose
        DataSet = ObjDM.ObjTable
      end
      object ReadListAgain: tyDS
        Action = nbOpen
        DataSet = ObjDM.ObjTable
      end
    end
    object DeptTreeDM: TTreeDM
      RootIdent = 302
    end
    object PersonStep: TWizForm
      WizCaption = 'Сотрудник'
      object PersonGrid: TQORDBRecGrid
        Align = alClient
        DataSource = ObjDM.ObjDS
      end
    end
    object DeptStep: TWizTreeForm
      WizCaption = 'Подразделение'
      object DeptHint: TPanel
        Align = alClient
        BevelOuter = bvNone
        Color = clSkyBlue
        Caption = 'Выберите подразделение в дереве слева'
      end
      object NextMIClick: TY
        object ChosenDept: tyFieldAsFloat
          DataSet = DeptTreeDM.ObjTable
          FieldName = 'BOOKROWID'
        end
        object SetDept: tyAssignField
          DataSet = ObjDM.ObjTable
          FieldName = 'DEPTID'
        end
      end
    end
    object CheckStep: TWizForm
      WizCaption = 'Проверка'
      object CheckGrid: TQORDBRecGrid
        Align = alClient
        DataSource = ObjDM.ObjDS
        ReadOnly = True
      end
      object NextMIClick: tyDS
        Action = nbPost
        DataSet = ObjDM.ObjTable
      end
    end
  end
end
