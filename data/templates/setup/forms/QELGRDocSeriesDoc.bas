' Document series: the document form of GRDocSeries (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 4
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Browser = False
	ReDim aCells(0 To 3, 0 To 3)
	Set aCells(0, 0) = New CellInfo
	With aCells(0, 0)
		.Expr = "Code"
		.Expr(4) = "Kood"
		.Expr(6) = "Kods"
		.Expr(8) = "Koodi"
		.Editable = False
	End With
	Set aCells(0, 1) = New CellInfo
	With aCells(0, 1)
		.Type = 1
		.Expr = "Code"
		.Caption = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Required = True
	End With
	Set aCells(0, 2) = New CellInfo
	With aCells(0, 2)
		.Expr = "Name"
		.Expr(4) = "Nimetus"
		.Expr(6) = "Nosaukums"
		.Expr(8) = "Nimi"
		.Editable = False
	End With
	Set aCells(0, 3) = New CellInfo
	With aCells(0, 3)
		.Type = 1
		.Expr = "Name"
		.Caption = "Name"
		.Caption(4) = "Nimetus"
		.Caption(6) = "Nosaukums"
		.Caption(8) = "Nimi"
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Document type"
		.Expr(4) = "Dokumendiliik"
		.Expr(6) = "Dokumenta veids"
		.Expr(8) = "Asiakirjatyyppi"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 6
		.Expr = "GRDocType.Name"
		.Caption = "Document type"
		.Caption(4) = "Dokumendiliik"
		.Caption(6) = "Dokumenta veids"
		.Caption(8) = "Asiakirjatyyppi"
		.Required = True
		.ListShowTable = "GRDocType"
		.ListShowField = "Name"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Prefix"
		.Expr(4) = "Eesliide"
		.Expr(6) = "Prefikss"
		.Expr(8) = "Etuliite"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "Prefix"
		.Caption = "Prefix"
		.Caption(4) = "Eesliide"
		.Caption(6) = "Prefikss"
		.Caption(8) = "Etuliite"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Next number"
		.Expr(4) = "Järgmine number"
		.Expr(6) = "Nākamais numurs"
		.Expr(8) = "Seuraava numero"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 1
		.Expr = "NextNo"
		.Caption = "Next number"
		.Caption(4) = "Järgmine number"
		.Caption(6) = "Nākamais numurs"
		.Caption(8) = "Seuraava numero"
	End With
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "Valid from"
		.Expr(4) = "Kehtib alates"
		.Expr(6) = "Derīgs no"
		.Expr(8) = "Voimassa alkaen"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 1
		.Expr = "BeginDate"
		.Caption = "Valid from"
		.Caption(4) = "Kehtib alates"
		.Caption(6) = "Derīgs no"
		.Caption(8) = "Voimassa alkaen"
	End With
	Set aCells(3, 2) = New CellInfo
	With aCells(3, 2)
		.Expr = "Valid to"
		.Expr(4) = "Kehtib kuni"
		.Expr(6) = "Derīgs līdz"
		.Expr(8) = "Voimassa asti"
		.Editable = False
	End With
	Set aCells(3, 3) = New CellInfo
	With aCells(3, 3)
		.Type = 1
		.Expr = "EndDate"
		.Caption = "Valid to"
		.Caption(4) = "Kehtib kuni"
		.Caption(6) = "Derīgs līdz"
		.Caption(8) = "Voimassa asti"
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
