inherited WizReportForm: TWizReportForm
end
