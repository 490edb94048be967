inherited TreeDM: TTreeDM
  inherited ActionList: TActionList
    inherited ViewClientAction: TAction
      Checked = True
    end
  end
  object RootDS: TQORDataSource
  end
  object PathDS: TQORDataSource
  end
  object NodesDS: TQORDataSource
  end
end
