// The descriptor of an installed plug-in: "<name>.qelplugin", an INI file
// (read through clsIniFile) in a plug-in folder:
//
//   [Plugin]
//   Name=qel-csv-articles
//   Kind=5                      ; 3 export, 4 import, 5 external article source
//   Types=GRArticle             ; comma-separated object types or tags
//   Program=qel-csv-articles    ; a file in the descriptor's folder
//   Arguments=--strict          ; optional, split like a command line, no shell
//   Protocol=1.0
//   Description=Price list (CSV)        ; the fallback text
//   Description.et=Hinnakiri (CSV)      ; per language: en, et, lv, fi
//   FileFilter=CSV files|*.csv  ; import: the open dialog's file type
//   FileMask=CSV files|*.csv    ; export: the save dialog's file type
//   AskFolder=0                 ; ask for a folder instead of a file
//   Timeout=60                  ; seconds of silence allowed (optional)
//
// The program is always the descriptor's own folder's file: a descriptor
// naming a path outside its folder is not loaded. Folders searched, in
// order: those of QEL_PLUGIN_PATH (separated by ":"), the program's plug-in
// folder (<program>/../lib/qel/plugins), the user's data folder
// (<data>/QEL60DB/Plugins). A name found twice is taken from the first.
#pragma once

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace qel {

// Kinds of plug-ins.
namespace plugkind {
constexpr int Any = -1;
constexpr int Export = 3;
constexpr int Import = 4;
constexpr int ExtArticle = 5;
}  // namespace plugkind

struct PlugInDescriptor {
    QString name;
    int kind = 0;
    QStringList types;
    QString program;          // absolute path, inside folder
    QStringList arguments;
    QString protocol;
    QMap<QString, QString> descriptions;   // "1" fallback, "3" English, "4", "6", "8"
    QString fileFilter;
    QString fileMask;
    bool askFolder = false;
    int timeoutSeconds = 60;
    QString folder;           // the descriptor's folder
    QString file;             // the descriptor's path

    // The description in a language (code 3..8), else "1", else "".
    QString description(int language) const;
};

// Reads one descriptor; nullopt when it lacks a name, a known kind or a
// program inside its folder.
std::optional<PlugInDescriptor> readPlugInDescriptor(const QString& path);

// The plug-in folders in search order (existing or not).
QStringList plugInFolders();

// The descriptors of the folders, in folder order and by file name within a
// folder; a name found again later is passed over.
std::vector<PlugInDescriptor> findPlugInDescriptors(const QStringList& folders = plugInFolders());

}  // namespace qel
