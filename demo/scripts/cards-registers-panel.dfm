-- key: ..Реестры
object RegistersPanel: TPanel
  Align = alClient
  inline RegCards: TRegCardFrame
    Caption = 'Регистрационные карточки'
    DataSource = RegCardDM.ObjDS
  end
end
