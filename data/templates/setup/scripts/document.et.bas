' Malli dokumentide vormiskript: ridade summad ja kogusummad, partneri
' vaikeväärtused, valuutakurss, maksetähtaeg ja järgmine vaba dokumendinumber.
'
' Dokumendi kirje on DocData; selle read on ridade lehe kirjed, mida skriptid
' tunnevad lehe lingi nime järgi (SDInvoiceRow, PDOrderRow, DDStoreDRow,
' VDVoucherRow, ...). Lahtrid käivitavad oma Valid-omaduses nimetatud
' käsitlejad; dokumendi leht käivitab enne salvestamist Doc_Valid ja tehingu
' sees Doc_OnUpdate; NewDocument ja NewRow alustavad uusi kirjeid.
'
' Summad: rea netosumma on kogus x hind miinus allahindlus, selle käibemaks
' netosumma korda rea käibemaksukoodi määr, selle baassumma netosumma korda
' valuutakurss; laoread on kogus x ühiku omahind; makseread on makstud summa.
' Summad arvutatakse Double-tüübis ja ümardatakse sentideni, pool nullist
' eemale. Dokumendi kogusumma on ridade summa (neto ja käibemaks),
' baaskogusumma kogusumma korda valuutakurss.

' ---------------------------------------------------------------- abifunktsioonid

' Summa sentideni ümardatuna, pool nullist eemale (kahendmurdude müra alla
' sendi miljondiku ei loe).
Private Function RoundMoney(ByVal x)
    Dim t
    t = CDbl(Format(Abs(x) * 100, "0.000000"))
    t = Int(t + 0.5) / 100
    If x < 0 Then t = -t
    RoundMoney = CCur(t)
End Function

' Null ja Empty kui 0.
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

' Kas kirjel on selle nimega väli (ka siis, kui see ei seisa ühelgi real).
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

' Dokumendi ridade lehe kirjed (Nothing, kui tal seda pole).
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

' Dokumendi tabel (objekti tüüp): SDInvoice, VDBank, ...
Private Function TableOf()
    TableOf = DocData.TableName
End Function

' Teate tekst kasutaja keeles (3 inglise, 4 eesti, 6 läti, 8 soome).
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

' Tekst programmi SQL-i literaalina.
Private Function Quoted(ByVal text)
    Quoted = "'" & Replace(text, "'", "''") & "'"
End Function

' ---------------------------------------------------------------- valuuta

' Baasvaluuta ID (suvand GRCurrency/BaseCurrency).
Private Function BaseCurrency()
    On Error Resume Next
    BaseCurrency = 0
    BaseCurrency = CLng(Nz(DocData.Connection.ReadOption(0, "GRCurrency", "BaseCurrency", 0)))
End Function

' Valuuta kurss baasvaluutas antud päeval: selle kurssidest viimane sel päeval
' või enne seda, muidu selle fikseeritud kurss; baasvaluuta puhul 1; 0, kui
' ühtki kurssi ei teata.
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

' Dokumendi valuutakurss (1, kui seda pole).
Private Function HeadRate()
    HeadRate = 1
    If HasField(DocData, "ExchangeRate") Then
        If CDbl(Nz(DocData.Field("ExchangeRate"))) <> 0 Then HeadRate = CDbl(DocData.Field("ExchangeRate"))
    End If
End Function

' Dokumendi valuuta kurss dokumendi kuupäeval.
Private Sub SetRate()
    Dim rate
    If Not HasField(DocData, "ExchangeRate") Then Exit Sub
    rate = RateOf(DocData.Field("IDGRCurrency"), DocData.Field("DocDate"))
    If rate <> 0 Then DocData.Field("ExchangeRate") = rate
End Sub

' ---------------------------------------------------------------- read

' Rea käibemaksumäär protsentides.
Private Function TaxRate(ByVal rows)
    TaxRate = 0
    If CLng(Nz(rows.Field("IDGRTax"))) <> 0 Then TaxRate = CDbl(Nz(rows.Field("GRTax.Rate")))
End Function

' Kas jooksev rida on märgitud kustutatuks.
Private Function RowDeleted(ByVal rows)
    On Error Resume Next
    RowDeleted = False
    RowDeleted = CBool(rows.GetProp(16))
End Function

' Jooksva rea summad.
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

' Kas ridade tabel kleebib ridu: kogusummad arvutatakse siis üks kord, pärast
' viimast rida (Doc_AfterPaste), mitte iga rea järel.
Private Function PastingRows()
    On Error Resume Next
    PastingRows = False
    PastingRows = (Doc.Variables("@PastingRows") = True)
End Function

' Dokumendi kogusummad selle ridadest: käibemaks ja kogusumma dokumendi
' valuutas, kogusumma baasvaluutas. Laodokument, mille read toovad kaupa lattu,
' summeerib need read (tootmine: mis valmistati).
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

' Iga rea summad uuesti, seejärel kogusummad (pärast seda, kui valuutakurss või
' read tervikuna muutusid).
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

' Read kleebiti: kõigi nende kogusummad.
Public Function Doc_AfterPaste()
    Doc_AfterPaste = RecomputeTotals()
End Function

' Read kustutati või taastati: allesjäänud ridade kogusummad.
Public Function Doc_RowsChanged()
    Doc_RowsChanged = RecomputeTotals()
End Function

Public Function AdjustAllAmounts()
    AdjustAllAmounts = RecomputeDocAmounts()
End Function

' Valuutakurssi kontrolliti või muudeti päises.
Public Function Doc_ChangeCurRate()
    Doc_ChangeCurRate = RecomputeDocAmounts()
End Function

' Rea kogus, hind, allahindlus, käibemaksukood või summa muutus.
Public Function RowChanged()
    Dim rows
    RowChanged = True
    Set rows = RowsData()
    If rows Is Nothing Then Exit Function
    ComputeRow rows
    RecomputeTotals
End Function

' Artikli omahind dokumendi valuutas.
Private Function CostPrice(ByVal rows, ByVal docCurrency)
    Dim p
    p = Nz(rows.Field("GRArticle.Cost"))
    If docCurrency = BaseCurrency() Then
        CostPrice = CCur(p)
    Else
        CostPrice = RoundMoney(CDbl(p) / HeadRate())
    End If
End Function

' Artikli hind dokumendi jaoks: dokumendi hinnakirja hind, mis kehtib dokumendi
' kuupäeval, dokumendi valuutas; ilma hinnakirjata või kui hinnakirjas pole sel
' kuupäeval artikli hinda (registrisse äsja lisatud artikkel), artikli omahind
' dokumendi valuutas.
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

' Reale valiti artikkel: selle ühik, käibemaksukood ja hind (või ühiku
' omahind), kogus 1, kui seda pole antud, seejärel summad.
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

' Valiti arve, mida makserida tasub: selle kogusumma ja partner, kui maksel
' seda pole.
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

' Uus rida: laoread saavad dokumendi lao ja kuupäeva.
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

' ---------------------------------------------------------------- päis

' Maksetähtaeg: dokumendi kuupäev pluss selle maksetingimuse päevad.
Private Sub SetDueDate()
    If Not HasField(DocData, "DueDate") Then Exit Sub
    If IsNull(DocData.Field("DocDate")) Or IsEmpty(DocData.Field("DocDate")) Then Exit Sub
    DocData.Field("DueDate") = DocData.Field("DocDate") + CLng(Nz(DocData.Field("GRTermPayment.Days")))
End Sub

' Uus dokument: tänane kuupäev, selle seeria järgmine vaba number, baasvaluuta,
' vaikeladu.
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

' Valiti partner: partneri valuuta, maksetingimus ja hinnakiri, valuuta kurss,
' maksetähtaeg, summad uuesti.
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

' Valiti teine valuuta: selle kurss, seejärel summad.
Public Function CurrencyChanged()
    CurrencyChanged = True
    SetRate
    RecomputeDocAmounts
End Function

' Teine kuupäev: selle päeva seeria number (kuni number on pakutud number),
' selle päeva kurss, maksetähtaeg, summad.
Public Function DocDateChanged()
    DocDateChanged = True
    If Trim(DocData.Field("DocNo") & "") = proposedNo And proposedNo <> "" Then ProposeDocNo
    SetRate
    SetDueDate
    RecomputeDocAmounts
End Function

' Teine maksetingimus: maksetähtaeg.
Public Function TermChanged()
    TermChanged = True
    SetDueDate
End Function

' ---------------------------------------------------------------- numeratsioon

' Dokumendi liik: selle oma, muidu liik, mille indeks on "QEL" ja tabel
' (väljaminevad maksed: ja "Out"); dokument võtab selle.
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

' Dokumendi liigi seeria, mis kehtib dokumendi kuupäeval, selle real (Nothing,
' kui seda pole). Režiim 1 loeb, 2 loeb ja kirjutab.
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

' Kas mõnel teisel tabeli dokumendil on see number.
Private Function NumberUsed(ByVal number)
    Dim same
    NumberUsed = False
    Set same = DocData.Server.OpenRecords(TableOf(), "", _
        "DocNo=" & Quoted(number) & " AND ID<>" & CLng(Nz(DocData.Field("ID"))), "ID", 1)
    If Not same Is Nothing Then NumberUsed = (same.RecordCount > 0)
End Function

' Dokumendi seeria järgmine vaba number: eesliide ja viis numbrikohta, jättes
' vahele numbrid, mis on teistel dokumentidel.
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

' Number, mille uus dokument sai (tollal selle seeria järgmine vaba); "", kui
' see sisestati või tuli dokumendiga kaasa.
Private proposedNo

' Uus dokument näitab oma seeria järgmist vaba numbrit; salvestamine võtab
' selle, kui mõni teine dokument pole seda vahepeal võtnud.
Private Sub ProposeDocNo()
    If Not HasField(DocData, "DocNo") Then Exit Sub
    proposedNo = NextDocNo()
    If proposedNo <> "" Then DocData.Field("DocNo") = proposedNo
End Sub

' Enne salvestamist: numbrita dokument või pakutud numbriga dokument, mille
' mõni teine dokument salvestas varem, võtab järgmise vaba; kogusummad järgivad
' ridu.
Public Function Doc_Valid()
    Dim number
    Doc_Valid = True
    RecomputeTotals
    ' Dokumendi liik enne kirjutamist (liigita dokument võtab oma tabeli oma),
    ' et see salvestataks koos liigiga, olenemata sellest, kas number
    ' sisestati.
    DocTypeID
    number = Trim(DocData.Field("DocNo") & "")
    If number = "" Then
        DocData.Field("DocNo") = NextDocNo()
    ElseIf number = proposedNo Then
        If NumberUsed(number) Then DocData.Field("DocNo") = NextDocNo()
    End If
End Function

' Salvestamise sees: number peab olema dokumendi oma; seeria number viib seeria
' sellest mööda.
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
