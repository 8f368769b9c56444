#include "client/runtime/runtimetexts.h"

#include "shared/uistrings.h"

namespace qel {

namespace {

struct RuntimeTextRow {
    const char* english;
    const char* estonian;
    const char* latvian;
    const char* finnish;
};

// In the order of RuntimeTextId.
const RuntimeTextRow kRuntimeTexts[] = {
    {"QEL Problem Report", "QEL-i probleemiaruanne", "QEL problēmu ziņojums", "QEL-ongelmaraportti"},
    {"This is everything the report contains. Nothing is sent automatically: save it as a text file and send the "
     "file to your support.",
     "Siin on kõik, mida aruanne sisaldab. Midagi ei saadeta automaatselt: salvestage aruanne tekstifailina ja "
     "saatke fail oma kasutajatoele.",
     "Šeit ir viss, ko satur ziņojums. Nekas netiek nosūtīts automātiski: saglabājiet ziņojumu kā teksta failu un "
     "nosūtiet failu savam atbalsta dienestam.",
     "Tässä on kaikki, mitä raportti sisältää. Mitään ei lähetetä automaattisesti: tallenna raportti "
     "tekstitiedostoksi ja lähetä tiedosto tukeesi."},
    {"What were you doing when the problem occurred?", "Mida te tegite, kui probleem tekkis?",
     "Ko jūs darījāt, kad radās problēma?", "Mitä olit tekemässä, kun ongelma ilmeni?"},
    {"&Save as...", "&Salvesta...", "&Saglabāt...", "&Tallenna..."},
    {"&Close", "S&ulge", "&Aizvērt", "&Sulje"},
    {"The report was saved to %1", "Aruanne salvestati faili %1", "Ziņojums saglabāts failā %1",
     "Raportti tallennettiin tiedostoon %1"},
    {"The report could not be saved to %1", "Aruannet ei õnnestunud salvestada faili %1",
     "Ziņojumu neizdevās saglabāt failā %1", "Raporttia ei voitu tallentaa tiedostoon %1"},
    {"QEL did not end normally the last time it ran (%1).\r\n\r\nDo you want to create a problem report?",
     "QEL ei lõpetanud eelmisel korral tööd normaalselt (%1).\r\n\r\nKas soovite koostada probleemiaruande?",
     "QEL iepriekšējā reizē nebeidza darbu normāli (%1).\r\n\r\nVai vēlaties izveidot problēmu ziņojumu?",
     "QEL ei päättynyt normaalisti edellisellä kerralla (%1).\r\n\r\nHaluatko luoda ongelmaraportin?"},
};

}  // namespace

QString RuntimeText(RuntimeTextId id, const QStringList& args)
{
    const auto index = std::size_t(id);
    if (index >= sizeof(kRuntimeTexts) / sizeof(kRuntimeTexts[0]))
        return QString();
    const RuntimeTextRow& row = kRuntimeTexts[index];
    const char* text = row.english;
    switch (UIStrings::UILanguage()) {
    case lang::Estonian: text = row.estonian; break;
    case lang::Latvian: text = row.latvian; break;
    case lang::Finnish: text = row.finnish; break;
    default: break;
    }
    if (!text || !*text)
        text = row.english;
    return UIStrings::substitute(QString::fromUtf8(text), args);
}

}  // namespace qel
