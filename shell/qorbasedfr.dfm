inherited BasedFrame: TBasedFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = 'Ссылки'
    DataSource = BasedDS
    inherited DBGrid: TQORDBGrid
      DataSource = BasedDS
      Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgConfirmDelete]
      ReadOnly = True
    end
  end
  inherited ActionList: TActionList
    object ViewRefsAction: TAction
      Category = '*\Вид'
      AutoCheck = True
      Caption = 'Ссылки'
      Hint = 'Отобразить ссылки'
      ImageIndex = 545
      OnExecute = ViewRefsActionExecute
    end
  end
  inherited DBGridPopupMenu: TPopupMenu
    object OpenItemMi: TMenuItem
      Caption = 'Открыть'
      OnClick = OpenItemMiClick
    end
    object OpenParentItemMi: TMenuItem
      Caption = 'Открыть папку'
      OnClick = OpenParentItemMiClick
    end
    object BasedN1: TMenuItem
      Caption = '-'
    end
    object OpenItemWinMi: TMenuItem
      Caption = 'Открыть в новом окне'
      OnClick = OpenItemWinMiClick
    end
    object OpenParentItemWinMi: TMenuItem
      Caption = 'Открыть папку в новом окне'
      OnClick = OpenParentItemWinMiClick
    end
    object BasedN2: TMenuItem
      Caption = '-'
    end
  end
  object BasedDS: TDataSource
  end
end
