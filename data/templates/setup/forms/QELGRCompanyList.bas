' Companies: the list form of GRCompany (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRCompanyDoc"
	ReDim aCells(0 To 6)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Width = 1400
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
		.Width = 4200
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "RegNo"
		.Caption = "Registrikood"
		.Caption(3) = "Reg. no."
		.Caption(4) = "Registrikood"
		.Caption(6) = "Reģ. nr."
		.Caption(8) = "Y-tunnus"
		.Width = 1700
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "VatNo"
		.Caption = "KMKR nr"
		.Caption(3) = "VAT no."
		.Caption(4) = "KMKR nr"
		.Caption(6) = "PVN nr."
		.Caption(8) = "ALV-numero"
		.Width = 1700
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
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
	Set aCells(5) = New CellInfo
	With aCells(5)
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
	Set aCells(6) = New CellInfo
	With aCells(6)
		.Type = 6
		.Expr = "GRCurrency.Code"
		.Caption = "Valuuta"
		.Caption(3) = "Currency"
		.Caption(4) = "Valuuta"
		.Caption(6) = "Valūta"
		.Caption(8) = "Valuutta"
		.Width = 1000
		.Editable = False
		.ListShowTable = "GRCurrency"
		.ListShowField = "Code"
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
