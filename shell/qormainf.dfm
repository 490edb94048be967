inherited MainForm: TMainForm
  Caption = 'Идентификация пользователя'
end
