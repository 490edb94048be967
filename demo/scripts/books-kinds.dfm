-- key: ..Виды
object BooksPanel: TPanel
  inline KindsGrid: TGridFrame
    Caption = 'Виды клиентов'
  end
end
