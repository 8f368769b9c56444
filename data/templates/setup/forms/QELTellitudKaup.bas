' Ordered articles: the list form of PDOrderRow (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	ReDim aCells(0 To 7)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 6
		.Expr = "PDOrder.DocDate"
		.Caption = "Kuupäev"
		.Caption(3) = "Date"
		.Caption(4) = "Kuupäev"
		.Caption(6) = "Datums"
		.Caption(8) = "Päivämäärä"
		.Width = 1600
		.Editable = False
		.ListShowTable = "GDocument"
		.ListShowField = "DocDate"
	End With
	Set aCells(1) = New CellInfo
	With aCells(1)
		.Type = 6
		.Expr = "PDOrder.DocNo"
		.Caption = "Tellimus"
		.Caption(3) = "Order"
		.Caption(4) = "Tellimus"
		.Caption(6) = "Pasūtījums"
		.Caption(8) = "Tilaus"
		.Width = 1500
		.Editable = False
		.ListShowTable = "GDocument"
		.ListShowField = "DocNo"
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "PDOrder.Partner.Name"
		.Caption = "Tarnija"
		.Caption(3) = "Supplier"
		.Caption(4) = "Tarnija"
		.Caption(6) = "Piegādātājs"
		.Caption(8) = "Toimittaja"
		.Width = 3000
		.Editable = False
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 6
		.Expr = "GRArticle.Code"
		.Caption = "Artikkel"
		.Caption(3) = "Article"
		.Caption(4) = "Artikkel"
		.Caption(6) = "Artikuls"
		.Caption(8) = "Nimike"
		.Width = 1500
		.Editable = False
		.ListShowTable = "GRArticle"
		.ListShowField = "Code"
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 6
		.Expr = "GRArticle.Name"
		.Caption = "Artikli nimetus"
		.Caption(3) = "Article name"
		.Caption(4) = "Artikli nimetus"
		.Caption(6) = "Artikula nosaukums"
		.Caption(8) = "Nimikkeen nimi"
		.Width = 3600
		.Editable = False
		.ListShowTable = "GRArticle"
		.ListShowField = "Name"
	End With
	Set aCells(5) = New CellInfo
	With aCells(5)
		.Type = 1
		.Expr = "Quantity"
		.Caption = "Kogus"
		.Caption(3) = "Quantity"
		.Caption(4) = "Kogus"
		.Caption(6) = "Daudzums"
		.Caption(8) = "Määrä"
		.Width = 1100
		.Editable = False
	End With
	Set aCells(6) = New CellInfo
	With aCells(6)
		.Type = 1
		.Expr = "Price"
		.Caption = "Hind"
		.Caption(3) = "Price"
		.Caption(4) = "Hind"
		.Caption(6) = "Cena"
		.Caption(8) = "Hinta"
		.Format = "0.00"
		.Width = 1200
		.Editable = False
	End With
	Set aCells(7) = New CellInfo
	With aCells(7)
		.Type = 12
		.Expr = "Amount"
		.Caption = "Summa"
		.Caption(3) = "Amount"
		.Caption(4) = "Summa"
		.Caption(6) = "Summa"
		.Caption(8) = "Summa"
		.Format = "0.00"
		.Width = 1400
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
