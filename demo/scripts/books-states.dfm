-- key: ..Состояния
object BooksPanel: TPanel
  inline StatesGrid: TGridFrame
    Caption = 'Состояния'
  end
end
