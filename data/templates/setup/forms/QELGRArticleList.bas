' Articles: the list form of GRArticle (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELGRArticleDoc"
	ReDim aCells(0 To 5)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Width = 1500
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
		.Type = 6
		.Expr = "GRUnit.Code"
		.Caption = "Ühik"
		.Caption(3) = "Unit"
		.Caption(4) = "Ühik"
		.Caption(6) = "Mērvienība"
		.Caption(8) = "Yksikkö"
		.Width = 1100
		.Editable = False
		.ListShowTable = "GRUnit"
		.ListShowField = "Code"
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 6
		.Expr = "GRArticleCat.Name"
		.Caption = "Grupp"
		.Caption(3) = "Group"
		.Caption(4) = "Grupp"
		.Caption(6) = "Grupa"
		.Caption(8) = "Ryhmä"
		.Width = 2200
		.Editable = False
		.ListShowTable = "GRArticleCat"
		.ListShowField = "Name"
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 6
		.Expr = "GRTax.Code"
		.Caption = "KM määr"
		.Caption(3) = "VAT rate"
		.Caption(4) = "KM määr"
		.Caption(6) = "PVN likme"
		.Caption(8) = "ALV-kanta"
		.Width = 1300
		.Editable = False
		.ListShowTable = "GRTax"
		.ListShowField = "Code"
	End With
	Set aCells(5) = New CellInfo
	With aCells(5)
		.Type = 1
		.Expr = "Cost"
		.Caption = "Omahind"
		.Caption(3) = "Cost price"
		.Caption(4) = "Omahind"
		.Caption(6) = "Pašizmaksa"
		.Caption(8) = "Omakustannushinta"
		.Format = "0.00"
		.Width = 2000
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
