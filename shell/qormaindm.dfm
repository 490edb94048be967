object QORMainDM: TQORMainDM
  object BrowserHotImages: TImageList
    AllocBy = 16
    Height = 16
    Width = 16
  end
  object NavigatorHotImages: TImageList
    Height = 20
    Width = 30
  end
  object NavigatorImages: TImageList
    Height = 20
    Width = 30
  end
end
