-- key: ..Контрагенты
object BooksPanel: TPanel
  object CardPanel: TPanel
    Align = alRight
    Width = 380
    inline ClientCard: TRecGridFrame
    end
  end
  inline ClientsGrid: TGridFrame
    Caption = 'Контрагенты'
  end
end
