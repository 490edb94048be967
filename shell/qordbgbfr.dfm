inherited DBGroupBoxFrame: TDBGroupBoxFrame
  inherited GroupBox: TQORFilterGroupBox
    Caption = '&'
  end
end
