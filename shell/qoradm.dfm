inherited ActionDM: TActionDM
  object ActionList: TActionList
    Images = QORMainDM.BrowserHotImages
  end
end
