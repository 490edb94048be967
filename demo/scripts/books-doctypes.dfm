-- key: ..ВидыДокументов
object BooksPanel: TPanel
  inline DocTypesGrid: TGridFrame
    Caption = 'Виды документов'
  end
  object ParamsPanel: TPanel
    Align = alBottom
    Height = 180
    inline DocTypeParams: TParamFrame
    end
  end
end
