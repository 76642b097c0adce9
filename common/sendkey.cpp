// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/sendkey.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPointer>

namespace {

// Filter owned by the send box as its parent, so it goes when the box does; it takes only
// Ctrl+Return and Ctrl+Enter and passes every other event on.
class CtrlReturnFilter : public QObject
{
public:
    CtrlReturnFilter(QWidget *box, QAbstractButton *send)
        : QObject(box)
        , m_send(send)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad flag is masked out so that Ctrl with the number pad's Enter matches exactly;
        // Ctrl+Shift+Return still passes through.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (!enter || mods != Qt::ControlModifier)
            return QObject::eventFilter(watched, event);
        // The QPointer turns null once the button is deleted, so the key is then eaten without a
        // click.
        if (m_send)
            m_send->click();
        // Returning true keeps the box from also breaking the line.
        return true;
    }

private:
    QPointer<QAbstractButton> m_send;
};

} // namespace

void sendOnCtrlReturn(QWidget *box, QAbstractButton *send)
{
    box->installEventFilter(new CtrlReturnFilter(box, send));
}
