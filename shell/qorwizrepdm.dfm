inherited WizReportDM: TWizReportDM
  object ObjDS: TQORDataSource
  end
  object RepDS: TQORDataSource
  end
end
