-- key: ..ДокументМастер
object DocumentPanel: TPanel
  Align = alClient
  inline DocumentCard: TCardFrame
    Caption = 'Состояния и резолюции'
  end
  object CardWiz: TWiz
    Caption = 'Карточка документа'
    Hint = 'Ответить на резолюции и перевести документ в следующее состояние'
    ImageIndex = 501
    ShortCut = 'Ctrl+K'
    object CardStep: TWizMCardForm
      WizCaption = 'Резолюции'
    end
  end
  object AdminCardWiz: TWiz
    Caption = 'Карточка администратора'
    Hint = 'Перевести документ в следующее состояние как администратор документооборота'
    object AdminCardStep: TWizMCardForm
      WizCaption = 'Переход'
      DocAdminForm = True
    end
  end
end
