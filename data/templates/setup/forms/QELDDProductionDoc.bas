' Production document: the document form of DDProduction (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 2
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 15
	.OnAddNew = "NewDocument"
	ReDim aCells(0 To 1, 0 To 3)
	Set aCells(0, 0) = New CellInfo
	With aCells(0, 0)
		.Expr = "Number"
		.Expr(3) = "Number"
		.Expr(4) = "Number"
		.Expr(6) = "Numurs"
		.Expr(8) = "Numero"
		.Editable = False
	End With
	Set aCells(0, 1) = New CellInfo
	With aCells(0, 1)
		.Type = 1
		.Expr = "DocNo"
		.Caption = "Number"
		.Caption(3) = "Number"
		.Caption(4) = "Number"
		.Caption(6) = "Numurs"
		.Caption(8) = "Numero"
	End With
	Set aCells(0, 2) = New CellInfo
	With aCells(0, 2)
		.Expr = "Kuupäev"
		.Expr(3) = "Date"
		.Expr(4) = "Kuupäev"
		.Expr(6) = "Datums"
		.Expr(8) = "Päivämäärä"
		.Editable = False
	End With
	Set aCells(0, 3) = New CellInfo
	With aCells(0, 3)
		.Type = 1
		.Expr = "DocDate"
		.Caption = "Kuupäev"
		.Caption(3) = "Date"
		.Caption(4) = "Kuupäev"
		.Caption(6) = "Datums"
		.Caption(8) = "Päivämäärä"
		.Required = True
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Kokku"
		.Expr(3) = "Total"
		.Expr(4) = "Kokku"
		.Expr(6) = "Kopā"
		.Expr(8) = "Yhteensä"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 12
		.Expr = "TotalAmount"
		.Caption = "Kokku"
		.Caption(3) = "Total"
		.Caption(4) = "Kokku"
		.Caption(6) = "Kopā"
		.Caption(8) = "Yhteensä"
		.Format = "0.00"
		.Editable = False
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Märkused"
		.Expr(3) = "Comments"
		.Expr(4) = "Märkused"
		.Expr(6) = "Piezīmes"
		.Expr(8) = "Huomautukset"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 10
		.Expr = "Comments"
		.Caption = "Märkused"
		.Caption(3) = "Comments"
		.Caption(4) = "Märkused"
		.Caption(6) = "Piezīmes"
		.Caption(8) = "Huomautukset"
	End With
	.CellArray = aCells
	ReDim aSheets(0 To 0)
	Set aSheets(0) = New BrowInfo
	With aSheets(0)
		.Caption = "Read"
		.Caption(3) = "Rows"
		.Caption(4) = "Read"
		.Caption(6) = "Rindas"
		.Caption(8) = "Rivit"
		.Expr = "DDStoreDRow"
		.Order = "SortNo"
		.OnAddNew = "NewRow"
		.SheetName = "DDStoreDRow"
		ReDim aCells(0 To 6)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 6
			.Expr = "GRArticle.Code"
			.Caption = "Artikkel"
			.Caption(3) = "Article"
			.Caption(4) = "Artikkel"
			.Caption(6) = "Artikuls"
			.Caption(8) = "Nimike"
			.Width = 1500
			.Valid = "ArticleChanged"
			.ListShowTable = "GRArticle"
			.ListShowField = "Code"
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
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
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 6
			.Expr = "SenderStore.Name"
			.Caption = "Laost"
			.Caption(3) = "From store"
			.Caption(4) = "Laost"
			.Caption(6) = "No noliktavas"
			.Caption(8) = "Varastosta"
			.Width = 2000
			.ListShowTable = "DRStore"
			.ListShowField = "Name"
		End With
		Set aCells(3) = New CellInfo
		With aCells(3)
			.Type = 6
			.Expr = "ReceiverStore.Name"
			.Caption = "Lattu"
			.Caption(3) = "To store"
			.Caption(4) = "Lattu"
			.Caption(6) = "Uz noliktavu"
			.Caption(8) = "Varastoon"
			.Width = 2000
			.ListShowTable = "DRStore"
			.ListShowField = "Name"
		End With
		Set aCells(4) = New CellInfo
		With aCells(4)
			.Type = 1
			.Expr = "Quantity"
			.Caption = "Kogus"
			.Caption(3) = "Quantity"
			.Caption(4) = "Kogus"
			.Caption(6) = "Daudzums"
			.Caption(8) = "Määrä"
			.Width = 1100
			.Valid = "RowChanged"
		End With
		Set aCells(5) = New CellInfo
		With aCells(5)
			.Type = 1
			.Expr = "Cost"
			.Caption = "Ühiku omahind"
			.Caption(3) = "Unit cost"
			.Caption(4) = "Ühiku omahind"
			.Caption(6) = "Vienības pašizmaksa"
			.Caption(8) = "Yksikön omakustannus"
			.Format = "0.00"
			.Width = 1700
			.Valid = "RowChanged"
		End With
		Set aCells(6) = New CellInfo
		With aCells(6)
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
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
