' Partner debt: the list form of SDInvoice (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELSDInvoiceDoc"
	ReDim aCells(0 To 7)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "DocNo"
		.Caption = "Number"
		.Caption(3) = "Number"
		.Caption(4) = "Number"
		.Caption(6) = "Numurs"
		.Caption(8) = "Numero"
		.Width = 1400
		.Editable = False
	End With
	Set aCells(1) = New CellInfo
	With aCells(1)
		.Type = 1
		.Expr = "DocDate"
		.Caption = "Kuupäev"
		.Caption(3) = "Date"
		.Caption(4) = "Kuupäev"
		.Caption(6) = "Datums"
		.Caption(8) = "Päivämäärä"
		.Width = 1300
		.Editable = False
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 6
		.Expr = "Partner.Name"
		.Caption = "Partner"
		.Caption(3) = "Partner"
		.Caption(4) = "Partner"
		.Caption(6) = "Partneris"
		.Caption(8) = "Kumppani"
		.Width = 3800
		.Editable = False
		.ListShowTable = "GRCompany"
		.ListShowField = "Name"
	End With
	Set aCells(3) = New CellInfo
	With aCells(3)
		.Type = 1
		.Expr = "DueDate"
		.Caption = "Tähtaeg"
		.Caption(3) = "Due date"
		.Caption(4) = "Tähtaeg"
		.Caption(6) = "Termiņš"
		.Caption(8) = "Eräpäivä"
		.Width = 1500
		.Editable = False
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
		.Type = 6
		.Expr = "GRCurrency.Code"
		.Caption = "Valuuta"
		.Caption(3) = "Currency"
		.Caption(4) = "Valuuta"
		.Caption(6) = "Valūta"
		.Caption(8) = "Valuutta"
		.Width = 1000
		.Editable = False
		.ListShowTable = "GRCurrency"
		.ListShowField = "Code"
	End With
	Set aCells(5) = New CellInfo
	With aCells(5)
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
	Set aCells(6) = New CellInfo
	With aCells(6)
		.Type = 12
		.Expr = "TotalAmount"
		.Caption = "Kokku"
		.Caption(3) = "Total"
		.Caption(4) = "Kokku"
		.Caption(6) = "Kopā"
		.Caption(8) = "Yhteensä"
		.Format = "0.00"
		.Width = 1500
		.Editable = False
	End With
	Set aCells(7) = New CellInfo
	With aCells(7)
		.Type = 1
		.Expr = "TotalAmountBase"
		.Caption = "Kokku (baas)"
		.Caption(3) = "Total (base)"
		.Caption(4) = "Kokku (baas)"
		.Caption(6) = "Kopā (bāzes)"
		.Caption(8) = "Yhteensä (perus)"
		.Format = "0.00"
		.Width = 1600
		.Editable = False
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
