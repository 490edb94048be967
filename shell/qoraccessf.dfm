inherited AccessForm: TAccessForm
  Caption = 'Настройка доступа'
  ClientHeight = 560
  ClientWidth = 900
  object NodesDS: TQORDataSource
  end
  object PathDS: TQORDataSource
  end
  object RootDS: TQORDataSource
  end
  object UserDS: TQORDataSource
  end
  object OperDS: TQORDataSource
  end
  object OneOperDS: TQORDataSource
  end
  object DBTreeView: TDBTreeView
    Left = 0
    Top = 0
    Width = 300
    Height = 560
    Align = alLeft
    AutoCollapsed = False
    DataSetSource = PathDS
    FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
    FieldTextStyle = 'TEXTSTYLE'
    FieldTypeID = 'TYPEID'
    Images = QORMainDM.BrowserHotImages
    NodeDataSource = NodesDS
    ReadOnly = True
    RightClickSelect = True
    RootSource = RootDS
    TabOrder = 0
    OnAfterChange = DBTreeViewAfterChange
    OnDragDrop = DBTreeViewDragDrop
    OnDragOver = DBTreeViewDragOver
    OnEndDrag = DBTreeViewEndDrag
    OnMouseMove = DBTreeViewMouseMove
  end
  object Splitter1: TQORSplitter
    Left = 300
    Top = 0
    Width = 4
    Height = 560
  end
  object RightPanel: TPanel
    Left = 304
    Top = 0
    Width = 596
    Height = 560
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 1
    inline GridFrameUsers: TGridFrame
      Left = 0
      Top = 0
      Width = 596
      Height = 170
      Align = alTop
      TabOrder = 0
      inherited GroupBox: TQORFilterGroupBox
        Width = 596
        Height = 170
        Caption = 'Пользователи'
        DataSource = UserDS
        inherited DBGrid: TQORDBGrid
          Width = 588
          Height = 149
          DataSource = UserDS
          Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
          ReadOnly = True
        end
      end
    end
    object Splitter2: TQORSplitter
      Left = 0
      Top = 170
      Width = 596
      Height = 4
      Align = alTop
    end
    inline GridFrameAccessUsers: TGridFrame
      Left = 0
      Top = 416
      Width = 596
      Height = 144
      Align = alBottom
      TabOrder = 2
      inherited GroupBox: TQORFilterGroupBox
        Width = 596
        Height = 144
        Caption = 'Права установлены для'
        DataSource = OneOperDS
        inherited DBGrid: TQORDBGrid
          Width = 588
          Height = 123
          DataSource = OneOperDS
          Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
          ReadOnly = True
        end
      end
    end
    object QORSplitter1: TQORSplitter
      Left = 0
      Top = 412
      Width = 596
      Height = 4
      Align = alBottom
    end
    object OperPanel: TPanel
      Left = 0
      Top = 174
      Width = 596
      Height = 238
      Align = alClient
      BevelOuter = bvNone
      TabOrder = 1
      inline GridFrameTypeAccess: TGridFrame
        Left = 0
        Top = 0
        Width = 596
        Height = 214
        Align = alClient
        TabOrder = 0
        inherited GroupBox: TQORFilterGroupBox
          Width = 596
          Height = 214
          Caption = 'Операции'
          DataSource = OperDS
          inherited DBGrid: TQORDBGrid
            Width = 588
            Height = 193
            DataSource = OperDS
            Options = [dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines]
            ReadOnly = True
          end
        end
      end
      object ChildPanel: TPanel
        Left = 0
        Top = 214
        Width = 596
        Height = 24
        Align = alBottom
        BevelOuter = bvNone
        TabOrder = 1
        object ChildCheckBox: TCheckBox
          Left = 8
          Top = 4
          Width = 300
          Height = 17
          Caption = '- распространить на потомков'
          TabOrder = 0
        end
      end
    end
  end
  object TreeDragDropMenu: TPopupMenu
    Images = QORMainDM.BrowserHotImages
    object TreeCancelMI: TMenuItem
      Caption = 'Отменить'
      Default = True
      OnClick = NoActionClick
    end
    object TreeMoveMI: TMenuItem
      Caption = 'Переместить'
      OnClick = NoActionClick
    end
    object TreeLinkMI: TMenuItem
      Caption = 'Создать ярлык'
      OnClick = TreeLinkMIClick
    end
    object TreeReCreateMI: TMenuItem
      Caption = 'Обновить'
      OnClick = TreeReCreateMIClick
    end
  end
end
