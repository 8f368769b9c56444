' Veidnes dokumentu formas skripts: rindu summas un kopsummas, partnera
' noklusējuma vērtības, valūtas kurss, apmaksas termiņš un nākamais brīvais
' dokumenta numurs.
'
' Dokumenta ieraksts ir DocData; tā rindas ir rindu lapas ieraksti, kurus
' skripti pazīst pēc lapas saites nosaukuma (SDInvoiceRow, PDOrderRow,
' DDStoreDRow, VDVoucherRow, ...). Šūnas izpilda apstrādātājus, kas nosaukti to
' Valid īpašībā; dokumenta lapa pirms saglabāšanas izpilda Doc_Valid un savas
' transakcijas iekšienē Doc_OnUpdate; NewDocument un NewRow sāk jaunus
' ierakstus.
'
' Summas: rindas neto summa ir daudzums x cena mīnus atlaide, tās PVN ir neto
' summa reiz tās PVN koda likme, tās bāzes summa ir neto summa reiz valūtas
' kurss; noliktavas rindās tas ir daudzums x vienības pašizmaksa; maksājumu
' rindās tas ir samaksātais. Summas aprēķina kā Double un noapaļo līdz centiem,
' pusi prom no nulles. Dokumenta kopsumma ir tā rindu summa (neto un PVN),
' bāzes kopsumma ir kopsumma reiz valūtas kurss.

' ---------------------------------------------------------------- palīgfunkcijas

' Summa, noapaļota līdz centiem, pusi prom no nulles (bināro daļskaitļu
' troksnis zem centa miljonās daļas netiek ņemts vērā).
Private Function RoundMoney(ByVal x)
    Dim t
    t = CDbl(Format(Abs(x) * 100, "0.000000"))
    t = Int(t + 0.5) / 100
    If x < 0 Then t = -t
    RoundMoney = CCur(t)
End Function

' Null un Empty kā 0.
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

' Vai ierakstam ir lauks ar šo nosaukumu (arī tad, ja tas nestāv ne uz vienas
' rindas).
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

' Dokumenta rindu lapas ieraksti (Nothing, ja tādas nav).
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

' Dokumenta tabula (objekta tips): SDInvoice, VDBank, ...
Private Function TableOf()
    TableOf = DocData.TableName
End Function

' Ziņojuma teksts lietotāja valodā (3 angļu, 4 igauņu, 6 latviešu, 8 somu).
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

' Teksts kā programmas SQL literālis.
Private Function Quoted(ByVal text)
    Quoted = "'" & Replace(text, "'", "''") & "'"
End Function

' ---------------------------------------------------------------- valūta

' Bāzes valūtas ID (iestatījums GRCurrency/BaseCurrency).
Private Function BaseCurrency()
    On Error Resume Next
    BaseCurrency = 0
    BaseCurrency = CLng(Nz(DocData.Connection.ReadOption(0, "GRCurrency", "BaseCurrency", 0)))
End Function

' Valūtas kurss bāzes valūtā dotajā dienā: tās jaunākais kurss šajā dienā vai
' pirms tās, citādi tās fiksētais kurss; bāzes valūtai 1; 0, ja neviens kurss
' nav zināms.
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

' Dokumenta valūtas kurss (1, ja tā nav).
Private Function HeadRate()
    HeadRate = 1
    If HasField(DocData, "ExchangeRate") Then
        If CDbl(Nz(DocData.Field("ExchangeRate"))) <> 0 Then HeadRate = CDbl(DocData.Field("ExchangeRate"))
    End If
End Function

' Dokumenta valūtas kurss tā datumā.
Private Sub SetRate()
    Dim rate
    If Not HasField(DocData, "ExchangeRate") Then Exit Sub
    rate = RateOf(DocData.Field("IDGRCurrency"), DocData.Field("DocDate"))
    If rate <> 0 Then DocData.Field("ExchangeRate") = rate
End Sub

' ---------------------------------------------------------------- rindas

' Rindas PVN likme procentos.
Private Function TaxRate(ByVal rows)
    TaxRate = 0
    If CLng(Nz(rows.Field("IDGRTax"))) <> 0 Then TaxRate = CDbl(Nz(rows.Field("GRTax.Rate")))
End Function

' Vai pašreizējā rinda ir atzīmēta kā dzēsta.
Private Function RowDeleted(ByVal rows)
    On Error Resume Next
    RowDeleted = False
    RowDeleted = CBool(rows.GetProp(16))
End Function

' Pašreizējās rindas summas.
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

' Vai rindu režģis ielīmē rindas: tad kopsummas aprēķina vienreiz, pēc pēdējās
' rindas (Doc_AfterPaste), nevis pēc katras rindas.
Private Function PastingRows()
    On Error Resume Next
    PastingRows = False
    PastingRows = (Doc.Variables("@PastingRows") = True)
End Function

' Dokumenta kopsummas no tā rindām: PVN un kopsumma dokumenta valūtā, kopsumma
' bāzes valūtā. Noliktavas dokuments, kura rindas ieved preces noliktavā, summē
' šīs rindas (ražošana: kas tika saražots).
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

' Katras rindas summas no jauna, tad kopsummas (pēc tam, kad mainījies valūtas
' kurss vai rindas kopumā).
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

' Rindas tika ielīmētas: visu to kopsummas.
Public Function Doc_AfterPaste()
    Doc_AfterPaste = RecomputeTotals()
End Function

' Rindas tika dzēstas vai atjaunotas: atlikušo rindu kopsummas.
Public Function Doc_RowsChanged()
    Doc_RowsChanged = RecomputeTotals()
End Function

Public Function AdjustAllAmounts()
    AdjustAllAmounts = RecomputeDocAmounts()
End Function

' Valūtas kurss tika pārbaudīts vai mainīts galvenē.
Public Function Doc_ChangeCurRate()
    Doc_ChangeCurRate = RecomputeDocAmounts()
End Function

' Mainījies rindas daudzums, cena, atlaide, PVN kods vai summa.
Public Function RowChanged()
    Dim rows
    RowChanged = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    ComputeRow rows
    RecomputeTotals
End Function

' Artikula pašizmaksa dokumenta valūtā.
Private Function CostPrice(ByVal rows, ByVal docCurrency)
    Dim p
    p = Nz(rows.Field("GRArticle.Cost"))
    If docCurrency = BaseCurrency() Then
        CostPrice = CCur(p)
    Else
        CostPrice = RoundMoney(CDbl(p) / HeadRate())
    End If
End Function

' Artikula cena dokumentam: dokumenta cenrāža cena, kas ir spēkā tā datumā,
' dokumenta valūtā; bez cenrāža vai ja cenrādī šajā datumā nav artikula cenas
' (reģistrā tikko pievienots artikuls), artikula pašizmaksa dokumenta valūtā.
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

' Rindai tika izvēlēts artikuls: tā mērvienība, PVN kods un cena (vai vienības
' pašizmaksa), daudzums 1, ja tas nav norādīts, tad summas.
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

' Tika izvēlēts rēķins, ko maksājuma rinda apmaksā: tā kopsumma un partneris,
' ja maksājumam tāda nav.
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

' Jauna rinda: noliktavas rindas saņem dokumenta noliktavu un datumu.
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

' ---------------------------------------------------------------- galvene

' Apmaksas termiņš: dokumenta datums plus tā apmaksas nosacījuma dienas.
Private Sub SetDueDate()
    If Not HasField(DocData, "DueDate") Then Exit Sub
    If IsNull(DocData.Field("DocDate")) Or IsEmpty(DocData.Field("DocDate")) Then Exit Sub
    DocData.Field("DueDate") = DocData.Field("DocDate") + CLng(Nz(DocData.Field("GRTermPayment.Days")))
End Sub

' Jauns dokuments: šodienas datums, tā sērijas nākamais brīvais numurs, bāzes
' valūta, noklusējuma noliktava.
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

' Tika izvēlēts partneris: partnera valūta, apmaksas nosacījums un cenrādis,
' valūtas kurss, apmaksas termiņš, summas no jauna.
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

' Tika izvēlēta cita valūta: tās kurss, tad summas.
Public Function CurrencyChanged()
    CurrencyChanged = True
    SetRate
    RecomputeDocAmounts
End Function

' Cits datums: šīs dienas sērijas numurs (kamēr numurs ir piedāvātais), šīs
' dienas kurss, apmaksas termiņš, summas.
Public Function DocDateChanged()
    DocDateChanged = True
    If Trim(DocData.Field("DocNo") & "") = proposedNo And proposedNo <> "" Then ProposeDocNo
    SetRate
    SetDueDate
    RecomputeDocAmounts
End Function

' Cits apmaksas nosacījums: apmaksas termiņš.
Public Function TermChanged()
    TermChanged = True
    SetDueDate
End Function

' ---------------------------------------------------------------- numerācija

' Dokumenta veids: tā paša veids, citādi veids, kura indekss ir "QEL" un tabula
' (izejošie maksājumi: un "Out"); dokuments to pieņem.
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

' Dokumenta veida sērija, kas ir spēkā tā datumā, uz tās rindas (Nothing, ja
' tādas nav). Režīms 1 lasa, 2 lasa un raksta.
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

' Vai kādam citam tabulas dokumentam ir šis numurs.
Private Function NumberUsed(ByVal number)
    Dim same
    NumberUsed = False
    Set same = DocData.Server.OpenRecords(TableOf(), "", _
        "DocNo=" & Quoted(number) & " AND ID<>" & CLng(Nz(DocData.Field("ID"))), "ID", 1)
    If Not same Is Nothing Then NumberUsed = (same.RecordCount > 0)
End Function

' Dokumenta sērijas nākamais brīvais numurs: prefikss un pieci cipari, izlaižot
' numurus, kas ir citiem dokumentiem.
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

' Numurs, ko saņēma jaunais dokuments (toreiz tā sērijas nākamais brīvais); "",
' ja tas tika ievadīts vai nāca līdzi dokumentam.
Private proposedNo

' Jauns dokuments rāda savas sērijas nākamo brīvo numuru; saglabāšana to paņem,
' ja vien cits dokuments to pa to laiku nav paņēmis.
Private Sub ProposeDocNo()
    If Not HasField(DocData, "DocNo") Then Exit Sub
    proposedNo = NextDocNo()
    If proposedNo <> "" Then DocData.Field("DocNo") = proposedNo
End Sub

' Pirms saglabāšanas: dokuments bez numura vai ar piedāvāto numuru, ko cits
' dokuments saglabāja pirmais, paņem nākamo brīvo; kopsummas seko rindām.
Public Function Doc_Valid()
    Dim number
    Doc_Valid = True
    RecomputeTotals
    ' Dokumenta veids pirms ierakstīšanas (dokuments bez veida paņem savas
    ' tabulas veidu), lai tas tiktu saglabāts ar to neatkarīgi no tā, vai
    ' numurs ir ievadīts.
    DocTypeID
    number = Trim(DocData.Field("DocNo") & "")
    If number = "" Then
        DocData.Field("DocNo") = NextDocNo()
    ElseIf number = proposedNo Then
        If NumberUsed(number) Then DocData.Field("DocNo") = NextDocNo()
    End If
End Function

' Saglabāšanas iekšienē: numuram jābūt paša dokumenta numuram; sērijas numurs
' pārvieto sēriju tam garām.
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
