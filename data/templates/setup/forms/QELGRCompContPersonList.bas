' Contact persons: the list form of GRCompContPerson (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRCompContPersonDoc"
	ReDim aCells(0 To 3)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Name"
		.Caption = "Nimi"
		.Caption(3) = "Name"
		.Caption(4) = "Nimi"
		.Caption(6) = "Vārds"
		.Caption(8) = "Nimi"
		.Width = 3000
		.Editable = False
	End With
	Set aCells(1) = New CellInfo
	With aCells(1)
		.Type = 6
		.Expr = "GRCompany.Name"
		.Caption = "Firma"
		.Caption(3) = "Company"
		.Caption(4) = "Firma"
		.Caption(6) = "Uzņēmums"
		.Caption(8) = "Yritys"
		.Width = 3800
		.Editable = False
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "Phone"
		.Caption = "Telefon"
		.Caption(3) = "Phone"
		.Caption(4) = "Telefon"
		.Caption(6) = "Tālrunis"
		.Caption(8) = "Puhelin"
		.Width = 2000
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
