' Reports: the list form of GRReport (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRReportDoc"
	ReDim aCells(0 To 4)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Width = 1800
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
		.Width = 3600
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "QELType"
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
		.Expr = "Copies"
		.Caption = "Koopiaid"
		.Caption(3) = "Copies"
		.Caption(4) = "Koopiaid"
		.Caption(6) = "Kopijas"
		.Caption(8) = "Kopioita"
		.Width = 900
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 2
		.Expr = "DontShow"
		.Caption = "Peidetud"
		.Caption(3) = "Hidden"
		.Caption(4) = "Peidetud"
		.Caption(6) = "Slēpts"
		.Caption(8) = "Piilotettu"
		.Width = 900
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
