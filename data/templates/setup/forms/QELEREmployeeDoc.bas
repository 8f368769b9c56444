' Employee: the document form of EREmployee (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 2
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Browser = False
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
		.Expr = "E-post"
		.Expr(3) = "E-mail"
		.Expr(4) = "E-post"
		.Expr(6) = "E-pasts"
		.Expr(8) = "Sähköposti"
		.Editable = False
	End With
	Set aCells(0, 3) = New CellInfo
	With aCells(0, 3)
		.Type = 1
		.Expr = "E_Mail"
		.Caption = "E-post"
		.Caption(3) = "E-mail"
		.Caption(4) = "E-post"
		.Caption(6) = "E-pasts"
		.Caption(8) = "Sähköposti"
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Eesnimi"
		.Expr(3) = "First name"
		.Expr(4) = "Eesnimi"
		.Expr(6) = "Vārds"
		.Expr(8) = "Etunimi"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "FirstName"
		.Caption = "Eesnimi"
		.Caption(3) = "First name"
		.Caption(4) = "Eesnimi"
		.Caption(6) = "Vārds"
		.Caption(8) = "Etunimi"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Perekonnanimi"
		.Expr(3) = "Surname"
		.Expr(4) = "Perekonnanimi"
		.Expr(6) = "Uzvārds"
		.Expr(8) = "Sukunimi"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "SurName"
		.Caption = "Perekonnanimi"
		.Caption(3) = "Surname"
		.Caption(4) = "Perekonnanimi"
		.Caption(6) = "Uzvārds"
		.Caption(8) = "Sukunimi"
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
