' Related documents: the document form of GDocument (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 2
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Locked = True
	.BHeight = 15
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
		.Editable = False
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
		.Editable = False
	End With
	Set aCells(1, 0) = New CellInfo
	With aCells(1, 0)
		.Expr = "Partner"
		.Expr(3) = "Partner"
		.Expr(4) = "Partner"
		.Expr(6) = "Partneris"
		.Expr(8) = "Kumppani"
		.Editable = False
	End With
	Set aCells(1, 1) = New CellInfo
	With aCells(1, 1)
		.Type = 6
		.Expr = "Partner.Name"
		.Caption = "Partner"
		.Caption(3) = "Partner"
		.Caption(4) = "Partner"
		.Caption(6) = "Partneris"
		.Caption(8) = "Kumppani"
		.Editable = False
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Kokku"
		.Expr(3) = "Total"
		.Expr(4) = "Kokku"
		.Expr(6) = "Kopā"
		.Expr(8) = "Yhteensä"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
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
	.CellArray = aCells
	ReDim aSheets(0 To 0)
	Set aSheets(0) = New BrowInfo
	With aSheets(0)
		.Caption = "Sellest tehtud"
		.Caption(3) = "Made from it"
		.Caption(4) = "Sellest tehtud"
		.Caption(6) = "No tā izveidoti"
		.Caption(8) = "Siitä tehdyt"
		.Expr = "GDocRel"
		.Locked = True
		.SheetName = "GDocRel"
		ReDim aCells(0 To 3)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 1
			.Expr = "NextDoc.GRDocType.Name"
			.Caption = "Dokumendiliik"
			.Caption(3) = "Document type"
			.Caption(4) = "Dokumendiliik"
			.Caption(6) = "Dokumenta veids"
			.Caption(8) = "Asiakirjatyyppi"
			.Width = 2600
			.Editable = False
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
			.Type = 6
			.Expr = "NextDoc.DocNo"
			.Caption = "Number"
			.Caption(3) = "Number"
			.Caption(4) = "Number"
			.Caption(6) = "Numurs"
			.Caption(8) = "Numero"
			.Width = 1600
			.Editable = False
			.ListShowTable = "GDocument"
			.ListShowField = "DocNo"
		End With
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 6
			.Expr = "NextDoc.DocDate"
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
		Set aCells(3) = New CellInfo
		With aCells(3)
			.Type = 1
			.Expr = "NextDoc.Partner.Name"
			.Caption = "Partner"
			.Caption(3) = "Partner"
			.Caption(4) = "Partner"
			.Caption(6) = "Partneris"
			.Caption(8) = "Kumppani"
			.Width = 3400
			.Editable = False
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
