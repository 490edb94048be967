inherited QORDesignerForm: TQORDesignerForm
  Caption = 'Дизайнер'
end
