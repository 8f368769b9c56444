' Forms: the list form of QELForms (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	ReDim aCells(0 To 4)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "QELIndex"
		.Caption = "Vormi indeks"
		.Caption(3) = "Form index"
		.Caption(4) = "Vormi indeks"
		.Caption(6) = "Formas indekss"
		.Caption(8) = "Lomakkeen tunnus"
		.Width = 3000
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
		.Width = 3000
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "QelID"
		.Caption = "Objekti tüüp"
		.Caption(3) = "Object type"
		.Caption(4) = "Objekti tüüp"
		.Caption(6) = "Objekta tips"
		.Caption(8) = "Objektityyppi"
		.Width = 2200
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "Type"
		.Caption = "Tüüp"
		.Caption(3) = "Type"
		.Caption(4) = "Tüüp"
		.Caption(6) = "Tips"
		.Caption(8) = "Tyyppi"
		.Width = 900
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 1
		.Expr = "DXCode"
		.Caption = "Vahetuskood"
		.Caption(3) = "Exchange code"
		.Caption(4) = "Vahetuskood"
		.Caption(6) = "Apmaiņas kods"
		.Caption(8) = "Siirtokoodi"
		.Width = 1500
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
