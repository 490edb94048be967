object QORDataModule: TQORDataModule
end
