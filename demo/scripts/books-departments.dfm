-- key: ..Подразделения
object BooksPanel: TPanel
  inline DepartmentsGrid: TGridFrame
    Caption = 'Подразделения'
  end
end
