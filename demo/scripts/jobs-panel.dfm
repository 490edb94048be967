-- key: ..Задание
object JobPanel: TPanel
  inline JobFrame: TJobFrame
    Caption = 'Сценарий задания'
  end
end
