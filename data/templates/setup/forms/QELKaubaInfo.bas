' Article information: the document form of GRArticle (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Rows = 4
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Locked = True
	.Browser = False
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
		.Editable = False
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
		.Editable = False
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Ühik"
		.Expr(3) = "Unit"
		.Expr(4) = "Ühik"
		.Expr(6) = "Mērvienība"
		.Expr(8) = "Yksikkö"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 6
		.Expr = "GRUnit.Code"
		.Caption = "Ühik"
		.Caption(3) = "Unit"
		.Caption(4) = "Ühik"
		.Caption(6) = "Mērvienība"
		.Caption(8) = "Yksikkö"
		.Editable = False
		.ListShowTable = "GRUnit"
		.ListShowField = "Code"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Grupp"
		.Expr(3) = "Group"
		.Expr(4) = "Grupp"
		.Expr(6) = "Grupa"
		.Expr(8) = "Ryhmä"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 6
		.Expr = "GRArticleCat.Name"
		.Caption = "Grupp"
		.Caption(3) = "Group"
		.Caption(4) = "Grupp"
		.Caption(6) = "Grupa"
		.Caption(8) = "Ryhmä"
		.Editable = False
		.ListShowTable = "GRArticleCat"
		.ListShowField = "Name"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Käibemaksumäär"
		.Expr(3) = "VAT rate"
		.Expr(4) = "Käibemaksumäär"
		.Expr(6) = "PVN likme"
		.Expr(8) = "ALV-kanta"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 6
		.Expr = "GRTax.Code"
		.Caption = "Käibemaksumäär"
		.Caption(3) = "VAT rate"
		.Caption(4) = "Käibemaksumäär"
		.Caption(6) = "PVN likme"
		.Caption(8) = "ALV-kanta"
		.Editable = False
		.ListShowTable = "GRTax"
		.ListShowField = "Code"
	End With
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Omahind"
		.Expr(3) = "Cost price"
		.Expr(4) = "Omahind"
		.Expr(6) = "Pašizmaksa"
		.Expr(8) = "Omakustannushinta"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
		.Type = 1
		.Expr = "Cost"
		.Caption = "Omahind"
		.Caption(3) = "Cost price"
		.Caption(4) = "Omahind"
		.Caption(6) = "Pašizmaksa"
		.Caption(8) = "Omakustannushinta"
		.Format = "0.00"
		.Editable = False
	End With
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "Tüüp"
		.Expr(3) = "Type"
		.Expr(4) = "Tüüp"
		.Expr(6) = "Tips"
		.Expr(8) = "Tyyppi"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 1
		.Expr = "ArticleType"
		.Caption = "Tüüp"
		.Caption(3) = "Type"
		.Caption(4) = "Tüüp"
		.Caption(6) = "Tips"
		.Caption(8) = "Tyyppi"
		.Editable = False
	End With
	.CellArray = aCells
End With
Sheet_Layout = True
End Function
