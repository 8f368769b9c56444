' Sales invoice: the document form of SDInvoice (written by tools/templategen from data/templates/source/forms.txt)

'********* Document layout ***********

Public Function Sheet_Layout() As Boolean
With DS
	Dim aCells() As Variant, aSheets() As Variant
	.Rows = 8
	.Cols = 4
	.ColWidth = "2;3;2;3"
	.BHeight = 34
	.OnAddNew = "NewDocument"
	ReDim aCells(0 To 7, 0 To 3)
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
		.Required = True
		.Valid = "PartnerChanged"
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(1, 2) = New CellInfo
	With aCells(1, 2)
		.Expr = "Maksetähtaeg"
		.Expr(3) = "Due date"
		.Expr(4) = "Maksetähtaeg"
		.Expr(6) = "Apmaksas termiņš"
		.Expr(8) = "Eräpäivä"
		.Editable = False
	End With
	Set aCells(1, 3) = New CellInfo
	With aCells(1, 3)
		.Type = 1
		.Expr = "DueDate"
		.Caption = "Maksetähtaeg"
		.Caption(3) = "Due date"
		.Caption(4) = "Maksetähtaeg"
		.Caption(6) = "Apmaksas termiņš"
		.Caption(8) = "Eräpäivä"
	End With
	Set aCells(2, 0) = New CellInfo
	With aCells(2, 0)
		.Expr = "Valuuta"
		.Expr(3) = "Currency"
		.Expr(4) = "Valuuta"
		.Expr(6) = "Valūta"
		.Expr(8) = "Valuutta"
		.Editable = False
	End With
	Set aCells(2, 1) = New CellInfo
	With aCells(2, 1)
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
	Set aCells(2, 2) = New CellInfo
	With aCells(2, 2)
		.Expr = "Kurss"
		.Expr(3) = "Rate"
		.Expr(4) = "Kurss"
		.Expr(6) = "Kurss"
		.Expr(8) = "Kurssi"
		.Editable = False
	End With
	Set aCells(2, 3) = New CellInfo
	With aCells(2, 3)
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
	Set aCells(3, 0) = New CellInfo
	With aCells(3, 0)
		.Expr = "Hinnakiri"
		.Expr(3) = "Price list"
		.Expr(4) = "Hinnakiri"
		.Expr(6) = "Cenrādis"
		.Expr(8) = "Hinnasto"
		.Editable = False
	End With
	Set aCells(3, 1) = New CellInfo
	With aCells(3, 1)
		.Type = 6
		.Expr = "GRPriceList.Name"
		.Caption = "Hinnakiri"
		.Caption(3) = "Price list"
		.Caption(4) = "Hinnakiri"
		.Caption(6) = "Cenrādis"
		.Caption(8) = "Hinnasto"
		.ListShowTable = "GRPriceList"
		.ListShowField = "Name"
	End With
	Set aCells(3, 2) = New CellInfo
	With aCells(3, 2)
		.Expr = "Maksetingimus"
		.Expr(3) = "Payment term"
		.Expr(4) = "Maksetingimus"
		.Expr(6) = "Apmaksas nosacījumi"
		.Expr(8) = "Maksuehto"
		.Editable = False
	End With
	Set aCells(3, 3) = New CellInfo
	With aCells(3, 3)
		.Type = 6
		.Expr = "GRTermPayment.Name"
		.Caption = "Maksetingimus"
		.Caption(3) = "Payment term"
		.Caption(4) = "Maksetingimus"
		.Caption(6) = "Apmaksas nosacījumi"
		.Caption(8) = "Maksuehto"
		.Valid = "TermChanged"
		.ListShowTable = "GRTermPayment"
		.ListShowField = "Name"
	End With
	Set aCells(4, 0) = New CellInfo
	With aCells(4, 0)
		.Expr = "Dokumendiliik"
		.Expr(3) = "Document type"
		.Expr(4) = "Dokumendiliik"
		.Expr(6) = "Dokumenta veids"
		.Expr(8) = "Asiakirjatyyppi"
		.Editable = False
	End With
	Set aCells(4, 1) = New CellInfo
	With aCells(4, 1)
		.Type = 6
		.Expr = "GRDocType.Name"
		.Caption = "Dokumendiliik"
		.Caption(3) = "Document type"
		.Caption(4) = "Dokumendiliik"
		.Caption(6) = "Dokumenta veids"
		.Caption(8) = "Asiakirjatyyppi"
		.ListShowTable = "GRDocType"
		.ListShowField = "Name"
	End With
	Set aCells(4, 2) = New CellInfo
	With aCells(4, 2)
		.Expr = "Ladu"
		.Expr(3) = "Store"
		.Expr(4) = "Ladu"
		.Expr(6) = "Noliktava"
		.Expr(8) = "Varasto"
		.Editable = False
	End With
	Set aCells(4, 3) = New CellInfo
	With aCells(4, 3)
		.Type = 6
		.Expr = "DRStore.Name"
		.Caption = "Ladu"
		.Caption(3) = "Store"
		.Caption(4) = "Ladu"
		.Caption(6) = "Noliktava"
		.Caption(8) = "Varasto"
		.ListShowTable = "DRStore"
		.ListShowField = "Name"
	End With
	Set aCells(5, 0) = New CellInfo
	With aCells(5, 0)
		.Expr = "Viitenumber"
		.Expr(3) = "Reference no."
		.Expr(4) = "Viitenumber"
		.Expr(6) = "Atsauces nr."
		.Expr(8) = "Viitenumero"
		.Editable = False
	End With
	Set aCells(5, 1) = New CellInfo
	With aCells(5, 1)
		.Type = 1
		.Expr = "ReferenceNo"
		.Caption = "Viitenumber"
		.Caption(3) = "Reference no."
		.Caption(4) = "Viitenumber"
		.Caption(6) = "Atsauces nr."
		.Caption(8) = "Viitenumero"
	End With
	Set aCells(5, 2) = New CellInfo
	With aCells(5, 2)
		.Expr = "Partneri dok. nr"
		.Expr(3) = "Partner's doc. no."
		.Expr(4) = "Partneri dok. nr"
		.Expr(6) = "Partnera dok. nr."
		.Expr(8) = "Kumppanin asiakirjanro"
		.Editable = False
	End With
	Set aCells(5, 3) = New CellInfo
	With aCells(5, 3)
		.Type = 1
		.Expr = "SourceDocNo"
		.Caption = "Partneri dok. nr"
		.Caption(3) = "Partner's doc. no."
		.Caption(4) = "Partneri dok. nr"
		.Caption(6) = "Partnera dok. nr."
		.Caption(8) = "Kumppanin asiakirjanro"
	End With
	Set aCells(6, 0) = New CellInfo
	With aCells(6, 0)
		.Expr = "Käibemaks"
		.Expr(3) = "VAT"
		.Expr(4) = "Käibemaks"
		.Expr(6) = "PVN"
		.Expr(8) = "ALV"
		.Editable = False
	End With
	Set aCells(6, 1) = New CellInfo
	With aCells(6, 1)
		.Type = 1
		.Expr = "VatAmount"
		.Caption = "Käibemaks"
		.Caption(3) = "VAT"
		.Caption(4) = "Käibemaks"
		.Caption(6) = "PVN"
		.Caption(8) = "ALV"
		.Format = "0.00"
		.Editable = False
	End With
	Set aCells(6, 2) = New CellInfo
	With aCells(6, 2)
		.Expr = "Kokku"
		.Expr(3) = "Total"
		.Expr(4) = "Kokku"
		.Expr(6) = "Kopā"
		.Expr(8) = "Yhteensä"
		.Editable = False
	End With
	Set aCells(6, 3) = New CellInfo
	With aCells(6, 3)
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
	Set aCells(7, 0) = New CellInfo
	With aCells(7, 0)
		.Expr = "Märkused"
		.Expr(3) = "Comments"
		.Expr(4) = "Märkused"
		.Expr(6) = "Piezīmes"
		.Expr(8) = "Huomautukset"
		.Editable = False
	End With
	Set aCells(7, 1) = New CellInfo
	With aCells(7, 1)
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
		.Expr = "SDInvoiceRow"
		.Order = "SortNo"
		.OnAddNew = "NewRow"
		.SheetName = "SDInvoiceRow"
		ReDim aCells(0 To 8)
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
			.Expr = "GRUnit.Code"
			.Caption = "Ühik"
			.Caption(3) = "Unit"
			.Caption(4) = "Ühik"
			.Caption(6) = "Mērvienība"
			.Caption(8) = "Yksikkö"
			.Width = 900
			.ListShowTable = "GRUnit"
			.ListShowField = "Code"
		End With
		Set aCells(3) = New CellInfo
		With aCells(3)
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
		Set aCells(4) = New CellInfo
		With aCells(4)
			.Type = 1
			.Expr = "Price"
			.Caption = "Hind"
			.Caption(3) = "Price"
			.Caption(4) = "Hind"
			.Caption(6) = "Cena"
			.Caption(8) = "Hinta"
			.Format = "0.00"
			.Width = 1200
			.Valid = "RowChanged"
		End With
		Set aCells(5) = New CellInfo
		With aCells(5)
			.Type = 1
			.Expr = "Discount"
			.Caption = "Allah. %"
			.Caption(3) = "Disc. %"
			.Caption(4) = "Allah. %"
			.Caption(6) = "Atl. %"
			.Caption(8) = "Ale %"
			.Format = "0.##"
			.Width = 1300
			.Valid = "RowChanged"
		End With
		Set aCells(6) = New CellInfo
		With aCells(6)
			.Type = 6
			.Expr = "GRTax.Code"
			.Caption = "KM määr"
			.Caption(3) = "VAT rate"
			.Caption(4) = "KM määr"
			.Caption(6) = "PVN likme"
			.Caption(8) = "ALV-kanta"
			.Width = 1200
			.Valid = "RowChanged"
			.ListShowTable = "GRTax"
			.ListShowField = "Code"
		End With
		Set aCells(7) = New CellInfo
		With aCells(7)
			.Type = 1
			.Expr = "VatAmount"
			.Caption = "Käibemaks"
			.Caption(3) = "VAT"
			.Caption(4) = "Käibemaks"
			.Caption(6) = "PVN"
			.Caption(8) = "ALV"
			.Format = "0.00"
			.Width = 1300
			.Editable = False
		End With
		Set aCells(8) = New CellInfo
		With aCells(8)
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
