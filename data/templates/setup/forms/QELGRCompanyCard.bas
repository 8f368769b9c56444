' Company card: the multi-sheet form of GRCompany (written by tools/templategen from data/templates/source/forms.txt)

'********* MultiDoc layout ***********

Public Function MultiDoc_Layout() As Boolean
With MD
	Dim aSheets() As Variant
	ReDim aSheets(0 To 1)
	Set aSheets(0) = New SheetInfo
	With aSheets(0)
		.sCaption = "Üldine"
		.sCaption(3) = "General"
		.sCaption(4) = "Üldine"
		.sCaption(6) = "Vispārīgi"
		.sCaption(8) = "Yleiset"
		With .LnkInfo
			.FormIndex = "QELGRCompanyCardGeneral"
		End With
	End With
	Set aSheets(1) = New SheetInfo
	With aSheets(1)
		.sCaption = "Tingimused"
		.sCaption(3) = "Trade terms"
		.sCaption(4) = "Tingimused"
		.sCaption(6) = "Nosacījumi"
		.sCaption(8) = "Ehdot"
		With .LnkInfo
			.FormIndex = "QELGRCompanyCardTerms"
		End With
	End With
	.aSI = aSheets
End With
MultiDoc_Layout = True
End Function
