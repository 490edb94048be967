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
end
