' Contact person: the document form of GRCompContPerson (written by tools/templategen from data/templates/source/forms.txt)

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
		.Expr = "Nimi"
		.Expr(3) = "Name"
		.Expr(4) = "Nimi"
		.Expr(6) = "Vārds"
		.Expr(8) = "Nimi"
		.Editable = False
	End With
	Set aCells(0, 1) = New CellInfo
	With aCells(0, 1)
		.Type = 1
		.Expr = "Name"
		.Caption = "Nimi"
		.Caption(3) = "Name"
		.Caption(4) = "Nimi"
		.Caption(6) = "Vārds"
		.Caption(8) = "Nimi"
		.Required = True
	End With
	Set aCells(0, 2) = New CellInfo
	With aCells(0, 2)
		.Expr = "Firma"
		.Expr(3) = "Company"
		.Expr(4) = "Firma"
		.Expr(6) = "Uzņēmums"
		.Expr(8) = "Yritys"
		.Editable = False
	End With
	Set aCells(0, 3) = New CellInfo
	With aCells(0, 3)
		.Type = 6
		.Expr = "GRCompany.Name"
		.Caption = "Firma"
		.Caption(3) = "Company"
		.Caption(4) = "Firma"
		.Caption(6) = "Uzņēmums"
		.Caption(8) = "Yritys"
		.Required = True
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Telefon"
		.Expr(3) = "Phone"
		.Expr(4) = "Telefon"
		.Expr(6) = "Tālrunis"
		.Expr(8) = "Puhelin"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "Phone"
		.Caption = "Telefon"
		.Caption(3) = "Phone"
		.Caption(4) = "Telefon"
		.Caption(6) = "Tālrunis"
		.Caption(8) = "Puhelin"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "E-post"
		.Expr(3) = "E-mail"
		.Expr(4) = "E-post"
		.Expr(6) = "E-pasts"
		.Expr(8) = "Sähköposti"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "E_Mail"
		.Caption = "E-post"
		.Caption(3) = "E-mail"
		.Caption(4) = "E-post"
		.Caption(6) = "E-pasts"
		.Caption(8) = "Sähköposti"
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
