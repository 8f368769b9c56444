// The two splitters of the document sheet (list | header over rows) and the
// shares they hold. A share is the first pane's part in percent: the designer
// or the user's drag sets it, and it holds at every size of the sheet. Shares
// of 5 and less keep the splitter where it is; the list without a share
// takes 30; the header without one (0) is as high as its cells need.
#pragma once

class QObject;
class QSplitter;

namespace qel {

class SheetSplit {
public:
    // listSplit: the list over the document; headSplit: the header over the rows.
    SheetSplit(QSplitter* listSplit, QSplitter* headSplit);

    void setListShare(int share);
    void setHeadShare(int share);
    // The first pane's share as the splitter shows it now.
    int listShown() const;
    int headShown() const;
    // Sizes the panes of one of the two splitters as its share (or the header's cells) ask.
    void place(QSplitter* splitter);
    bool isSplitter(const QObject* o) const;
    // The user moved a splitter: its share, held from now on where the splitters take it.
    int userMoved(QSplitter* splitter);

    // The first pane's share of a splitter, in percent.
    static int shareOf(const QSplitter* splitter);
    // A share the splitters take (6 to 100).
    static bool taken(int share);

private:
    int fittedHeadHeight(int room) const;

    QSplitter* m_listSplit;
    QSplitter* m_headSplit;
    int m_listShare = 0;   // 0: not set yet
    int m_headShare = 0;   // 0: as high as the header's cells
};

}  // namespace qel
