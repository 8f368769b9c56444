' Change log: the list form of QELLog (written by tools/templategen from data/templates/source/forms.txt)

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
		.Expr = "TS"
		.Caption = "Aeg"
		.Caption(3) = "Time"
		.Caption(4) = "Aeg"
		.Caption(6) = "Laiks"
		.Caption(8) = "Aika"
		.Width = 2600
		.Editable = False
	End With
	Set aCells(1) = New CellInfo
	With aCells(1)
		.Type = 1
		.Expr = "Action"
		.Caption = "Toiming"
		.Caption(3) = "Action"
		.Caption(4) = "Toiming"
		.Caption(6) = "Darbība"
		.Caption(8) = "Toiminto"
		.Width = 1100
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "UserName"
		.Caption = "Kasutaja"
		.Caption(3) = "User"
		.Caption(4) = "Kasutaja"
		.Caption(6) = "Lietotājs"
		.Caption(8) = "Käyttäjä"
		.Width = 1800
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 10
		.Expr = "Description"
		.Caption = "Kirjeldus"
		.Caption(3) = "Description"
		.Caption(4) = "Kirjeldus"
		.Caption(6) = "Apraksts"
		.Caption(8) = "Kuvaus"
		.Width = 5600
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 10
		.Expr = "Detail"
		.Caption = "Üksikasjad"
		.Caption(3) = "Detail"
		.Caption(4) = "Üksikasjad"
		.Caption(6) = "Detaļas"
		.Caption(8) = "Tiedot"
		.Width = 3000
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
