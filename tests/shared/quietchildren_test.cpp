// A widget going while one of its children has the focus: the child's
// focus-out signals reach nothing of the widget's own part once it quiets its
// children in its destructor.
#include "shared/quietchildren.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace {

// A window whose edit reports its end, with or without quieting.
class Editor : public QWidget {
public:
    Editor(bool quiet, int& reported) : m_quiet(quiet)
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        layout->addWidget(m_edit);
        // The count stands for the window's own work, which would touch
        // members gone by then.
        QObject::connect(m_edit, &QLineEdit::editingFinished, this, [&reported] { ++reported; });
    }
    ~Editor() override
    {
        if (m_quiet)
            qel::quietChildren(*this);
    }
    QLineEdit* edit() const { return m_edit; }

private:
    bool m_quiet;
    QLineEdit* m_edit = nullptr;
};

TEST(QuietChildren, AnEditLosingTheFocusAsItsWindowGoesReportsNothing)
{
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quieted" : "not quieted");
        int reported = 0;
        auto* editor = new Editor(quiet, reported);
        editor->show();
        QApplication::setActiveWindow(editor);
        editor->edit()->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->edit()->hasFocus(); }));
        QTest::keyClicks(editor->edit(), QStringLiteral("12.50"));
        delete editor;
        // Unquieted, the edit's end reaches the window after its own part went.
        EXPECT_EQ(reported, quiet ? 0 : 1);
    }
}

}  // namespace
