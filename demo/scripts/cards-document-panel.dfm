-- key: ..Документ
object DocumentPanel: TPanel
  Align = alClient
  inline DocumentCard: TCardFrame
    Caption = 'Состояния и резолюции'
  end
end
