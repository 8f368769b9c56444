' Bank payment: the document form of VDBank (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 5
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 25
	.OnAddNew = "NewDocument"
	ReDim aCells(0 To 4, 0 To 3)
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
		.Valid = "DocDateChanged"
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
		.Valid = "PartnerChanged"
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Pangakonto"
		.Expr(3) = "Bank account"
		.Expr(4) = "Pangakonto"
		.Expr(6) = "Bankas konts"
		.Expr(8) = "Pankkitili"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 6
		.Expr = "GRBankAccount.Name"
		.Caption = "Pangakonto"
		.Caption(3) = "Bank account"
		.Caption(4) = "Pangakonto"
		.Caption(6) = "Bankas konts"
		.Caption(8) = "Pankkitili"
		.Required = True
		.ListShowTable = "GRBankAccount"
		.ListShowField = "Name"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Väljaminek"
		.Expr(3) = "Outgoing"
		.Expr(4) = "Väljaminek"
		.Expr(6) = "Izejošs"
		.Expr(8) = "Lähtevä"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
		.Type = 2
		.Expr = "IsOutGo"
		.Caption = "Väljaminek"
		.Caption(3) = "Outgoing"
		.Caption(4) = "Väljaminek"
		.Caption(6) = "Izejošs"
		.Caption(8) = "Lähtevä"
	End With
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Valuuta"
		.Expr(3) = "Currency"
		.Expr(4) = "Valuuta"
		.Expr(6) = "Valūta"
		.Expr(8) = "Valuutta"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
		.Type = 6
		.Expr = "GRCurrency.Code"
		.Caption = "Valuuta"
		.Caption(3) = "Currency"
		.Caption(4) = "Valuuta"
		.Caption(6) = "Valūta"
		.Caption(8) = "Valuutta"
		.Valid = "CurrencyChanged"
		.ListShowTable = "GRCurrency"
		.ListShowField = "Code"
	End With
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "Kurss"
		.Expr(3) = "Rate"
		.Expr(4) = "Kurss"
		.Expr(6) = "Kurss"
		.Expr(8) = "Kurssi"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 1
		.Expr = "ExchangeRate"
		.Caption = "Kurss"
		.Caption(3) = "Rate"
		.Caption(4) = "Kurss"
		.Caption(6) = "Kurss"
		.Caption(8) = "Kurssi"
		.Format = "0.000000"
		.Valid = "AdjustAllAmounts"
	End With
	Set aCells(3, 2) = New CellInfo
	With aCells(3, 2)
		.Expr = "Kokku"
		.Expr(3) = "Total"
		.Expr(4) = "Kokku"
		.Expr(6) = "Kopā"
		.Expr(8) = "Yhteensä"
		.Editable = False
	End With
	Set aCells(3, 3) = New CellInfo
	With aCells(3, 3)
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
	Set aCells(4, 0) = New CellInfo
	With aCells(4, 0)
		.Expr = "Märkused"
		.Expr(3) = "Comments"
		.Expr(4) = "Märkused"
		.Expr(6) = "Piezīmes"
		.Expr(8) = "Huomautukset"
		.Editable = False
	End With
	Set aCells(4, 1) = New CellInfo
	With aCells(4, 1)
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
		.Expr = "VDVoucherRow"
		.Order = "SortNo"
		.OnAddNew = "NewRow"
		.SheetName = "VDVoucherRow"
		ReDim aCells(0 To 2)
		Set aCells(0) = New CellInfo
		With aCells(0)
			.Type = 6
			.Expr = "SourceDoc.DocNo"
			.Caption = "Arve"
			.Caption(3) = "Invoice"
			.Caption(4) = "Arve"
			.Caption(6) = "Rēķins"
			.Caption(8) = "Lasku"
			.Width = 1600
			.Valid = "SourceDocChanged"
			.ListShowTable = "GDocument"
			.ListShowField = "DocNo"
		End With
		Set aCells(1) = New CellInfo
		With aCells(1)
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
		Set aCells(2) = New CellInfo
		With aCells(2)
			.Type = 12
			.Expr = "Amount"
			.Caption = "Makstud"
			.Caption(3) = "Paid"
			.Caption(4) = "Makstud"
			.Caption(6) = "Samaksāts"
			.Caption(8) = "Maksettu"
			.Format = "0.00"
			.Width = 1500
			.Valid = "RowChanged"
		End With
		.CellArray = aCells
	End With
	.BrowArray = aSheets
End With
Sheet_Layout = True
End Function
