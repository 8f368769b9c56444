' Company trade terms: the document form of GRCompany (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 3
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Browser = False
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
		.Editable = False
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
		.Editable = False
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Krediidilimiit"
		.Expr(3) = "Credit limit"
		.Expr(4) = "Krediidilimiit"
		.Expr(6) = "Kredītlimits"
		.Expr(8) = "Luottoraja"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "CreditLimit"
		.Caption = "Krediidilimiit"
		.Caption(3) = "Credit limit"
		.Caption(4) = "Krediidilimiit"
		.Caption(6) = "Kredītlimits"
		.Caption(8) = "Luottoraja"
		.Format = "0.00"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Valuuta"
		.Expr(3) = "Currency"
		.Expr(4) = "Valuuta"
		.Expr(6) = "Valūta"
		.Expr(8) = "Valuutta"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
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
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Maksetingimus"
		.Expr(3) = "Payment term"
		.Expr(4) = "Maksetingimus"
		.Expr(6) = "Apmaksas nosacījumi"
		.Expr(8) = "Maksuehto"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 6
		.Expr = "GRTermPayment.Name"
		.Caption = "Maksetingimus"
		.Caption(3) = "Payment term"
		.Caption(4) = "Maksetingimus"
		.Caption(6) = "Apmaksas nosacījumi"
		.Caption(8) = "Maksuehto"
		.ListShowTable = "GRTermPayment"
		.ListShowField = "Name"
	End With
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Hinnakiri"
		.Expr(3) = "Price list"
		.Expr(4) = "Hinnakiri"
		.Expr(6) = "Cenrādis"
		.Expr(8) = "Hinnasto"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
		.Type = 6
		.Expr = "GRPriceList.Name"
		.Caption = "Hinnakiri"
		.Caption(3) = "Price list"
		.Caption(4) = "Hinnakiri"
		.Caption(6) = "Cenrādis"
		.Caption(8) = "Hinnasto"
		.ListShowTable = "GRPriceList"
		.ListShowField = "Name"
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
