-- key: ..События
object BooksPanel: TPanel
  inline EventsGrid: TGridFrame
    Caption = 'События'
  end
end
