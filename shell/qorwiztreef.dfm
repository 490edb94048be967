inherited WizTreeForm: TWizTreeForm
  Caption = 'WizTreeForm'
  object DBTreeView: TDBTreeView
    Left = 0
    Top = 0
    Width = 284
    Height = 400
    Align = alLeft
    Color = clMoneyGreen
    HideSelection = False
    Images = QORMainDM.BrowserHotImages
    Options = [tvoAutoItemHeight, tvoKeepCollapsedNodes, tvoReadOnly, tvoRightClickSelect, tvoShowButtons, tvoShowLines, tvoShowRoot, tvoToolTips, tvoThemedDraw]
    ReadOnly = True
    RightClickSelect = True
    TabOrder = 2
    FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
    FieldTextStyle = 'TEXTSTYLE'
    AutoCollapsed = False
    AutoMinimized = True
    AutoRootMinimized = False
    OnChange = DBTreeViewChange
    OnCustomDrawItem = DBTreeViewCustomDrawItem
  end
  object WizTreeSplitter: TQORSplitter
    Left = 284
    Top = 0
    Width = 4
    Height = 400
  end
end
