inherited CustomBrowFrame: TCustomBrowFrame
  Width = 640
  Height = 400
  inherited ToolFormPanel: TPanel
    Width = 640
    inherited ToolBarPanel: TPanel
      Width = 640
      inherited ToolBar: TToolBar
        Width = 520
        object StartMenuTB: TToolButton
          Left = 0
          Top = 0
          Caption = 'Пуск'
          DropdownMenu = BrowForm.StartToolMenu
          ImageIndex = 631
          Style = tbsDropDown
        end
        object TreeViewTB: TToolButton
          Left = 40
          Top = 0
          Action = TreeViewAction
        end
      end
      inherited RightToolBar: TToolBar
        Left = 440
        Width = 200
        object MainMenuTB: TToolButton
          Left = 0
          Top = 0
          Caption = 'Меню'
          DropdownMenu = MainToolMenu
          ImageIndex = 632
          Style = tbsDropDown
        end
        object WinMenuTB: TToolButton
          Left = 40
          Top = 0
          Caption = 'Окна'
          DropdownMenu = BrowForm.WinToolMenu
          ImageIndex = 79
          Style = tbsDropDown
        end
      end
    end
  end
  object TreeViewPanel: TPanel
    Left = 0
    Top = 24
    Width = 300
    Height = 376
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 1
    object TreeGroupBox: TGroupBox
      Left = 0
      Top = 0
      Width = 300
      Height = 376
      Align = alClient
      Caption = 'Дерево'
      TabOrder = 0
      object DBTreeView: TDBTreeView
        Left = 2
        Top = 15
        Width = 296
        Height = 359
        Align = alClient
        FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
        FieldTextStyle = 'TEXTSTYLE'
        FieldTypeID = 'TYPEID'
        Images = QORMainDM.BrowserHotImages
        ReadOnly = True
        RightClickSelect = True
        TabOrder = 0
        OnChange = DBTreeViewChange
        OnChanging = DBTreeViewChanging
        OnCustomDrawItem = DBTreeViewCustomDrawItem
        OnDblClick = DBTreeViewDblClick
        OnDragDrop = DBTreeViewDragDrop
        OnDragOver = DBTreeViewDragOver
        OnEndDrag = DBTreeViewEndDrag
        OnMouseMove = DBTreeViewMouseMove
      end
    end
  end
  object TreeListViewSplitter: TSplitter
    Left = 300
    Top = 24
    Width = 4
    Height = 376
  end
  object TreeListViewPanel: TPanel
    Left = 304
    Top = 24
    Width = 336
    Height = 376
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 2
  end
  inherited ActionList: TActionList
    object TreeHomeAction: TAction
      Category = 'Операции'
      Caption = 'Корень'
      Hint = 'Перейти в корень'
      ImageIndex = 51
      ShortCut = 32804
      OnExecute = TreeHomeActionExecute
    end
    object TreeUpAction: TAction
      Category = 'Операции'
      Caption = 'Вверх'
      Hint = 'Перейти на предыдущий уровень'
      ImageIndex = 28
      ShortCut = 32806
      OnExecute = TreeUpActionExecute
    end
    object TreeViewAction: TAction
      Category = 'Вид'
      AutoCheck = True
      Caption = 'Дерево'
      Checked = True
      Hint = 'Скрыть/отобразить дерево элементов'
      ImageIndex = 43
      ShortCut = 122
      OnExecute = TreeViewActionExecute
    end
  end
  inherited RootPopupMenu: TPopupMenu
    inherited ViewMI: TMenuItem
      object TreeViewMI: TMenuItem
        Action = TreeViewAction
        AutoCheck = True
      end
      object TreeViewDivMI: TMenuItem
        Caption = '-'
      end
      object GoMI: TMenuItem
        Caption = 'Переход'
        object TreeUpMI: TMenuItem
          Action = TreeUpAction
        end
        object TreeHomeMI: TMenuItem
          Action = TreeHomeAction
        end
      end
    end
  end
  object MainToolMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    object HelpMI: TMenuItem
      Action = MainDM.HelpAction
    end
    object AboutMI: TMenuItem
      Action = MainDM.AboutAction
    end
    object MainToolDivMI: TMenuItem
      Caption = '-'
    end
    object ExitMI: TMenuItem
      Action = BrowForm.ExitAction
    end
  end
  object TreeDragDropMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    OnPopup = TreeDragDropMenuPopup
    object TreeCancelMI: TMenuItem
      Caption = 'Отменить'
      Default = True
      OnClick = NoActionClick
    end
    object TreeOpenMI: TMenuItem
      Caption = 'Открыть'
      Hint = 'Открыть элемент в новом окне'
      OnClick = TreeOpenMIClick
    end
    object TreeDiv1MI: TMenuItem
      Caption = '-'
    end
    object TreeMoveMI: TMenuItem
      Caption = 'Переместить'
      OnClick = TreeMoveMIClick
    end
    object TreeLinkMI: TMenuItem
      Caption = 'Создать ярлык'
      OnClick = TreeLinkMIClick
    end
    object TreeDiv2MI: TMenuItem
      Caption = '-'
      Visible = False
    end
    object TreeChangeTypeMI: TMenuItem
      Caption = 'Изменить тип'
      Visible = False
      OnClick = TreeChangeTypeMIClick
    end
    object TreeChangeLinkMI: TMenuItem
      Caption = 'Изменить ярлык'
      Enabled = False
      Visible = False
      OnClick = TreeChangeLinkMIClick
    end
    object TreeDiv3MI: TMenuItem
      Caption = '-'
      Visible = False
    end
    object TreeCreateMI: TMenuItem
      Caption = 'Создать'
      Visible = False
      OnClick = TreeCreateMIClick
    end
    object TreeCreateChildMI: TMenuItem
      Caption = 'Создать потомка'
      Visible = False
      object TreeCreateChildCancelMI: TMenuItem
        Caption = 'Отменить'
        OnClick = NoActionClick
      end
      object TreeCreateChildDivMI: TMenuItem
        Caption = '-'
      end
    end
    object TreeDiv4MI: TMenuItem
      Caption = '-'
    end
    object TreeReCreateMI: TMenuItem
      Caption = 'Обновить'
      OnClick = TreeReCreateMIClick
    end
    object TreeDiv5MI: TMenuItem
      Caption = '-'
    end
    object TreeToMainMenuMI: TMenuItem
      Caption = 'Поместить в главное меню'
      OnClick = NoActionClick
    end
    object TreeFromMainMenuMI: TMenuItem
      Caption = 'Удалить из главного меню'
      Enabled = False
      OnClick = NoActionClick
    end
    object TreeClearMainMenuMI: TMenuItem
      Caption = 'Очистить главное меню'
      Enabled = False
      OnClick = NoActionClick
    end
    object TreeDiv6MI: TMenuItem
      Caption = '-'
    end
    object TreeProjectSubtreeMI: TMenuItem
      Caption = 'Включить поддерево в проект'
      Visible = False
    end
    object TreeProjectItemMI: TMenuItem
      Caption = 'Включить элемент в проект'
    end
    object TreeProjectExcludeMI: TMenuItem
      Caption = 'Исключить из проекта'
    end
    object TreeDiv7MI: TMenuItem
      Caption = '-'
    end
    object TreeGoClassMI: TMenuItem
      Caption = 'Перейти на класс: typeid->parentid(typeid)'
      object TreeGoClassHereMI: TMenuItem
        Caption = 'в текущем окне'
        OnClick = TreeGoClassMIClick
      end
      object TreeGoClassNewMI: TMenuItem
        Tag = 1
        Caption = 'в новом окне'
        OnClick = TreeGoClassMIClick
      end
    end
    object TreeGoDocMI: TMenuItem
      Caption = 'Перейти на описание документа: baseid->parentid(baseid)'
      object TreeGoDocHereMI: TMenuItem
        Caption = 'в текущем окне'
        OnClick = TreeGoDocMIClick
      end
      object TreeGoDocNewMI: TMenuItem
        Tag = 1
        Caption = 'в новом окне'
        OnClick = TreeGoDocMIClick
      end
    end
  end
  object TreeReCreateTimer: TTimer
    Enabled = False
    Interval = 500
    OnTimer = TreeReCreateTimerTimer
  end
end
