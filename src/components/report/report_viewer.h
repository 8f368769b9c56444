// The paged preview of a laid-out report: the pages one below the other on
// a grey ground, drawn only where they are in view, a current page (the one
// at the middle of the view), page moves and zoom. The preview window puts
// it in its area and drives it by its page commands.
#pragma once

#include "components/report/display_list.h"

#include <QtWidgets/QAbstractScrollArea>

#include <memory>

namespace qel::report {

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    // The document shown (none: an empty view); the view goes to page 1.
    void setDocument(std::shared_ptr<const ReportDocument> document);
    const ReportDocument* document() const { return m_document.get(); }

    int pageCount() const;
    // 1-based; 0 without pages.
    int currentPage() const;
    // Scrolls the page's top into view (cut to the pages there are).
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void previousPage() { setCurrentPage(currentPage() - 1); }
    void nextPage() { setCurrentPage(currentPage() + 1); }
    void lastPage() { setCurrentPage(pageCount()); }

    // 1.0: the paper's real size on the screen; cut to 0.1 .. 8.
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    // The zoom at which a page's width fills the view.
    void fitWidth();

    // The pages drawn by the last paint (1-based), for the tests of what is in view.
    const std::vector<int>& paintedPages() const { return m_painted; }
    // The page's place in the scrolled content, in pixels.
    QRect pageRect(int page) const;

Q_SIGNALS:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double pixelsPerMm() const;
    QSize pageSizePx() const;
    void updateScrollBars();
    void noteCurrentPage();

    std::shared_ptr<const ReportDocument> m_document;
    double m_zoom = 1.0;
    int m_lastCurrent = 0;
    int m_askedPage = 0;   // the page setCurrentPage went to, at the scroll value m_askedAt
    int m_askedAt = 0;
    std::vector<int> m_painted;
};

}  // namespace qel::report
