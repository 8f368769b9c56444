/*
 * Works in two steps joined by a style name: rowStyleName reduces a row's flags to a name, and
 * lookOfStyle turns a name into colours and font marks. compareTreePath yields the treepos values
 * that RowState carries, and StyleColours::program fetches the configured colours. An empty name
 * from rowStyleName matches no style, so lookOfStyle answers it with nullopt.
 */
#include "client/grid/gridstyle.h"

#include "client/document/cellstyles.h"

namespace qel::grid {

QString rowStyleName(const RowState& row)
{
    QString code;
    // The tree position outranks the flags: an invalid or added row outside the branch is still
    // dark, and only deletion shows.
    if (row.treeMode && (row.treePos == treepos::Elsewhere || row.treePos == treepos::NoNode))
        return row.deleted ? stylename::NormalDarkDel : stylename::NormalDark;
    if (row.treeMode && row.treePos == treepos::Below)
        return row.deleted ? stylename::NormalDimDel : stylename::NormalDim;
    // Letters are added in the fixed order E, D, A, so each combination has one spelling for the
    // comparisons below; an invalid, added row gives "EA".
    if (!row.valid)
        code += QLatin1Char('E');
    if (row.deleted)
        code += QLatin1Char('D');
    if (row.added)
        code += QLatin1Char('A');
    if (code == QLatin1String("E"))
        return stylename::Error;
    if (code == QLatin1String("ED"))
        return stylename::ErrDeleted;
    if (code == QLatin1String("EA"))
        return stylename::ErrAdded;
    if (code == QLatin1String("EDA"))
        return stylename::ErrDelAdded;
    if (code == QLatin1String("D"))
        return stylename::Deleted;
    if (code == QLatin1String("DA"))
        return stylename::DelAdded;
    if (code == QLatin1String("A"))
        return stylename::Added;
    return row.whenFalse ? stylename::Locked : QString();
}

int compareTreePath(const QString& selectedPath, const QString& rowPath)
{
    // Tested before the row's path, so with no node selected even a row without a node counts as
    // Same.
    if (selectedPath.isEmpty())
        return treepos::Same;
    if (rowPath.isEmpty())
        return treepos::NoNode;
    // The closing "#" makes keys match whole: "1#2#" is no prefix of "1#23#", though "1#2" is one
    // of "1#23". It is a prefix of "1#2#5#", which is Below. Ancestors of the selected node come
    // out as Elsewhere.
    const QString s = selectedPath + QLatin1Char('#');
    const QString r = rowPath + QLatin1Char('#');
    if (r.compare(s, Qt::CaseInsensitive) == 0)
        return treepos::Same;
    if (r.size() > s.size() && r.startsWith(s, Qt::CaseInsensitive))
        return treepos::Below;
    return treepos::Elsewhere;
}

StyleColours StyleColours::program()
{
    // The colours are copied, so a later change of the settings needs another call.
    const cellstyle::CellStyles& styles = cellstyle::CellStyles::program();
    StyleColours c;
    c.error = cellstyle::fromWinColor(styles.errorColor());
    c.required = cellstyle::fromWinColor(styles.requiredColor());
    c.alternate = cellstyle::fromWinColor(styles.alternateColor());
    return c;
}

std::optional<CellLook> lookOfStyle(const QString& name, const StyleColours& colours, const QPalette& palette)
{
    auto is = [&](const QString& n) { return name.compare(n, Qt::CaseInsensitive) == 0; };
    const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
    CellLook look;
    // An empty look says the style is known and changes nothing, unlike the nullopt for an unknown
    // name.
    if (is(stylename::Normal) || is(stylename::Linked) || is(stylename::Added))
        return look;
    if (is(stylename::Hidden) || is(stylename::NormalDark) || is(stylename::NormalDarkDel)) {
        look.back = palette.color(QPalette::Dark);
        look.strike = is(stylename::NormalDarkDel);
        return look;
    }
    if (is(stylename::NormalDim) || is(stylename::NormalDimDel)) {
        look.back = palette.color(QPalette::Button);
        look.strike = is(stylename::NormalDimDel);
        return look;
    }
    if (is(stylename::Locked)) {
        look.fore = grey;
        return look;
    }
    if (is(stylename::Error) || is(stylename::ErrAdded) || is(stylename::ErrDeleted) || is(stylename::ErrDelAdded)) {
        look.back = colours.error;
        look.strike = is(stylename::ErrDeleted) || is(stylename::ErrDelAdded);
        if (is(stylename::ErrDelAdded))
            look.fore = grey;
        return look;
    }
    if (is(stylename::Error2)) {
        look.back = colours.required;
        return look;
    }
    if (is(stylename::Deleted) || is(stylename::DelAdded)) {
        look.fore = grey;
        look.strike = true;
        return look;
    }
    if (is(stylename::EvenRow)) {
        look.back = colours.alternate;
        return look;
    }
    if (is(stylename::Updated)) {
        look.fore = QColor(128, 0, 0);
        return look;
    }
    return std::nullopt;
}

}  // namespace qel::grid
