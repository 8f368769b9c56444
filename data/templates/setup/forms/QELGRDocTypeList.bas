' Document types: the list form of GRDocType (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRDocTypeDoc"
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
		.Expr = "Name"
		.Caption = "Nimetus"
		.Caption(3) = "Name"
		.Caption(4) = "Nimetus"
		.Caption(6) = "Nosaukums"
		.Caption(8) = "Nimi"
		.Width = 3200
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "DocType"
		.Caption = "Liik"
		.Caption(3) = "Kind"
		.Caption(4) = "Liik"
		.Caption(6) = "Veids"
		.Caption(8) = "Laji"
		.Width = 1400
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "DocName"
		.Caption = "Dokumendi tabel"
		.Caption(3) = "Document table"
		.Caption(4) = "Dokumendi tabel"
		.Caption(6) = "Dokumenta tabula"
		.Caption(8) = "Asiakirjataulu"
		.Width = 1800
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
