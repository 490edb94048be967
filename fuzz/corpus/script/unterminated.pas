begin s := 'never closed
