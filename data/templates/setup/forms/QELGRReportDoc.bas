' Report: the document form of GRReport (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 4
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Browser = False
	ReDim aCells(0 To 3, 0 To 3)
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
		.Expr = "Objekti tüüp"
		.Expr(3) = "Object type"
		.Expr(4) = "Objekti tüüp"
		.Expr(6) = "Objekta tips"
		.Expr(8) = "Objektityyppi"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "QELType"
		.Caption = "Objekti tüüp"
		.Caption(3) = "Object type"
		.Caption(4) = "Objekti tüüp"
		.Caption(6) = "Objekta tips"
		.Caption(8) = "Objektityyppi"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Koopiaid"
		.Expr(3) = "Copies"
		.Expr(4) = "Koopiaid"
		.Expr(6) = "Kopijas"
		.Expr(8) = "Kopioita"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "Copies"
		.Caption = "Koopiaid"
		.Caption(3) = "Copies"
		.Caption(4) = "Koopiaid"
		.Caption(6) = "Kopijas"
		.Caption(8) = "Kopioita"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Peidetud"
		.Expr(3) = "Hidden"
		.Expr(4) = "Peidetud"
		.Expr(6) = "Slēpts"
		.Expr(8) = "Piilotettu"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 2
		.Expr = "DontShow"
		.Caption = "Peidetud"
		.Caption(3) = "Hidden"
		.Caption(4) = "Peidetud"
		.Caption(6) = "Slēpts"
		.Caption(8) = "Piilotettu"
	End With
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "Kirjeldus"
		.Expr(3) = "Description"
		.Expr(4) = "Kirjeldus"
		.Expr(6) = "Apraksts"
		.Expr(8) = "Kuvaus"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 10
		.Expr = "Description"
		.Caption = "Kirjeldus"
		.Caption(3) = "Description"
		.Caption(4) = "Kirjeldus"
		.Caption(6) = "Apraksts"
		.Caption(8) = "Kuvaus"
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
