-- key: ..Контрагенты
object BooksPanel: TPanel
  object ClientsTabs: TTabFrame
    Align = alClient
    inline ClientsGrid: TGridFrame
      Caption = 'Контрагенты'
    end
    inline ClientCard: TRecGridFrame
      Caption = 'Карточка'
    end
  end
  object ObjectReports: TWiz
    Caption = 'Печать отчётов объекта'
    Hint = 'Выбрать отчёт и объекты, к которым он относится'
    ImageIndex = 54
    ClientModule = ObjDM
    object ReportsDM: TWizReportDM
    end
    object WizStart: tyDS
      Action = nbOpen
      DataSet = ReportsDM.RepTable
    end
    object ReportStep: TWizReportForm
      WizCaption = 'Отчёт'
      object ReportsGrid: TQORDBGrid
        Align = alClient
        DataSource = ReportsDM.RepDS
        ReadOnly = True
      end
    end
    object ObjectsStep: TWizReportForm
      WizCaption = 'Объекты отчёта'
      object ObjectsGrid: TQORDBGrid
        Align = alClient
        DataSource = ReportsDM.ObjDS
        ReadOnly = True
      end
      object FormShow: TY
        object CloseObjects: tyDS
          Action = nbClose
          DataSet = ReportsDM.ObjTable
        end
        object OpenObjects: tyDS
          Action = nbOpen
          DataSet = ReportsDM.ObjTable
        end
      end
    end
  end
end
