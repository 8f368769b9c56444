' Employees: the list form of EREmployee (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELEREmployeeDoc"
	ReDim aCells(0 To 3)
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
		.Expr = "FirstName"
		.Caption = "Eesnimi"
		.Caption(3) = "First name"
		.Caption(4) = "Eesnimi"
		.Caption(6) = "Vārds"
		.Caption(8) = "Etunimi"
		.Width = 2000
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "SurName"
		.Caption = "Perekonnanimi"
		.Caption(3) = "Surname"
		.Caption(4) = "Perekonnanimi"
		.Caption(6) = "Uzvārds"
		.Caption(8) = "Sukunimi"
		.Width = 2400
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "E_Mail"
		.Caption = "E-post"
		.Caption(3) = "E-mail"
		.Caption(4) = "E-post"
		.Caption(6) = "E-pasts"
		.Caption(8) = "Sähköposti"
		.Width = 2800
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
