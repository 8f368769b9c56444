' Payment terms: the list form of GRTermPayment (written by tools/templategen from data/templates/source/forms.txt)

'******** Browser layout ************

Public Function Browser_Layout() As Boolean
With DS
	Dim aCells() As Variant
	.Alternate = True
	.LinkQELIndex = "QELGRTermPaymentDoc"
	ReDim aCells(0 To 2)
	Set aCells(0) = New CellInfo
	With aCells(0)
		.Type = 1
		.Expr = "Code"
		.Caption = "Kood"
		.Caption(3) = "Code"
		.Caption(4) = "Kood"
		.Caption(6) = "Kods"
		.Caption(8) = "Koodi"
		.Width = 1200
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
		.Width = 3200
	End With
	Set aCells(2) = New CellInfo
	With aCells(2)
		.Type = 1
		.Expr = "Days"
		.Caption = "Päevi"
		.Caption(3) = "Days"
		.Caption(4) = "Päevi"
		.Caption(6) = "Dienas"
		.Caption(8) = "Päiviä"
		.Width = 900
	End With
	.CellArray = aCells
End With
Browser_Layout = True
End Function
