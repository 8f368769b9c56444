' Consignment notes: the list form of SDConsignmD (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Locked = True
	.Alternate = True
	.LinkQELIndex = "QELSDConsignmDDoc"
	ReDim aCells(0 To 4)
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
		.Type = 6
		.Expr = "DRStore.Name"
		.Caption = "Ladu"
		.Caption(3) = "Store"
		.Caption(4) = "Ladu"
		.Caption(6) = "Noliktava"
		.Caption(8) = "Varasto"
		.Width = 2200
		.Editable = False
		.ListShowTable = "DRStore"
		.ListShowField = "Name"
	End With
	Set aCells(4) = New CellInfo
	With aCells(4)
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
	.CellArray = aCells
End With
Browser_Layout = True
End Function
