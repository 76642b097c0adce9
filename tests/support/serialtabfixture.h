// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/portlists.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QtTest>

// One tool tab on its own, with a pty board listed as an extra port. Test classes derive from it,
// list the board in initTestCase() and set up and tear down a fresh tab around every test.
template <class Tab> class SerialTabFixture
{
protected:
    bool listBoard(const QString &name)
    {
        m_boardPath = m_dir.filePath(name);
        PtyBoard::listPorts({m_boardPath});
        return m_dir.isValid();
    }

    bool setUpTab()
    {
        m_board = new PtyBoard(m_boardPath);
        if (!m_board->plug())
            return false;
        m_dialogs = new ScriptedDialogs;
        m_lists = new PortLists;
        m_tab = new Tab(m_lists);
        m_tab->show();
        return true;
    }

    void tearDownTab()
    {
        delete m_tab;
        delete m_lists;
        delete m_dialogs;
        delete m_board;
        m_tab = nullptr;
        m_lists = nullptr;
        m_dialogs = nullptr;
        m_board = nullptr;
    }

    template <class T> T *child(const QString &name)
    {
        T *c = m_tab->template findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }

    QTemporaryDir m_dir;
    QString m_boardPath;
    PtyBoard *m_board = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    PortLists *m_lists = nullptr;
    Tab *m_tab = nullptr;
};
