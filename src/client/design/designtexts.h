// The ids of the texts the report designer shows (the client's extra text
// table) and of the client's texts it shares.
#pragma once

namespace qel::design::text {

constexpr int Title = 1600;   // "%1 - Report Designer"
constexpr int FileMenu = 1601;
constexpr int EditMenu = 1602;
constexpr int InsertMenu = 1603;
constexpr int Redo = 1604;
constexpr int AlignLeft = 1605;
constexpr int AlignRight = 1606;
constexpr int AlignTop = 1607;
constexpr int AlignBottom = 1608;
constexpr int SameSize = 1609;
constexpr int Snap = 1610;
constexpr int ZoomIn = 1611;
constexpr int ZoomOut = 1612;
constexpr int InsertText = 1613;
constexpr int InsertFormula = 1614;
constexpr int InsertLine = 1615;
constexpr int InsertBox = 1616;
constexpr int InsertPicture = 1617;
constexpr int BandMenu = 1618;
constexpr int RemoveBand = 1619;
constexpr int AddGroup = 1620;
constexpr int RemoveGroup = 1621;
constexpr int ReportHeader = 1622;   // the seven band kinds in their stacking order
constexpr int Fields = 1629;
constexpr int Parameters = 1630;
constexpr int SpecialFields = 1631;
constexpr int PageNofM = 1632;
constexpr int PageNumber = 1633;
constexpr int Place = 1634;
constexpr int Size = 1635;
constexpr int Field = 1636;
constexpr int PictureFile = 1637;
constexpr int Font = 1638;
constexpr int Bold = 1639;
constexpr int Italic = 1640;
constexpr int Alignment = 1641;
constexpr int Left = 1642;   // Left, Centre, Right
constexpr int LineWidth = 1645;
constexpr int BandHeight = 1646;
constexpr int FormulaError = 1647;   // "Error at character %1: %2"
constexpr int NotSaved = 1648;       // the formulas that do not parse
constexpr int SaveChanges = 1649;    // "Save the changes to %1?"
// The report settings dialog.
// Special fields and element properties.
constexpr int PrintDate = 2200;
constexpr int UserName = 2201;
constexpr int CanGrow = 2202;
constexpr int SuppressIfEmpty = 2203;
constexpr int SuppressIfZero = 2204;
constexpr int Border = 2205;
constexpr int Colour = 2206;
constexpr int ChooseColour = 2207;
constexpr int NoColour = 2208;   // "\"%1\" is no colour of the form #rrggbb."
constexpr int SettingsMenu = 1770;
constexpr int SettingsTitle = 1771;   // "Report Settings - %1"
constexpr int PageTab = 1772;
constexpr int Paper = 1773;
constexpr int Orientation = 1774;
constexpr int Portrait = 1775;
constexpr int Landscape = 1776;
constexpr int MarginLeft = 1777;   // left, top, right, bottom
constexpr int GroupsTab = 1781;
constexpr int KeyFormula = 1782;
constexpr int NewPage = 1783;
constexpr int KeepTogether = 1784;
constexpr int TopN = 1785;
constexpr int ParameterName = 1786;   // the parameters' columns in their order, to LookupFilter
constexpr int LookupFilter = 1793;
constexpr int SelectionTab = 1794;
constexpr int AddRow = 1795;
constexpr int RemoveRow = 1796;
constexpr int GroupFault = 1797;           // "Group %1: %2"
constexpr int ParameterNameFault = 1798;
constexpr int ParameterTypes = 1799;       // the five types, separated by ";"

// The client's own texts.
constexpr int Save = 6;
constexpr int Format = 17;
constexpr int Text = 37;
constexpr int Formula = 69;
constexpr int Delete = 142;
constexpr int Copy = 145;
constexpr int Paste = 147;
constexpr int Preview = 213;   // "Print Pre&view"
constexpr int PreviewRecord = 1800;   // "Preview &Record..."
constexpr int ChooseRecord = 1801;    // the record picker's prompt
constexpr int NoRecords = 1802;       // the type has no record the user may read
constexpr int Undo = 219;
constexpr int Unreadable = 794;   // "Could not load modified report."
constexpr int Close = 1032;

}  // namespace qel::design::text
