' The form script of the template's documents: the amounts of the rows and
' the totals, the partner's defaults, the exchange rate, the due date and the
' next free document number.
'
' The document's record is DocData; its rows are the records of the row
' sheet, which the scripts know by the sheet's link name (SDInvoiceRow,
' PDOrderRow, DDStoreDRow, VDVoucherRow, ...). Cells run the handlers named
' in their Valid; the document sheet runs Doc_Valid before a save and
' Doc_OnUpdate inside its transaction; NewDocument and NewRow start new
' records.
'
' Amounts: a row's net amount is quantity x price less the discount, its VAT
' the net amount times the rate of its VAT code, its base amount the net
' amount times the exchange rate; stock rows are quantity x unit cost;
' payment rows are what is paid. Amounts are worked out as Double and rounded
' to cents, half away from zero. The document's total is the sum of its rows
' (net and VAT), its base total the total times the exchange rate.

' ---------------------------------------------------------------- helpers

' An amount rounded to cents, half away from zero (the noise of binary
' fractions below a millionth of a cent does not count).
Private Function RoundMoney(ByVal x)
    Dim t
    t = CDbl(Format(Abs(x) * 100, "0.000000"))
    t = Int(t + 0.5) / 100
    If x < 0 Then t = -t
    RoundMoney = CCur(t)
End Function

' Null and Empty as 0.
Private Function Nz(ByVal v)
    If IsNull(v) Or IsEmpty(v) Then
        Nz = 0
    ElseIf VarType(v) = vbString Then
        If Trim(v) = "" Then
            Nz = 0
        Else
            Nz = v
        End If
    Else
        Nz = v
    End If
End Function

' Whether a record has a field of the name (also when it stands on no row).
Private Function HasField(ByVal rs, ByVal name)
    Dim v
    On Error Resume Next
    Err.Clear
    HasField = False
    HasField = CBool(rs.Fields.Exists(name))
    If Err.Number <> 0 Then
        Err.Clear
        v = rs.Field(name)
        HasField = (Err.Number = 0)
    End If
    Err.Clear
End Function

' The records of the document's row sheet (Nothing when it has none).
Private Function RowsData()
    Set RowsData = Nothing
    If IsObject(SDOrderRow) Then
        Set RowsData = SDOrderRow
    ElseIf IsObject(SDInvoiceRow) Then
        Set RowsData = SDInvoiceRow
    ElseIf IsObject(PDOrderRow) Then
        Set RowsData = PDOrderRow
    ElseIf IsObject(PDInvoiceRow) Then
        Set RowsData = PDInvoiceRow
    ElseIf IsObject(DDStoreDRow) Then
        Set RowsData = DDStoreDRow
    ElseIf IsObject(VDVoucherRow) Then
        Set RowsData = VDVoucherRow
    End If
End Function

' The document's table (object type): SDInvoice, VDBank, ...
Private Function TableOf()
    TableOf = DocData.TableName
End Function

' The text of a message in the user's language (3 English, 4 Estonian,
' 6 Latvian, 8 Finnish).
Private Function Say(ByVal english, ByVal estonian, ByVal latvian, ByVal finnish)
    Dim lang
    On Error Resume Next
    lang = 3
    lang = DocData.Server.GetProp(5)
    Select Case lang
    Case 4
        Say = estonian
    Case 6
        Say = latvian
    Case 8
        Say = finnish
    Case Else
        Say = english
    End Select
End Function

' A text as a literal of the suite's SQL.
Private Function Quoted(ByVal text)
    Quoted = "'" & Replace(text, "'", "''") & "'"
End Function

' ---------------------------------------------------------------- currency

' The ID of the base currency (the option GRCurrency/BaseCurrency).
Private Function BaseCurrency()
    On Error Resume Next
    BaseCurrency = 0
    BaseCurrency = CLng(Nz(DocData.Connection.ReadOption(0, "GRCurrency", "BaseCurrency", 0)))
End Function

' The rate of a currency in the base currency on a day: the latest rate of
' its rates on or before the day, else its fixed rate; 1 for the base
' currency; 0 when none is known.
Private Function RateOf(ByVal currency, ByVal day)
    Dim rates, fixed
    currency = CLng(Nz(currency))
    RateOf = 0
    If currency = 0 Or currency = BaseCurrency() Then
        RateOf = 1
        Exit Function
    End If
    Set rates = DocData.Server.OpenRecords("GRCurValue", "ChangeDate DESC", "IDGRCurrency=" & currency, "", 1)
    If Not rates Is Nothing Then
        Do While Not rates.EOF
            If Not IsNull(rates.Field("ChangeDate")) And Not IsNull(day) And Not IsEmpty(day) Then
                If rates.Field("ChangeDate") <= day Then
                    RateOf = CDbl(Nz(rates.Field("ConversionRate")))
                    Exit Function
                End If
            End If
            rates.MoveNext
        Loop
    End If
    Set fixed = DocData.Server.OpenRecords("GRCurrency", "", "ID=" & currency, "FixedRate", 1)
    If Not fixed Is Nothing Then
        If Not fixed.EOF Then RateOf = CDbl(Nz(fixed.Field("FixedRate")))
    End If
End Function

' The document's exchange rate (1 when it has none).
Private Function HeadRate()
    HeadRate = 1
    If HasField(DocData, "ExchangeRate") Then
        If CDbl(Nz(DocData.Field("ExchangeRate"))) <> 0 Then HeadRate = CDbl(DocData.Field("ExchangeRate"))
    End If
End Function

' The exchange rate of the document's currency on its date.
Private Sub SetRate()
    Dim rate
    If Not HasField(DocData, "ExchangeRate") Then Exit Sub
    rate = RateOf(DocData.Field("IDGRCurrency"), DocData.Field("DocDate"))
    If rate <> 0 Then DocData.Field("ExchangeRate") = rate
End Sub

' ---------------------------------------------------------------- rows

' The VAT rate of a row in percent.
Private Function TaxRate(ByVal rows)
    TaxRate = 0
    If CLng(Nz(rows.Field("IDGRTax"))) <> 0 Then TaxRate = CDbl(Nz(rows.Field("GRTax.Rate")))
End Function

' Whether the current row is marked deleted.
Private Function RowDeleted(ByVal rows)
    On Error Resume Next
    RowDeleted = False
    RowDeleted = CBool(rows.GetProp(16))
End Function

' The amounts of the current row.
Private Sub ComputeRow(ByVal rows)
    Dim net, rate
    rate = HeadRate()
    If HasField(rows, "Price") Then
        net = RoundMoney(CDbl(Nz(rows.Field("Quantity"))) * CDbl(Nz(rows.Field("Price"))) * (1 - CDbl(Nz(rows.Field("Discount"))) / 100))
        rows.Field("Amount") = net
        rows.Field("VatAmount") = RoundMoney(CDbl(net) * TaxRate(rows) / 100)
        rows.Field("AmountBase") = RoundMoney(CDbl(net) * rate)
        rows.Field("BaseQuantity") = CDbl(Nz(rows.Field("Quantity")))
    ElseIf HasField(rows, "Cost") Then
        net = RoundMoney(CDbl(Nz(rows.Field("Quantity"))) * CDbl(Nz(rows.Field("Cost"))))
        rows.Field("Amount") = net
        rows.Field("AmountBase") = RoundMoney(CDbl(net) * rate)
        rows.Field("BaseQuantity") = CDbl(Nz(rows.Field("Quantity")))
    ElseIf HasField(rows, "Amount") Then
        rows.Field("AmountBase") = RoundMoney(CDbl(Nz(rows.Field("Amount"))) * rate)
    End If
End Sub

' Whether the rows grid is pasting rows: it works the totals out once, after
' the last row (Doc_AfterPaste), not once per row.
Private Function PastingRows()
    On Error Resume Next
    PastingRows = False
    PastingRows = (Doc.Variables("@PastingRows") = True)
End Function

' The document's totals from its rows: VAT and total in the document's
' currency, the total in the base currency. A stock document whose rows
' bring goods into a store totals those rows (production: what was made).
Public Function RecomputeTotals()
    Dim rows, mark, total, vat, trade, incoming
    RecomputeTotals = True
    If PastingRows() Then Exit Function
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    total = CCur(0)
    vat = CCur(0)
    trade = HasField(rows, "VatAmount")
    incoming = False
    On Error Resume Next
    mark = rows.Bookmark
    On Error GoTo 0
    If HasField(rows, "IDReceiverStore") Then
        rows.MoveFirst
        Do While Not rows.EOF
            If Not RowDeleted(rows) And CLng(Nz(rows.Field("IDReceiverStore"))) <> 0 Then incoming = True
            rows.MoveNext
        Loop
    End If
    If rows.RecordCount > 0 Then rows.MoveFirst
    Do While Not rows.EOF
        If Not RowDeleted(rows) Then
            If Not incoming Then
                total = total + Nz(rows.Field("Amount"))
            ElseIf CLng(Nz(rows.Field("IDReceiverStore"))) <> 0 Then
                total = total + Nz(rows.Field("Amount"))
            End If
            If trade Then
                vat = vat + Nz(rows.Field("VatAmount"))
                total = total + Nz(rows.Field("VatAmount"))
            End If
        End If
        rows.MoveNext
    Loop
    On Error Resume Next
    If Not IsEmpty(mark) Then rows.Bookmark = mark
    On Error GoTo 0
    If trade Then DocData.Field("VatAmount") = vat
    DocData.Field("TotalAmount") = total
    DocData.Field("TotalAmountBase") = RoundMoney(CDbl(total) * HeadRate())
End Function

' Every row's amounts again, then the totals (after the exchange rate or the
' rows changed as a whole).
Public Function RecomputeDocAmounts()
    Dim rows
    RecomputeDocAmounts = True
    Set rows = RowsData()
    If Not rows Is Nothing Then
        If rows.RecordCount > 0 Then rows.MoveFirst
        Do While Not rows.EOF
            If Not RowDeleted(rows) Then ComputeRow rows
            rows.MoveNext
        Loop
    End If
    RecomputeTotals
End Function

' Rows were pasted: the totals of all of them.
Public Function Doc_AfterPaste()
    Doc_AfterPaste = RecomputeTotals()
End Function

' Rows were deleted or undeleted: the totals of the rows left.
Public Function Doc_RowsChanged()
    Doc_RowsChanged = RecomputeTotals()
End Function

Public Function AdjustAllAmounts()
    AdjustAllAmounts = RecomputeDocAmounts()
End Function

' The currency rate was checked or changed in the header.
Public Function Doc_ChangeCurRate()
    Doc_ChangeCurRate = RecomputeDocAmounts()
End Function

' A quantity, price, discount, VAT code or amount of a row changed.
Public Function RowChanged()
    Dim rows
    RowChanged = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    ComputeRow rows
    RecomputeTotals
End Function

' The article's cost price in the document's currency.
Private Function CostPrice(ByVal rows, ByVal docCurrency)
    Dim p
    p = Nz(rows.Field("GRArticle.Cost"))
    If docCurrency = BaseCurrency() Then
        CostPrice = CCur(p)
    Else
        CostPrice = RoundMoney(CDbl(p) / HeadRate())
    End If
End Function

' The price of an article for the document: the price of the document's price
' list valid on its date, in the document's currency; without a price list,
' or when the list has no price of the article on that date (an article new
' to the register), the article's cost price in the document's currency.
Private Function ArticlePrice(ByVal rows)
    Dim list, prices, p, day, listCurrency, docCurrency
    ArticlePrice = CCur(0)
    day = DocData.Field("DocDate")
    list = 0
    If HasField(DocData, "IDGRPriceList") Then list = CLng(Nz(DocData.Field("IDGRPriceList")))
    docCurrency = CLng(Nz(DocData.Field("IDGRCurrency")))
    If docCurrency = 0 Then docCurrency = BaseCurrency()
    ArticlePrice = CostPrice(rows, docCurrency)
    If list = 0 Then Exit Function
    Set prices = DocData.Server.OpenRecords("GRPriceListRel", "BeginDate DESC", _
        "IDGRArticle=" & CLng(Nz(rows.Field("IDGRArticle"))) & " AND IDGRPriceList=" & list, "", 1)
    If prices Is Nothing Then Exit Function
    Do While Not prices.EOF
        If IsNull(prices.Field("BeginDate")) Or prices.Field("BeginDate") <= day Then
            If IsNull(prices.Field("EndDate")) Or prices.Field("EndDate") >= day Then Exit Do
        End If
        prices.MoveNext
    Loop
    If prices.EOF Then Exit Function
    p = Nz(prices.Field("Price"))
    listCurrency = CLng(Nz(DocData.Field("GRPriceList.IDGRCurrency")))
    If listCurrency = 0 Then listCurrency = BaseCurrency()
    If listCurrency = docCurrency Then
        ArticlePrice = CCur(p)
    Else
        ArticlePrice = RoundMoney(CDbl(p) * RateOf(listCurrency, day) / HeadRate())
    End If
End Function

' The article of a row was chosen: its unit, VAT code and price (or unit
' cost), a quantity of 1 when none is given, then the amounts.
Public Function ArticleChanged()
    Dim rows
    ArticleChanged = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    If CLng(Nz(rows.Field("IDGRArticle"))) = 0 Then Exit Function
    If HasField(rows, "IDGRUnit") Then rows.Field("IDGRUnit") = rows.Field("GRArticle.IDGRUnit")
    If HasField(rows, "IDGRTax") Then rows.Field("IDGRTax") = rows.Field("GRArticle.IDGRTax")
    If HasField(rows, "ArticleType") Then rows.Field("ArticleType") = rows.Field("GRArticle.ArticleType")
    If HasField(rows, "Price") Then
        rows.Field("Price") = ArticlePrice(rows)
    ElseIf HasField(rows, "Cost") Then
        rows.Field("Cost") = Nz(rows.Field("GRArticle.Cost"))
    End If
    If CDbl(Nz(rows.Field("Quantity"))) = 0 Then rows.Field("Quantity") = 1
    ComputeRow rows
    RecomputeTotals
End Function

' The invoice a payment row pays was chosen: its total, and the partner
' when the payment has none.
Public Function SourceDocChanged()
    Dim rows, due
    SourceDocChanged = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    If CLng(Nz(rows.Field("IDSourceDoc"))) = 0 Then Exit Function
    due = Nz(rows.Field("SourceDoc.TotalAmount"))
    If due < 0 Then due = -due
    rows.Field("DocAmount") = due
    If Nz(rows.Field("Amount")) = 0 Then rows.Field("Amount") = due
    If CLng(Nz(DocData.Field("IDPartner"))) = 0 Then DocData.Field("IDPartner") = rows.Field("SourceDoc.IDPartner")
    ComputeRow rows
    RecomputeTotals
End Function

' A new row: stock rows take the document's store and date.
Public Function NewRow()
    Dim rows, store, table
    NewRow = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    If Not HasField(rows, "IDSenderStore") Then Exit Function
    table = TableOf()
    rows.Field("DocName") = table
    rows.Field("DocDate") = DocData.Field("DocDate")
    store = 0
    If HasField(DocData, "IDDRStore") Then store = CLng(Nz(DocData.Field("IDDRStore")))
    If store = 0 Then Exit Function
    Select Case table
    Case "SDConsignmD", "SDExpenseD", "DDMovement", "DDProduction"
        rows.Field("IDSenderStore") = store
    Case "PDReceiptD"
        rows.Field("IDReceiverStore") = store
    End Select
End Function

' ---------------------------------------------------------------- the head

' The due date: the document's date and the days of its payment term.
Private Sub SetDueDate()
    If Not HasField(DocData, "DueDate") Then Exit Sub
    If IsNull(DocData.Field("DocDate")) Or IsEmpty(DocData.Field("DocDate")) Then Exit Sub
    DocData.Field("DueDate") = DocData.Field("DocDate") + CLng(Nz(DocData.Field("GRTermPayment.Days")))
End Sub

' A new document: today, the next free number of its series, the base
' currency, the default store.
Public Function NewDocument()
    Dim store
    NewDocument = True
    If IsNull(DocData.Field("DocDate")) Or IsEmpty(DocData.Field("DocDate")) Then DocData.Field("DocDate") = Date
    ProposeDocNo
    If HasField(DocData, "IDGRCurrency") Then
        If CLng(Nz(DocData.Field("IDGRCurrency"))) = 0 Then
            DocData.Field("IDGRCurrency") = BaseCurrency()
            DocData.Field("ExchangeRate") = 1
        End If
    End If
    If HasField(DocData, "IDDRStore") Then
        If CLng(Nz(DocData.Field("IDDRStore"))) = 0 Then
            On Error Resume Next
            store = CLng(Nz(DocData.Connection.ReadOption(0, "GDocument", "DefaultStore", 0)))
            On Error GoTo 0
            If store <> 0 Then DocData.Field("IDDRStore") = store
        End If
    End If
End Function

' The partner was chosen: the partner's currency, payment term and price
' list, the rate of the currency, the due date, the amounts again.
Public Function PartnerChanged()
    Dim currency
    PartnerChanged = True
    If CLng(Nz(DocData.Field("IDPartner"))) = 0 Then Exit Function
    If HasField(DocData, "IDGRCurrency") Then
        currency = CLng(Nz(DocData.Field("Partner.IDGRCurrency")))
        If currency = 0 Then currency = BaseCurrency()
        If currency <> 0 Then DocData.Field("IDGRCurrency") = currency
    End If
    If HasField(DocData, "IDGRTermPayment") Then
        If CLng(Nz(DocData.Field("Partner.IDGRTermPayment"))) <> 0 Then
            DocData.Field("IDGRTermPayment") = DocData.Field("Partner.IDGRTermPayment")
        End If
    End If
    If HasField(DocData, "IDGRPriceList") Then
        If CLng(Nz(DocData.Field("Partner.IDGRPriceList"))) <> 0 Then
            DocData.Field("IDGRPriceList") = DocData.Field("Partner.IDGRPriceList")
        End If
    End If
    SetRate
    SetDueDate
    RecomputeDocAmounts
End Function

' Another currency was chosen: its rate, then the amounts.
Public Function CurrencyChanged()
    CurrencyChanged = True
    SetRate
    RecomputeDocAmounts
End Function

' Another date: the number of the series of that day (while the number is
' the one proposed), the rate of that day, the due date, the amounts.
Public Function DocDateChanged()
    DocDateChanged = True
    If Trim(DocData.Field("DocNo") & "") = proposedNo And proposedNo <> "" Then ProposeDocNo
    SetRate
    SetDueDate
    RecomputeDocAmounts
End Function

' Another payment term: the due date.
Public Function TermChanged()
    TermChanged = True
    SetDueDate
End Function

' ---------------------------------------------------------------- numbering

' The document's type: its own, else the type whose index is "QEL" and the
' table (payments out: and "Out"); the document takes it.
Private Function DocTypeID()
    Dim id, index, types
    DocTypeID = 0
    If HasField(DocData, "IDGRDocType") Then id = CLng(Nz(DocData.Field("IDGRDocType")))
    If id <> 0 Then
        DocTypeID = id
        Exit Function
    End If
    index = "QEL" & TableOf()
    If HasField(DocData, "IsOutGo") Then
        If CBool(Nz(DocData.Field("IsOutGo"))) Then index = index & "Out"
    End If
    Set types = DocData.Server.OpenRecords("GRDocType", "", "QELIndex=" & Quoted(index), "ID", 1)
    If types Is Nothing Then Exit Function
    If types.EOF Then Exit Function
    DocTypeID = CLng(types.Field("ID"))
    If HasField(DocData, "IDGRDocType") Then DocData.Field("IDGRDocType") = DocTypeID
End Function

' The series of the document's type valid on its date, on its row (Nothing
' when there is none). Mode 1 reads, 2 reads and writes.
Private Function SeriesOf(ByVal mode)
    Dim series, day, kind
    Set SeriesOf = Nothing
    kind = DocTypeID()
    If kind = 0 Then Exit Function
    day = DocData.Field("DocDate")
    Set series = DocData.Server.OpenRecords("GRDocSeries", "Code", "IDGRDocType=" & kind, "", mode)
    If series Is Nothing Then Exit Function
    Do While Not series.EOF
        If IsNull(series.Field("BeginDate")) Or IsNull(day) Or series.Field("BeginDate") <= day Then
            If IsNull(series.Field("EndDate")) Or IsNull(day) Or series.Field("EndDate") >= day Then
                Set SeriesOf = series
                Exit Function
            End If
        End If
        series.MoveNext
    Loop
End Function

' Whether another document of the table has the number.
Private Function NumberUsed(ByVal number)
    Dim same
    NumberUsed = False
    Set same = DocData.Server.OpenRecords(TableOf(), "", _
        "DocNo=" & Quoted(number) & " AND ID<>" & CLng(Nz(DocData.Field("ID"))), "ID", 1)
    If Not same Is Nothing Then NumberUsed = (same.RecordCount > 0)
End Function

' The next free number of the document's series: the prefix and five
' digits, passing over numbers other documents have.
Public Function NextDocNo()
    Dim series, n, number, prefix
    NextDocNo = ""
    Set series = SeriesOf(1)
    If series Is Nothing Then Exit Function
    prefix = series.Field("Prefix") & ""
    n = CLng(Nz(series.Field("NextNo")))
    If n < 1 Then n = 1
    Do
        number = prefix & Format(n, "00000")
        If Not NumberUsed(number) Then Exit Do
        n = n + 1
    Loop
    NextDocNo = number
End Function

' The number a new document was given (the next free one of its series
' then); "" when it was typed or came with the document.
Private proposedNo

' A new document shows the next free number of its series; the save takes
' it unless another document took it meanwhile.
Private Sub ProposeDocNo()
    If Not HasField(DocData, "DocNo") Then Exit Sub
    proposedNo = NextDocNo()
    If proposedNo <> "" Then DocData.Field("DocNo") = proposedNo
End Sub

' Before the save: a document without a number, or with the proposed number
' that another document saved first, takes the next free one; the totals
' follow the rows.
Public Function Doc_Valid()
    Dim number
    Doc_Valid = True
    RecomputeTotals
    ' The document's type before the write (a document without one takes its
    ' table's), so that it is saved with it whether or not a number is typed.
    DocTypeID
    number = Trim(DocData.Field("DocNo") & "")
    If number = "" Then
        DocData.Field("DocNo") = NextDocNo()
    ElseIf number = proposedNo Then
        If NumberUsed(number) Then DocData.Field("DocNo") = NextDocNo()
    End If
End Function

' Inside the save: the number must be the document's own; a number of the
' series moves the series past it.
Public Function Doc_OnUpdate()
    Dim number, series, prefix, rest
    Doc_OnUpdate = True
    number = Trim(DocData.Field("DocNo") & "")
    If number = "" Then Exit Function
    If NumberUsed(number) Then
        MsgBox Say("The number " & number & " belongs to another document.", _
                   "Number " & number & " on juba teisel dokumendil.", _
                   "Numurs " & number & " jau ir citam dokumentam.", _
                   "Numero " & number & " on jo toisella asiakirjalla."), vbExclamation
        Doc_OnUpdate = False
        Exit Function
    End If
    Set series = SeriesOf(2)
    If series Is Nothing Then Exit Function
    prefix = series.Field("Prefix") & ""
    If Left(number, Len(prefix)) <> prefix Then Exit Function
    rest = Mid(number, Len(prefix) + 1)
    If Not IsNumeric(rest) Or InStr(rest, ".") > 0 Or InStr(rest, ",") > 0 Then Exit Function
    If CLng(rest) >= CLng(Nz(series.Field("NextNo"))) Then
        series.Field("NextNo") = CLng(rest) + 1
        series.Update
    End If
End Function
