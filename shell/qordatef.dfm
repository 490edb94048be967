inherited CalendarForm: TCalendarForm
  Caption = 'Календарь'
  ClientHeight = 233
  ClientWidth = 260
  ActiveControl = MonthCalendar
  OnShow = FormShow
  inherited ClientPanel: TPanel
    Width = 260
    Height = 196
    object MonthCalendar: TMonthCalendar
      Left = 0
      Top = 0
      Width = 260
      Height = 196
      Align = alClient
      TabOrder = 0
    end
  end
  inherited ButtomPanel: TPanel
    Top = 196
    Width = 260
    object OkBtn: TAlignedBitBtn
      Left = 72
      Top = 6
      Width = 88
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
      OnClick = OkBtnClick
    end
    object CancelBtn: TAlignedBitBtn
      Left = 166
      Top = 6
      Width = 88
      Height = 25
      Cancel = True
      Caption = 'Отмена'
      ModalResult = 2
      TabOrder = 1
    end
  end
end
