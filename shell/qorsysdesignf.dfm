object QORSysDesignerForm: TQORSysDesignerForm
  Left = 0
  Top = 0
  Caption = 'Дизайнер'
  ClientHeight = 480
  ClientWidth = 760
  Color = clBtnFace
  OnClose = FormClose
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  OnShow = FormShow
  object QORAppTreeView: TTreeView
    Left = 0
    Top = 0
    Width = 300
    Height = 458
    Align = alLeft
    HideSelection = False
    Indent = 19
    ReadOnly = True
    TabOrder = 0
    OnChange = QORAppTreeViewChange
    OnCollapsing = QORAppTreeViewCollapsing
    OnDeletion = QORAppTreeViewDeletion
    OnExpanding = QORAppTreeViewExpanding
  end
  object Splitter: TSplitter
    Left = 300
    Top = 0
    Width = 4
    Height = 458
    Align = alLeft
  end
  object PageControl: TPageControl
    Left = 304
    Top = 0
    Width = 456
    Height = 458
    ActivePage = PropSheet
    Align = alClient
    TabOrder = 1
    object PropSheet: TTabSheet
      Caption = 'Свойства'
      object PropGrid: TStringGrid
        Left = 0
        Top = 0
        Width = 448
        Height = 430
        Align = alClient
        ColCount = 2
        DefaultRowHeight = 18
        FixedRows = 0
        RowCount = 1
        Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goEditing]
        TabOrder = 0
        OnGetEditText = PropGridGetEditText
        OnKeyDown = PropGridKeyDown
        OnSetEditText = PropGridSetEditText
      end
    end
    object MethodSheet: TTabSheet
      Caption = 'Методы'
      object MethodGrid: TStringGrid
        Left = 0
        Top = 0
        Width = 448
        Height = 430
        Align = alClient
        ColCount = 2
        DefaultRowHeight = 18
        FixedRows = 0
        RowCount = 1
        Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine]
        TabOrder = 0
      end
    end
    object UnknownSheet: TTabSheet
      Caption = 'Прочее'
      object UnknownGrid: TStringGrid
        Left = 0
        Top = 0
        Width = 448
        Height = 430
        Align = alClient
        ColCount = 2
        DefaultRowHeight = 18
        FixedRows = 0
        RowCount = 1
        Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine]
        TabOrder = 0
        OnDblClick = UnknownGridDblClick
        OnKeyDown = UnknownGridKeyDown
      end
    end
    object ScriptSheet: TTabSheet
      Caption = 'Запись'
      object ScriptMemo: TMemo
        Left = 0
        Top = 0
        Width = 448
        Height = 430
        Align = alClient
        ReadOnly = True
        ScrollBars = ssBoth
        TabOrder = 0
      end
    end
  end
  object PathPanel: TPanel
    Left = 0
    Top = 458
    Width = 760
    Height = 22
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 2
    Visible = False
    object QORAppPath: TLabel
      Left = 0
      Top = 0
      Width = 760
      Height = 22
      Align = alClient
    end
  end
end
