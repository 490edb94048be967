inherited TreeFrame: TTreeFrame
  inherited GroupBox: TQORFilterGroupBox
    object DBTreeView: TDBTreeView
      Left = 6
      Top = 19
      Width = 308
      Height = 215
      Align = alClient
      Color = clMoneyGreen
      HideSelection = False
      Images = QORMainDM.BrowserHotImages
      Options = [tvoAutoItemHeight, tvoKeepCollapsedNodes, tvoReadOnly, tvoRightClickSelect, tvoShowButtons, tvoShowLines, tvoShowRoot, tvoToolTips, tvoThemedDraw]
      ReadOnly = True
      RightClickSelect = True
      TabOrder = 0
      FieldNames = 'NAME;;IMAGEINDEX;SELECTEDINDEX;STATEINDEX;COUNT;ID;PARENTID'
      FieldTextStyle = 'TEXTSTYLE'
      AutoCollapsed = False
      AutoMinimized = True
      AutoRootMinimized = False
      OnChange = DBTreeViewChange
      OnCustomDrawItem = DBTreeViewCustomDrawItem
    end
  end
end
