' Unit: the document form of GRUnit (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 1
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Browser = False
	ReDim aCells(0 To 0, 0 To 3)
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
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
