// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStackedWidget>
#include <QWidget>

#include <functional>

// Hands the shown page and then every page behind it (tab pages and stacked pages alike: a tab
// widget keeps its pages in a stack) to visit, each while it is in front; a page gets its geometry
// when it is first shown. The pages in front are put back in front.
inline void visitEveryPage(QWidget *shown, const std::function<void(QWidget *)> &visit)
{
    visit(shown);
    for (auto *stack : shown->findChildren<QStackedWidget *>()) {
        if (!stack->isVisible())
            continue;
        const int front = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            if (i == front)
                continue;
            stack->setCurrentIndex(i);
            visitEveryPage(stack->widget(i), visit);
        }
        stack->setCurrentIndex(front);
    }
}
