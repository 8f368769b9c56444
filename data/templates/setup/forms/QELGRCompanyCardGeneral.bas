' Company particulars: the document form of GRCompany (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 4
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 25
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
		.Expr = "Registrikood"
		.Expr(3) = "Reg. no."
		.Expr(4) = "Registrikood"
		.Expr(6) = "Reģ. nr."
		.Expr(8) = "Y-tunnus"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 1
		.Expr = "RegNo"
		.Caption = "Registrikood"
		.Caption(3) = "Reg. no."
		.Caption(4) = "Registrikood"
		.Caption(6) = "Reģ. nr."
		.Caption(8) = "Y-tunnus"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "KMKR nr"
		.Expr(3) = "VAT no."
		.Expr(4) = "KMKR nr"
		.Expr(6) = "PVN nr."
		.Expr(8) = "ALV-numero"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "VatNo"
		.Caption = "KMKR nr"
		.Caption(3) = "VAT no."
		.Caption(4) = "KMKR nr"
		.Caption(6) = "PVN nr."
		.Caption(8) = "ALV-numero"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Aadress"
		.Expr(3) = "Address"
		.Expr(4) = "Aadress"
		.Expr(6) = "Adrese"
		.Expr(8) = "Osoite"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 1
		.Expr = "Address"
		.Caption = "Aadress"
		.Caption(3) = "Address"
		.Caption(4) = "Aadress"
		.Caption(6) = "Adrese"
		.Caption(8) = "Osoite"
	End With
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Telefon"
		.Expr(3) = "Phone"
		.Expr(4) = "Telefon"
		.Expr(6) = "Tālrunis"
		.Expr(8) = "Puhelin"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
		.Type = 1
		.Expr = "Phone"
		.Caption = "Telefon"
		.Caption(3) = "Phone"
		.Caption(4) = "Telefon"
		.Caption(6) = "Tālrunis"
		.Caption(8) = "Puhelin"
	End With
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "E-post"
		.Expr(3) = "E-mail"
		.Expr(4) = "E-post"
		.Expr(6) = "E-pasts"
		.Expr(8) = "Sähköposti"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 1
		.Expr = "E_Mail"
		.Caption = "E-post"
		.Caption(3) = "E-mail"
		.Caption(4) = "E-post"
		.Caption(6) = "E-pasts"
		.Caption(8) = "Sähköposti"
	End With
	.CellArray = aCells
	ReDim aSheets(0 To 0)
	Set aSheets(0) = New BrowInfo
	With aSheets(0)
		.Caption = "Kontaktisikud"
		.Caption(3) = "Contact persons"
		.Caption(4) = "Kontaktisikud"
		.Caption(6) = "Kontaktpersonas"
		.Caption(8) = "Yhteyshenkilöt"
		.Expr = "GRCompContPerson"
		.SheetName = "GRCompContPerson"
		ReDim aCells(0 To 2)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 1
			.Expr = "Name"
			.Caption = "Nimi"
			.Caption(3) = "Name"
			.Caption(4) = "Nimi"
			.Caption(6) = "Vārds"
			.Caption(8) = "Nimi"
			.Width = 3200
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
			.Type = 1
			.Expr = "Phone"
			.Caption = "Telefon"
			.Caption(3) = "Phone"
			.Caption(4) = "Telefon"
			.Caption(6) = "Tālrunis"
			.Caption(8) = "Puhelin"
			.Width = 1800
		End With
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 1
			.Expr = "E_Mail"
			.Caption = "E-post"
			.Caption(3) = "E-mail"
			.Caption(4) = "E-post"
			.Caption(6) = "E-pasts"
			.Caption(8) = "Sähköposti"
			.Width = 3000
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
