/*
 * Creates layout objects from a class name and registers the same classes for creation by scripts.
 * The registered factories for layout objects call back into newLayoutObject, so a new class needs
 * both a branch there and an entry in the name list.
 */
#include "components/layout/layout.h"

namespace qel::layout {

std::shared_ptr<LayoutObject> newLayoutObject(const QString& className)
{
    const QString n = className.toCaseFolded();
    if (n == QLatin1String("cellinfo"))
        return CellInfo::make();
    if (n == QLatin1String("dsinfo"))
        return DSInfo::make();
    if (n == QLatin1String("browinfo"))
        return BrowInfo::make();
    if (n == QLatin1String("mdinfo"))
        return MDInfo::make();
    if (n == QLatin1String("sheetinfo"))
        return SheetInfo::make();
    if (n == QLatin1String("linkinfo"))
        return LinkInfo::make();
    if (n == QLatin1String("valueitems"))
        return ValueItems::make();
    // An unknown name gives a null pointer, not an error; DisplayArray is unknown here too and
    // gets its own factory below.
    return nullptr;
}

void registerLayoutClasses()
{
    static const char* const names[] = {CellInfo::ClassName, DSInfo::ClassName,    BrowInfo::ClassName,
                                        MDInfo::ClassName,   SheetInfo::ClassName, LinkInfo::ClassName,
                                        ValueItems::ClassName};
    for (const char* name : names) {
        const QString n = QString::fromLatin1(name);
        // The factory outlives the loop pass, so it holds its own copy of the name.
        ObjectFactory f = [n] { return ObjectPtr(newLayoutObject(n)); };
        registerProgId(n, f);
        registerProgId(QStringLiteral("QELLayout.") + n, f);
    }
    ObjectFactory display = [] { return ObjectPtr(DisplayArray::make()); };
    registerProgId(QString::fromLatin1(DisplayArray::ClassName), display);
    registerProgId(QStringLiteral("QELLayout.") + QString::fromLatin1(DisplayArray::ClassName), display);
}

}  // namespace qel::layout
