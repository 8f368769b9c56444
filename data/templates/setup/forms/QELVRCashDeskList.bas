' Cash desks: the list form of VRCashDesk (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELVRCashDeskDoc"
	ReDim aCells(0 To 2)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Width = 1200
		.Editable = False
	End With
	Set aCells(1) = New CellInfo
	With aCells(1)
		.Type = 1
		.Expr = "Name"
		.Caption = "Nimetus"
		.Caption(3) = "Name"
		.Caption(4) = "Nimetus"
		.Caption(6) = "Nosaukums"
		.Caption(8) = "Nimi"
		.Width = 3200
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 6
		.Expr = "GRCurrency.Code"
		.Caption = "Valuuta"
		.Caption(3) = "Currency"
		.Caption(4) = "Valuuta"
		.Caption(6) = "Valūta"
		.Caption(8) = "Valuutta"
		.Width = 900
		.Editable = False
		.ListShowTable = "GRCurrency"
		.ListShowField = "Code"
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
