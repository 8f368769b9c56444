' Payments: the document form of SDInvoice (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 3
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.Locked = True
	.BHeight = 20
	ReDim aCells(0 To 2, 0 To 3)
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
		.Expr = "Viitenumber"
		.Expr(3) = "Reference no."
		.Expr(4) = "Viitenumber"
		.Expr(6) = "Atsauces nr."
		.Expr(8) = "Viitenumero"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "ReferenceNo"
		.Caption = "Viitenumber"
		.Caption(3) = "Reference no."
		.Caption(4) = "Viitenumber"
		.Caption(6) = "Atsauces nr."
		.Caption(8) = "Viitenumero"
		.Editable = False
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Kokku"
		.Expr(3) = "Total"
		.Expr(4) = "Kokku"
		.Expr(6) = "Kopā"
		.Expr(8) = "Yhteensä"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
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
		.Caption = "Maksed"
		.Caption(3) = "Payments"
		.Caption(4) = "Maksed"
		.Caption(6) = "Maksājumi"
		.Caption(8) = "Maksut"
		.Expr = "SourceDocVDVRow"
		.Order = "SortNo"
		.Locked = True
		.SheetName = "SourceDocVDVRow"
		ReDim aCells(0 To 3)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 6
			.Expr = "VDVoucher.DocNo"
			.Caption = "Makse"
			.Caption(3) = "Payment"
			.Caption(4) = "Makse"
			.Caption(6) = "Maksājums"
			.Caption(8) = "Maksu"
			.Width = 1600
			.Editable = False
			.ListShowTable = "VDVoucher"
			.ListShowField = "DocNo"
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
			.Type = 6
			.Expr = "VDVoucher.DocDate"
			.Caption = "Makse kuupäev"
			.Caption(3) = "Paid on"
			.Caption(4) = "Makse kuupäev"
			.Caption(6) = "Samaksas datums"
			.Caption(8) = "Maksupäivä"
			.Width = 1600
			.Editable = False
			.ListShowTable = "VDVoucher"
			.ListShowField = "DocDate"
		End With
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 1
			.Expr = "DocAmount"
			.Caption = "Arve summa"
			.Caption(3) = "Invoice amount"
			.Caption(4) = "Arve summa"
			.Caption(6) = "Rēķina summa"
			.Caption(8) = "Laskun summa"
			.Format = "0.00"
			.Width = 1700
			.Editable = False
		End With
		Set aCells(3) = New CellInfo
		With aCells(3)
			.Type = 12
			.Expr = "Amount"
			.Caption = "Makstud"
			.Caption(3) = "Paid"
			.Caption(4) = "Makstud"
			.Caption(6) = "Samaksāts"
			.Caption(8) = "Maksettu"
			.Format = "0.00"
			.Width = 1500
			.Editable = False
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
