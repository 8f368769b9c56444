// A fixture for tests of code that runs inside error frames: the frame state
// starts fresh, the error dialog is answered by the test instead of a window,
// and the shell's hooks record what the frames asked of them.
#pragma once

#include "shared/errordialog.h"
#include "shared/qelbug.h"
#include "shared/uiglobal.h"

#include <gtest/gtest.h>

#include <vector>

namespace qeltest {

class BugFixture : public ::testing::Test {
protected:
    struct Shown {
        QString prompt;
        int32_t style;
        int32_t context;
    };

    void SetUp() override
    {
        qel::QELBug::state().reset();
        qel::Err::clear();
        shown.clear();
        posted.clear();
        answers.clear();
        answer = 5;
        shutDowns = 0;
        statusCleared = 0;
        qel::ErrorDialog::resetRetryRecord();
        qel::ErrorDialog::setLogTargetProvider({});
        qel::UIGlobal::setSilentMode(false);
        qel::UIGlobal::setDevelopmentMode(false);
        qel::ErrorDialog::setAnswerProvider([this](const QString& prompt, int32_t style, int32_t context) {
            shown.push_back({prompt, style, context});
            if (answers.empty())
                return answer;
            int32_t a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        auto& h = qel::UIGlobal::hooks();
        h = qel::ShellHooks();
        h.postMessage = [this](int m) { posted.push_back(m); };
        h.shutDown = [this] { ++shutDowns; };
        h.clearStatus = [this] { ++statusCleared; };
    }

    void TearDown() override
    {
        qel::ErrorDialog::setAnswerProvider({});
        qel::ErrorDialog::setClock({});
        qel::ErrorDialog::setLogTargetProvider({});
        qel::UIGlobal::hooks() = qel::ShellHooks();
        qel::UIGlobal::setSilentMode(false);
        qel::QELBug::state().reset();
        qel::Err::clear();
    }

    qel::BugState& st() { return qel::QELBug::state(); }

    int32_t answer = 5;            // what the dialog answers when answers is empty
    std::vector<int32_t> answers;  // answers in turn
    std::vector<Shown> shown;
    std::vector<int> posted;
    int shutDowns = 0;
    int statusCleared = 0;
};

}  // namespace qeltest
