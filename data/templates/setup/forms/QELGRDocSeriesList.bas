' Document series: the list form of GRDocSeries (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRDocSeriesDoc"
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
		.Width = 3000
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 6
		.Expr = "GRDocType.Name"
		.Caption = "Dokumendiliik"
		.Caption(3) = "Document type"
		.Caption(4) = "Dokumendiliik"
		.Caption(6) = "Dokumenta veids"
		.Caption(8) = "Asiakirjatyyppi"
		.Width = 2600
		.Editable = False
		.ListShowTable = "GRDocType"
		.ListShowField = "Name"
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "Prefix"
		.Caption = "Eesliide"
		.Caption(3) = "Prefix"
		.Caption(4) = "Eesliide"
		.Caption(6) = "Prefikss"
		.Caption(8) = "Etuliite"
		.Width = 1000
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 1
		.Expr = "NextNo"
		.Caption = "Järgmine number"
		.Caption(3) = "Next number"
		.Caption(4) = "Järgmine number"
		.Caption(6) = "Nākamais numurs"
		.Caption(8) = "Seuraava numero"
		.Width = 1700
		.Editable = False
	End With
	Set aCells(5) = New CellInfo
	With aCells(5)
		.Type = 1
		.Expr = "BeginDate"
		.Caption = "Kehtib alates"
		.Caption(3) = "Valid from"
		.Caption(4) = "Kehtib alates"
		.Caption(6) = "Derīgs no"
		.Caption(8) = "Voimassa alkaen"
		.Width = 1600
		.Editable = False
	End With
	Set aCells(6) = New CellInfo
	With aCells(6)
		.Type = 1
		.Expr = "EndDate"
		.Caption = "Kehtib kuni"
		.Caption(3) = "Valid to"
		.Caption(4) = "Kehtib kuni"
		.Caption(6) = "Derīgs līdz"
		.Caption(8) = "Voimassa asti"
		.Width = 1600
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
