/*
 * Holds the descriptions of the server's errors and builds the texts that users and callers see.
 * Errors raised by number go through fail(), which looks the number up in one table, joins its
 * meaning with a detail and throws. The other functions only return a sentence in the user's
 * language and throw nothing, so the caller decides what to do with it. They share one convention:
 * six texts in the order of the language numbers 3 to 8, with English standing in for any other
 * number.
 */
#include "components/dataserver/core/errors.h"

namespace qel::ds {

// The list is built on the first call and lives until the program ends, so references and pointers
// into it stay valid and are never to be freed by a caller.
const std::vector<ErrorInfo>& errorTable()
{
    // The meaning of an entry becomes the start of the description that fail() throws, so
    // rewording it changes what callers see. Keep it within Latin-1, because fail() decodes it as
    // such; the translated texts further down are UTF-8 instead.
    static const std::vector<ErrorInfo> table = {
        {err::BadDatabaseUserOrPassword, "BadDatabaseUserOrPassword", "Invalid database, user or password",
         "Connect: unknown user, wrong password, disabled user, or a file that is not a QEL database. The logon "
         "window and the administration program show their 'Invalid database, user or password' text. An unknown "
         "user and a wrong password give exactly the same error."},
        {err::StructureOutOfDate, "StructureOutOfDate", "Database structure is out of date",
         "Connect: the structure is missing (new, empty file; with the create flag) or older than this server. "
         "The connection stays open so that CreateQELDatabase, CreateQELSystem and CreateQELQueries can create "
         "or upgrade it; the client's logon offers to create, the administration program to upgrade."},
        {err::RightsFileNotFound, "RightsFileNotFound", "User-rights file not found",
         "Known to the logon window; not raised by this server (users live inside the database)."},
        {err::OpenFailed, "OpenFailed", "The database cannot be opened",
         "Connect: the file does not exist (without the create flag) or cannot be read. The logon window shows "
         "the database name, this description and 'Use QEL Administrator to create new database'."},
        {err::ClientOutOfDate, "ClientOutOfDate", "QEL client software is out of date",
         "Connect: the database was made or upgraded by a newer program than this one."},
        {err::DuplicateUsers, "DuplicateUsers", "Duplicate users",
         "Known to the logon window and the administration program (logged on, the user has another session). "
         "Not raised by this server: a session mark left behind by a crashed program would lock the user out; "
         "the client makes its own single-session check."},
        {err::DatabaseLocked, "DatabaseLocked", "The database is locked by an administrator",
         "Connect while the database is locked (named operation Lock): administrators are logged on and get this "
         "number as a notice; every other user is refused."},
        {err::CannotWrite, "CannotWrite", "The database cannot be written: the file is read-only or in use",
         "Any write when the file is read-only or another program holds its lock longer than the wait allows; "
         "the database stays as it was. The upgrade reconnect stops on it."},
        {err::NoRows, "NoRows", "No rows", "Record caches: reading rows of an empty set."},
        {err::RecordDeleted, "RecordDeleted", "The record was deleted by another user",
         "Update and delete of a row that no longer exists (or that the user's row filter no longer shows). The "
         "error dialog shows its own notice for it."},
        {err::RecordChanged, "RecordChanged", "The record was changed by another user since it was read",
         "Record caches: a save or delete of a row whose stored values differ from those the cache read; nothing "
         "of the save is written. Re-read the row (Refresh) and repeat the change."},
        {err::RuleRefused, "RuleRefused", "The record cannot be saved or deleted",
         "A rule of the database refuses the write: a unique key, a required value, or other rows that refer to "
         "the record (a register row that documents or other registers name; that description is in the "
         "user's language and names the referring table). The record commands show the description unchanged."},
        {err::CommandError, "CommandError", "Errors in the SQL statement or condition",
         "Execute, filters, orders and conditions that the SQL translator cannot parse (with the position and "
         "the token). Nothing is run."},
        {err::NoSuchColumn, "NoSuchColumn", "The column does not exist",
         "A statement, condition, field list or write naming a column the table does not have; the password "
         "hashes of QELUser are no column to any caller."},
        {err::UnknownObjectType, "UnknownObjectType", "Unknown object type or table",
         "Any operation or statement naming a table or object type that the database does not have. "
         "OpenRecords answers Nothing instead."},
        {err::LiteralTypeMismatch, "LiteralTypeMismatch", "A literal does not convert to the type of its column",
         "Statements and conditions comparing a column with a value of another kind."},
        {err::NotSupported, "NotSupported", "The statement cannot be expressed on this database",
         "Valid SQL of the suite that the database kind has no form for."},
        {err::WrongValueType, "WrongValueType", "A value does not fit the type of its column",
         "Saving a row; the grid writes a diagnostic dump for it."},
        {err::ValueOverflow, "ValueOverflow", "A value is too long or too large for its column",
         "Saving a row; the grid writes a diagnostic dump for it."},
        {err::UnknownOperation, "UnknownOperation", "Unknown named operation",
         "RunFunction, RunProcedure, Execute and the named user operations with a name the server does not "
         "know."},
        {err::PermissionDenied, "PermissionDenied", "No permission",
         "A read or write that the user's rights do not allow, and administrator-only operations run by other "
         "users. A failure to read the rights denies as well."},
        {err::NotConnected, "NotConnected", "Not connected to a database",
         "Any database operation before Connect or after Disconnect."},
        {err::SqlNotAvailable, "SqlNotAvailable", "SQL text cannot be run here",
         "SQL text or a condition given by a caller while the SQL translator cannot handle it."},
        {err::TransactionState, "TransactionState", "No transaction is open",
         "CommitTrans, RollbackTrans, CommitLog and RollbackLog without a matching begin."},
        {err::BadArgument, "BadArgument", "Invalid argument",
         "An argument of the wrong kind: an empty user name, a missing parameters object, a bad property "
         "value."},
        {err::DatabaseBusy, "DatabaseBusy", "The database is busy: another program is writing it; try again",
         "A read (also the first read of Connect) while another program holds an SQLite file's lock longer than "
         "the wait allows. Happens only to files that keep the rollback journal (a network file system, a "
         "read-only file); in WAL mode readers never wait. Nothing was read; the caller may try again."},
        {err::SchemaDefinition, "SchemaDefinition", "The schema definition is faulty",
         "The built-in schema definition does not parse; a program fault, found by the tests."},
    };
    return table;
}

// Walks the table from the top and answers the first entry with the number, so an entry repeating
// an earlier number would never be found. The pointer belongs to the table.
const ErrorInfo* findError(int32_t number)
{
    for (const ErrorInfo& e : errorTable())
        if (e.number == number)
            return &e;
    // An unknown number is no failure here: fail() relies on the null pointer to choose another
    // source for its text.
    return nullptr;
}

// Words the refusal to delete a row that other rows refer to. The table's name is put in exactly
// as given, so a caller wanting a readable title has to pass that title.
QString referencedRowText(int language, const QString& referringTable)
{
    // The position in the array is the language, so the order must not change and a new text
    // belongs at the end, together with a wider range in the index below. Each text needs its %1,
    // or the table would go unnamed in that language.
    static const char* const texts[] = {
        "The record cannot be deleted: records of %1 refer to it.",          // 3
        "Kirjet ei saa kustutada: sellele viitavad tabeli %1 kirjed.",       // 4
        "Запись нельзя удалить: на неё ссылаются записи таблицы %1.",       // 5
        "Ierakstu nevar dzēst: uz to atsaucas tabulas %1 ieraksti.",        // 6
        "Įrašo negalima ištrinti: į jį nurodo lentelės %1 įrašai.",         // 7
        "Tietuetta ei voi poistaa: taulun %1 tietueet viittaavat siihen.",   // 8
    };
    // Maps 3..8 to 0..5: language 4 gives index 1, the Estonian text. The range is tested first,
    // so 2 or 9 reads index 0 and not outside the array.
    const int at = language >= 3 && language <= 8 ? language - 3 : 0;
    // The texts hold letters outside Latin-1, so they must be decoded as UTF-8; read as Latin-1,
    // each Cyrillic letter would become two wrong characters.
    return QString::fromUtf8(texts[at]).arg(referringTable);
}

// Only words the message: the length of the mark is not tested here. The limit is passed in as
// most, so the sentence names whatever limit the caller applies.
QString sessionMarkTooLongText(int language, int most)
{
    static const char* const texts[] = {
        "The session mark is too long: at most %1 characters are kept.",              // 3
        "Seansi märge on liiga pikk: säilitatakse kuni %1 märki.",                     // 4
        "Отметка сеанса слишком длинная: сохраняется не более %1 символов.",          // 5
        "Sesijas atzīme ir pārāk gara: tiek saglabātas ne vairāk kā %1 rakstzīmes.",  // 6
        "Seanso žymė per ilga: saugoma ne daugiau kaip %1 simbolių.",                 // 7
        "Istunnon merkintä on liian pitkä: siitä säilytetään enintään %1 merkkiä.",   // 8
    };
    const int at = language >= 3 && language <= 8 ? language - 3 : 0;
    // The number is written in plain decimal digits: most = 40 in English gives "at most 40
    // characters are kept."
    return QString::fromUtf8(texts[at]).arg(most);
}

// Picks a text in two steps, first the array for the reason and then the language within it. Each
// array therefore needs all six languages in the same order, as one index serves them all.
QString functionRefusalText(int language, FunctionRefusal why, const QString& function, const QString& type)
{
    // In all three arrays %1 is the function and %2 the type, whichever comes first in the
    // sentence. A translation may reorder the markers freely but must not swap their meaning.
    static const char* const notOfType[] = {
        "The object type %2 has no function %1.",
        "Objektitüübil %2 ei ole funktsiooni %1.",
        "У типа объектов %2 нет функции %1.",
        "Objektu tipam %2 nav funkcijas %1.",
        "Objektų tipas %2 neturi funkcijos %1.",
        "Objektityypillä %2 ei ole funktiota %1.",
    };
    static const char* const notAvailable[] = {
        "The function %1 of %2 is not available in this version of the program.",
        "Objektitüübi %2 funktsioon %1 ei ole programmi selles versioonis saadaval.",
        "Функция %1 типа %2 недоступна в этой версии программы.",
        "Objektu tipa %2 funkcija %1 šajā programmas versijā nav pieejama.",
        "Objektų tipo %2 funkcija %1 šioje programos versijoje neprieinama.",
        "Objektityypin %2 funktio %1 ei ole käytettävissä tässä ohjelman versiossa.",
    };
    static const char* const typeMissing[] = {
        "The function %1 cannot run: this database has no document type %2.",
        "Funktsiooni %1 ei saa käivitada: selles andmebaasis puudub dokumendiliik %2.",
        "Функцию %1 нельзя выполнить: в этой базе данных нет типа документов %2.",
        "Funkciju %1 nevar izpildīt: šajā datubāzē nav dokumentu tipa %2.",
        "Funkcijos %1 negalima vykdyti: šioje duomenų bazėje nėra dokumentų tipo %2.",
        "Funktiota %1 ei voi suorittaa: tässä tietokannassa ei ole asiakirjatyyppiä %2.",
    };
    const int at = language >= 3 && language <= 8 ? language - 3 : 0;
    // The last array is also the fallback: a reason added to FunctionRefusal without a branch here
    // would be reported as a missing document type.
    const char* const* texts = why == FunctionRefusal::NotOfType      ? notOfType
                               : why == FunctionRefusal::NotAvailable ? notAvailable
                                                                      : typeMissing;
    // Both values go in with one call, which replaces the markers in a single pass. With two
    // chained calls, a function name that itself contained "%2" would have the type put into it.
    return QString::fromUtf8(texts[at]).arg(function, type);
}

// Works as functionRefusalText() does, with one value for the sentence. What that value means
// depends on the reason: the table concerned for a missing right, the record itself for a system
// record.
QString mergeRefusalText(int language, MergeRefusal why, const QString& what)
{
    static const char* const noDeleteRight[] = {
        "The records cannot be merged - you may not delete records of %1.",
        "Kirjeid ei saa ühendada - teil ei ole õigust kustutada tabeli %1 kirjeid.",
        "Записи нельзя объединить - у вас нет права удалять записи таблицы %1.",
        "Ierakstus nevar apvienot - jums nav tiesību dzēst tabulas %1 ierakstus.",
        "Įrašų negalima sujungti - jūs neturite teisės trinti lentelės %1 įrašų.",
        "Tietueita ei voi yhdistää - sinulla ei ole oikeutta poistaa taulun %1 tietueita.",
    };
    static const char* const noChangeRight[] = {
        "The records cannot be merged - you may not change records of %1.",
        "Kirjeid ei saa ühendada - teil ei ole õigust muuta tabeli %1 kirjeid.",
        "Записи нельзя объединить - у вас нет права изменять записи таблицы %1.",
        "Ierakstus nevar apvienot - jums nav tiesību mainīt tabulas %1 ierakstus.",
        "Įrašų negalima sujungti - jūs neturite teisės keisti lentelės %1 įrašų.",
        "Tietueita ei voi yhdistää - sinulla ei ole oikeutta muuttaa taulun %1 tietueita.",
    };
    static const char* const systemRecord[] = {
        "The records cannot be merged - %1 is a system record.",
        "Kirjeid ei saa ühendada - %1 on süsteemne kirje.",
        "Записи нельзя объединить - %1 является системной записью.",
        "Ierakstus nevar apvienot - %1 ir sistēmas ieraksts.",
        "Įrašų negalima sujungti - %1 yra sistemos įrašas.",
        "Tietueita ei voi yhdistää - %1 on järjestelmätietue.",
    };
    static const char* const notAvailable[] = {
        "The records cannot be merged - merging is not available in this program.",
        "Kirjeid ei saa ühendada - ühendamine ei ole selles programmis saadaval.",
        "Записи нельзя объединить - объединение недоступно в этой программе.",
        "Ierakstus nevar apvienot - apvienošana šajā programmā nav pieejama.",
        "Įrašų negalima sujungti - sujungimas šioje programoje neprieinamas.",
        "Tietueita ei voi yhdistää - yhdistäminen ei ole käytettävissä tässä ohjelmassa.",
    };
    const int at = language >= 3 && language <= 8 ? language - 3 : 0;
    // A reason without a branch of its own ends in the text that merging is not available, so a
    // new MergeRefusal value needs both an array and a branch.
    const char* const* texts = why == MergeRefusal::NoDeleteRight   ? noDeleteRight
                               : why == MergeRefusal::NoChangeRight ? noChangeRight
                               : why == MergeRefusal::SystemRecord  ? systemRecord
                                                                    : notAvailable;
    return QString::fromUtf8(texts[at]).arg(what);
}

// Does not return: every path ends in the throw, so code after a call is not reached. The
// description thrown is in English as far as the table supplies it; a translated sentence can only
// come in through detail.
void fail(int32_t number, const QString& detail)
{
    const ErrorInfo* info = findError(number);
    // A number outside the table takes its text from standardDescription(), so other error numbers
    // can be raised through here too.
    QString text = info ? QString::fromLatin1(info->meaning) : standardDescription(number);
    // The detail follows the general text after a colon: OpenFailed with the detail "sales.db"
    // gives "The database cannot be opened: sales.db". If there is no general text the detail
    // stands alone, without a leading colon, and an empty detail leaves the general text
    // unchanged.
    if (!detail.isEmpty())
        text = text.isEmpty() ? detail : text + QStringLiteral(": ") + detail;
    // The number is passed on as given, even when the table does not know it, so a caller can tell
    // errors apart by number and need not read the text.
    throw Error(number, errorSource(), text);
}

}  // namespace qel::ds
