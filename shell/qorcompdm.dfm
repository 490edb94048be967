inherited CompDM: TCompDM
end
