' Currency: the document form of GRCurrency (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 2
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 15
	ReDim aCells(0 To 1, 0 To 3)
	Set aCells(0, 0) = New CellInfo
	With aCells(0, 0)
		.Expr = "Kood"
		.Expr(3) = "Code"
		.Expr(4) = "Kood"
		.Expr(6) = "Kods"
		.Expr(8) = "Koodi"
		.Editable = False
	End With
	Set aCells(0, 1) = New CellInfo
	With aCells(0, 1)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Required = True
	End With
	Set aCells(0, 2) = New CellInfo
	With aCells(0, 2)
		.Expr = "Nimetus"
		.Expr(3) = "Name"
		.Expr(4) = "Nimetus"
		.Expr(6) = "Nosaukums"
		.Expr(8) = "Nimi"
		.Editable = False
	End With
	Set aCells(0, 3) = New CellInfo
	With aCells(0, 3)
		.Type = 1
		.Expr = "Name"
		.Caption = "Nimetus"
		.Caption(3) = "Name"
		.Caption(4) = "Nimetus"
		.Caption(6) = "Nosaukums"
		.Caption(8) = "Nimi"
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Fikseeritud kurss"
		.Expr(3) = "Fixed rate"
		.Expr(4) = "Fikseeritud kurss"
		.Expr(6) = "Fiksētais kurss"
		.Expr(8) = "Kiinteä kurssi"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "FixedRate"
		.Caption = "Fikseeritud kurss"
		.Caption(3) = "Fixed rate"
		.Caption(4) = "Fikseeritud kurss"
		.Caption(6) = "Fiksētais kurss"
		.Caption(8) = "Kiinteä kurssi"
		.Format = "0.000000"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Päevakursid"
		.Expr(3) = "Daily rates"
		.Expr(4) = "Päevakursid"
		.Expr(6) = "Dienas kursi"
		.Expr(8) = "Päiväkurssit"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "DivThreshold"
		.Caption = "Päevakursid"
		.Caption(3) = "Daily rates"
		.Caption(4) = "Päevakursid"
		.Caption(6) = "Dienas kursi"
		.Caption(8) = "Päiväkurssit"
	End With
	.CellArray = aCells
	ReDim aSheets(0 To 0)
	Set aSheets(0) = New BrowInfo
	With aSheets(0)
		.Caption = "Kursid"
		.Caption(3) = "Rates"
		.Caption(4) = "Kursid"
		.Caption(6) = "Kursi"
		.Caption(8) = "Kurssit"
		.Expr = "GRCurValue"
		.Order = "ChangeDate"
		.SheetName = "GRCurValue"
		ReDim aCells(0 To 1)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 1
			.Expr = "ChangeDate"
			.Caption = "Kuupäev"
			.Caption(3) = "Date"
			.Caption(4) = "Kuupäev"
			.Caption(6) = "Datums"
			.Caption(8) = "Päivämäärä"
			.Width = 1600
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
			.Type = 1
			.Expr = "ConversionRate"
			.Caption = "Kurss"
			.Caption(3) = "Rate"
			.Caption(4) = "Kurss"
			.Caption(6) = "Kurss"
			.Caption(8) = "Kurssi"
			.Format = "0.000000"
			.Width = 1600
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
