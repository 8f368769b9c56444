// Helper of the sheet's tests: saves an invoice through a document sheet and
// ends the program with SIGKILL halfway through writing its rows, after the
// header was written (the save's transaction is open):
//     qel_sheet_save_child <database> <invoice id>
// It prints "rows written: <n>" just before it dies.
#include "invoice_parts.h"

#include "client/data/dataglobals.h"
#include "client/data/sessions.h"
#include "client/document/document.h"
#include "client/header/qelheader.h"
#include "components/dataserver/access/users.h"
#include "shared/uistrings.h"

#include <QtWidgets/QApplication>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace qel;

namespace {

int fail(const char* what)
{
    std::fprintf(stderr, "save child: %s\n", what);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return fail("usage: qel_sheet_save_child <database> <invoice id>");
    UIStrings::InitUIStrings();
    // The demo's hashes here are of the cheapest cost: at the default one the
    // logon would make the password's hash again (64 MiB, two passes).
    ds::setPasswordCost(ds::PasswordCost::cheapest());
    auto session = QELDataGlobals::create();
    if (!session->LoadDB(QString::fromLocal8Bit(argv[1])))
        return fail("the database cannot be loaded");
    if (session->Logon(session->DataBase(), QStringLiteral("Admin"), QStringLiteral("demo"), session->DBType(), 0) != 0)
        return fail("the logon failed");
    Sessions::publish(session);
    installDocumentModel();

    SDObjectPtr data = SDObject::create();
    data->Init(QStringLiteral("SDInvoice"), session->Server(), 1);
    data->Load(QStringLiteral("ID"), QStringLiteral("ID=") + QString::fromLocal8Bit(argv[2]), true);

    sheettest::InvoiceRows* rows = nullptr;
    QELDocSheet sheet(nullptr, sheettest::invoiceRowsParts(&rows));
    sheet.DocOB()->setLayoutOB(sheettest::invoiceLayout());
    Variant none;
    sheet.Execute(QStringLiteral("Initialize"), none);
    sheet.InitLayout(Variant());
    sheet.show();
    if (!sheet.Init(data, Variant()))
        return fail("the sheet cannot show the invoice");
    QCoreApplication::processEvents();
    if (!sheet.docHead()->commitCellText(0, 1, QStringLiteral("KILLED")))
        return fail("the header refused the number");
    rows->count = 50;
    rows->beforeRow = [](int i) {
        if (i < 25)
            return;
        std::printf("rows written: %d\n", i);
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
    };
    sheet.Update(false, false);
    return fail("the save ended");
}
