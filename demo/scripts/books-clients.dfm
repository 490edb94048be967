-- key: ..Контрагенты
object BooksPanel: TPanel
  object ClientsTabs: TTabFrame
    Align = alClient
    inline ClientsGrid: TGridFrame
      Caption = 'Контрагенты'
    end
    inline ClientCard: TRecGridFrame
      Caption = 'Карточка'
    end
  end
end
