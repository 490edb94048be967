inherited BrowFrame: TBrowFrame
  inherited TreeViewPanel: TPanel
    inherited TreeGroupBox: TGroupBox
      inherited DBTreeView: TDBTreeView
        ListView = DBTreeListView
      end
    end
  end
  inherited TreeListViewPanel: TPanel
    object TreeListViewGroupBox: TGroupBox
      Left = 0
      Top = 0
      Width = 336
      Height = 376
      Align = alClient
      Caption = 'Элементы дерева'
      TabOrder = 0
      object DBTreeListView: TDBTreeListView
        Left = 2
        Top = 15
        Width = 332
        Height = 359
        Align = alClient
        Color = 15138790
        IconOptions.Arrangement = iaLeft
        IconOptions.AutoArrange = True
        LargeImages = QORMainDM.BrowserHotImages
        ReadOnly = True
        SmallImages = QORMainDM.BrowserHotImages
        TabOrder = 0
        ViewStyle = vsList
        OnCustomDrawItem = DBTreeListViewCustomDrawItem
        OnEnter = SelectionChanged
      end
    end
  end
  inherited ActionList: TActionList
    object IconListAction: TAction
      Category = 'Вид'
      Caption = 'Крупные значки'
      GroupIndex = 2
      Hint = 'Отображать в виде крупных значков'
      ImageIndex = 20
      OnExecute = IconListActionExecute
    end
    object SmallIconAction: TAction
      Category = 'Вид'
      Caption = 'Мелкие значки'
      GroupIndex = 2
      Hint = 'Отображать в виде мелких значков'
      ImageIndex = 21
      OnExecute = SmallIconListActionExecute
    end
    object SimpleListAction: TAction
      Category = 'Вид'
      Caption = 'Список'
      Checked = True
      GroupIndex = 2
      Hint = 'Отображать в виде списка'
      ImageIndex = 22
      OnExecute = SimpleListActionExecute
    end
    object ListViewAction: TAction
      Category = 'Вид'
      Caption = 'Вид списка'
      Hint = 'Выбрать вид отображения списка'
      ImageIndex = 22
      OnExecute = ListViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    inherited ViewMI: TMenuItem
      object N11: TMenuItem
        Action = IconListAction
      end
      object N12: TMenuItem
        Action = SmallIconAction
      end
      object N13: TMenuItem
        Action = SimpleListAction
      end
      object N14: TMenuItem
        Caption = '-'
      end
    end
  end
end
