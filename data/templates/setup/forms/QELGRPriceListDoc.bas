' Price list: the document form of GRPriceList (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 3
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 17
	ReDim aCells(0 To 2, 0 To 3)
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
		.Required = True
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Valuuta"
		.Expr(3) = "Currency"
		.Expr(4) = "Valuuta"
		.Expr(6) = "Valūta"
		.Expr(8) = "Valuutta"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 6
		.Expr = "GRCurrency.Code"
		.Caption = "Valuuta"
		.Caption(3) = "Currency"
		.Caption(4) = "Valuuta"
		.Caption(6) = "Valūta"
		.Caption(8) = "Valuutta"
		.ListShowTable = "GRCurrency"
		.ListShowField = "Code"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Hinnad käibemaksuga"
		.Expr(3) = "Prices with VAT"
		.Expr(4) = "Hinnad käibemaksuga"
		.Expr(6) = "Cenas ar PVN"
		.Expr(8) = "Hinnat sis. ALV"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 2
		.Expr = "IsBruto"
		.Caption = "Hinnad käibemaksuga"
		.Caption(3) = "Prices with VAT"
		.Caption(4) = "Hinnad käibemaksuga"
		.Caption(6) = "Cenas ar PVN"
		.Caption(8) = "Hinnat sis. ALV"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Kehtib alates"
		.Expr(3) = "Valid from"
		.Expr(4) = "Kehtib alates"
		.Expr(6) = "Derīgs no"
		.Expr(8) = "Voimassa alkaen"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 1
		.Expr = "BeginDate"
		.Caption = "Kehtib alates"
		.Caption(3) = "Valid from"
		.Caption(4) = "Kehtib alates"
		.Caption(6) = "Derīgs no"
		.Caption(8) = "Voimassa alkaen"
	End With
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Kehtib kuni"
		.Expr(3) = "Valid to"
		.Expr(4) = "Kehtib kuni"
		.Expr(6) = "Derīgs līdz"
		.Expr(8) = "Voimassa asti"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
		.Type = 1
		.Expr = "EndDate"
		.Caption = "Kehtib kuni"
		.Caption(3) = "Valid to"
		.Caption(4) = "Kehtib kuni"
		.Caption(6) = "Derīgs līdz"
		.Caption(8) = "Voimassa asti"
	End With
	.CellArray = aCells
	ReDim aSheets(0 To 0)
	Set aSheets(0) = New BrowInfo
	With aSheets(0)
		.Caption = "Hinnad"
		.Caption(3) = "Prices"
		.Caption(4) = "Hinnad"
		.Caption(6) = "Cenas"
		.Caption(8) = "Hinnat"
		.Expr = "GRPriceListRel"
		.SheetName = "GRPriceListRel"
		ReDim aCells(0 To 4)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 6
			.Expr = "GRArticle.Code"
			.Caption = "Artikkel"
			.Caption(3) = "Article"
			.Caption(4) = "Artikkel"
			.Caption(6) = "Artikuls"
			.Caption(8) = "Nimike"
			.Width = 1500
			.ListShowTable = "GRArticle"
			.ListShowField = "Code"
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
			.Type = 6
			.Expr = "GRArticle.Name"
			.Caption = "Artikli nimetus"
			.Caption(3) = "Article name"
			.Caption(4) = "Artikli nimetus"
			.Caption(6) = "Artikula nosaukums"
			.Caption(8) = "Nimikkeen nimi"
			.Width = 4000
			.Editable = False
			.ListShowTable = "GRArticle"
			.ListShowField = "Name"
		End With
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 1
			.Expr = "Price"
			.Caption = "Hind"
			.Caption(3) = "Price"
			.Caption(4) = "Hind"
			.Caption(6) = "Cena"
			.Caption(8) = "Hinta"
			.Format = "0.00"
			.Width = 1300
		End With
		Set aCells(3) = New CellInfo
		With aCells(3)
			.Type = 1
			.Expr = "BeginDate"
			.Caption = "Kehtib alates"
			.Caption(3) = "Valid from"
			.Caption(4) = "Kehtib alates"
			.Caption(6) = "Derīgs no"
			.Caption(8) = "Voimassa alkaen"
			.Width = 1300
		End With
		Set aCells(4) = New CellInfo
		With aCells(4)
			.Type = 1
			.Expr = "EndDate"
			.Caption = "Kehtib kuni"
			.Caption(3) = "Valid to"
			.Caption(4) = "Kehtib kuni"
			.Caption(6) = "Derīgs līdz"
			.Caption(8) = "Voimassa asti"
			.Width = 1300
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
