// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ciplineedit.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// Drives a CIPLineEdit in a shown window with real key and mouse events. init and cleanup rebuild
// the window and dialog recorder for every row, so nothing carries over between rows.
class TestCIPLineEdit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typing_data();
    void typing();
    void addressTypedOrPasted_data();
    void addressTypedOrPasted();
    void textJoinsTheFields();
    void setText_data();
    void setText();
    void dotAndTabAdvance();
    void clickChoosesTheFieldThatAdvances();
    void disabledEditorKeepsItsText();

private:
    // Finds the four sub-editors by object name, numbered 1 to 4. If the names stop matching, this
    // returns null.
    QLineEdit *field(int i) const
    {
        return m_edit->findChild<QLineEdit *>(QStringLiteral("m_pLED_IP%1").arg(i));
    }
    // Returns the 1-based index of the sub-field that has focus, or 0 when none of the four has
    // it.
    int focusedField() const;

    QWidget *m_window = nullptr;
    CIPLineEdit *m_edit = nullptr;
    // Collects the dialog requests the editor makes. typing and the other tests check this list to
    // tell whether a range warning was raised.
    ScriptedDialogs *m_dialogs = nullptr;
};

void TestCIPLineEdit::init()
{
    m_dialogs = new ScriptedDialogs;
    m_window = new QWidget;
    m_edit = new CIPLineEdit(m_window);
    m_edit->resize(200, 24);
    m_window->show();
    m_window->activateWindow();
    // Key clicks are sent to QApplication::focusWidget(), which needs an active window. Without
    // this wait the first keys can go nowhere.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Each test starts in the first field unless it moves focus itself.
    field(1)->setFocus();
}

void TestCIPLineEdit::cleanup()
{
    // Deleting the window also deletes the editor, its child. The recorder is deleted afterwards,
    // so it outlives the editor.
    delete m_window;
    delete m_dialogs;
}

int TestCIPLineEdit::focusedField() const
{
    for (int i = 1; i <= 4; ++i) {
        if (field(i)->hasFocus())
            return i;
    }
    return 0;
}

void TestCIPLineEdit::typing_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("focusAfter");
    QTest::addColumn<QString>("message");

    // Columns are the starting field, keys typed one at a time, the joined address, the focused
    // field afterwards, and the expected warning text (empty means no dialog). Untouched fields
    // read 1, the editor's starting value here.
    QTest::newRow("three digits move on") << 1 << "192"
                                          << "192.1.1.1" << 2 << "";
    // 300 in the first field is clamped to 223 and one information dialog is raised. Focus still
    // moves on to field 2.
    QTest::newRow("first field over 223") << 1 << "300"
                                          << "223.1.1.1" << 2 << "300不是有效项，请指定 1-223之间的值.";
    QTest::newRow("third field over 255") << 3 << "256"
                                          << "1.1.255.1" << 4 << "256不是有效项，请指定 1-255之间的值.";
    QTest::newRow("last field stays") << 4 << "254"
                                      << "1.1.1.254" << 4 << "";
    QTest::newRow("zero is accepted") << 2 << "0"
                                      << "1.0.1.1" << 2 << "";
    // Letters are dropped, so only 7 lands. A single digit does not advance, so focus stays in
    // field 1.
    QTest::newRow("letters are refused") << 1 << "a7b"
                                         << "7.1.1.1" << 1 << "";
    // The third digit moves focus to field 2, so the fourth key lands there: 123, then 4.
    QTest::newRow("a fourth digit goes on") << 1 << "1234"
                                            << "123.4.1.1" << 2 << "";
}

void TestCIPLineEdit::typing()
{
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(QString, expectedText);
    QFETCH(int, focusAfter);
    QFETCH(QString, message);

    field(start)->setFocus();
    // With the old "1" selected, the first key replaces it instead of appending to it.
    field(start)->selectAll();
    // Key by key into whichever field has the focus by then, as a user types.
    for (const QChar c : keys)
        QTest::keyClicks(QApplication::focusWidget(), QString(c));

    QCOMPARE(m_edit->text(), expectedText);
    QCOMPARE(focusedField(), focusAfter);
    if (message.isEmpty()) {
        QVERIFY(m_dialogs->requests.isEmpty());
    } else {
        QCOMPARE(m_dialogs->requests.size(), 1);
        QCOMPARE(m_dialogs->requests.at(0).title, QStringLiteral("提示"));
        QCOMPARE(m_dialogs->requests.at(0).kind, Dialogs::Kind::Information);
        QCOMPARE(m_dialogs->requests.at(0).text, message);
    }
    // Only after a clean three-digit advance: the field that received focus must have all its text
    // selected.
    if (focusAfter != start && focusAfter > 0 && message.isEmpty() && keys.size() == 3) {
        // The next field is ready to be overwritten.
        QCOMPARE(field(focusAfter)->selectedText(), field(focusAfter)->text());
    }
}

// A whole address, digit by digit with its dots from the first field (entered with its text
// selected, as Tab or a double click leaves it), or pasted whole, is exactly the address.
void TestCIPLineEdit::addressTypedOrPasted_data()
{
    QTest::addColumn<QString>("before"); // the editor's address when the user starts
    QTest::addColumn<QString>("how");    // "type", "paste" (Ctrl+V), "paste menu" (no key)
    QTest::addColumn<int>("into");       // the field the user starts in
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Three starting addresses, each with seven typed rows and one paste row, make 24 rows. The
    // four single rows below bring the total to 28.
    for (const char *before : {"1.1.1.1", "", "192.0.2.77"}) {
        for (const char *address : {"192.168.4.1", "10.255.255.1", "1.2.3.4", "100.200.10.250", "0.0.0.0",
                                    "127.0.0.1", "223.255.255.255"})
            QTest::addRow("type %s over '%s'", address, before)
                << before << "type" << 1 << address << address;
        QTest::addRow("paste whole over '%s'", before) << before << "paste" << 1 << "192.168.4.1"
                                                       << "192.168.4.1";
    }
    QTest::newRow("paste whole into the third field") << "1.1.1.1"
                                                      << "paste" << 3 << "10.255.255.1"
                                                      << "10.255.255.1";
    // The leading space and trailing newline must be stripped before the text is split into parts.
    QTest::newRow("paste with spaces around") << "1.1.1.1"
                                              << "paste" << 1 << " 172.16.0.9\n"
                                              << "172.16.0.9";
    QTest::newRow("paste two parts into the third field") << "10.0.1.1"
                                                          << "paste" << 3 << "7.9"
                                                          << "10.0.7.9";
    QTest::newRow("paste from the menu") << "1.1.1.1"
                                         << "paste menu" << 1 << "192.168.4.1"
                                         << "192.168.4.1";
}

void TestCIPLineEdit::addressTypedOrPasted()
{
    QFETCH(QString, before);
    QFETCH(QString, how);
    QFETCH(int, into);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    m_edit->setText(before);
    // The click makes this the field a dot advances from. setFocus and selectAll then leave it as
    // Tab would.
    QTest::mouseClick(field(into), Qt::LeftButton);
    field(into)->setFocus();
    field(into)->selectAll();
    if (how == "type") {
        for (const QChar c : input)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    } else {
        QApplication::clipboard()->setText(input);
        if (how == "paste")
            QTest::keySequence(field(into), QKeySequence::Paste);
        else
            field(into)->paste(); // what the context menu's entry does
    }
    // Typed rows include their dots, so this also relies on a dot advancing after short parts such
    // as the 0s in 0.0.0.0.
    QCOMPARE(m_edit->text(), expected);
    QVERIFY(m_dialogs->requests.isEmpty());
    // Typing goes on where the address ended.
    QCOMPARE(focusedField(), 4);
}

// An empty field reads as 0 and leading zeros are dropped, so 10, empty, 007 and 1 give 10.0.7.1.
void TestCIPLineEdit::textJoinsTheFields()
{
    field(1)->setText("10");
    field(2)->clear();
    field(3)->setText("007");
    field(4)->setText("1");
    QCOMPARE(m_edit->text(), QStringLiteral("10.0.7.1"));
}

void TestCIPLineEdit::setText_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("focusAfter");

    QTest::newRow("full address") << "192.168.1.100" << QStringList{"192", "168", "1", "100"}
                                  << "192.168.1.100" << 3;
    // Missing parts stay empty in the fields but read back as 0 from text().
    QTest::newRow("two parts") << "10.2" << QStringList{"10", "2", "", ""} << "10.2.0.0" << 1;
    QTest::newRow("loopback") << "127.0.0.1" << QStringList{"127", "0", "0", "1"} << "127.0.0.1" << 2;
}

void TestCIPLineEdit::setText()
{
    QFETCH(QString, address);
    QFETCH(QStringList, fields);
    QFETCH(QString, text);
    QFETCH(int, focusAfter);

    m_edit->setText(address);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(field(i)->text(), fields.at(i - 1));
    QCOMPARE(m_edit->text(), text);
    // Full fields advance as if typed.
    QCOMPARE(focusedField(), focusAfter);
    QVERIFY(m_dialogs->requests.isEmpty());
}

void TestCIPLineEdit::dotAndTabAdvance()
{
    // The field is emptied so that the first dot meets an empty field.
    field(1)->clear();
    QTest::keyClick(field(1), Qt::Key_Period);
    QCOMPARE(focusedField(), 1); // an empty field does not advance
    QCOMPARE(field(1)->text(), QString());

    QTest::keyClicks(field(1), "10");
    QTest::keyClick(field(1), Qt::Key_Period);
    QCOMPARE(focusedField(), 2);
    QCOMPARE(field(1)->text(), QStringLiteral("10")); // the dot itself is not typed

    QTest::keyClicks(field(2), "5");
    QTest::keyClick(field(2), Qt::Key_Tab);
    QCOMPARE(focusedField(), 3);
    // Tab advances even from field 3, which still holds its starting 1.
    QTest::keyClick(field(3), Qt::Key_Tab);
    QCOMPARE(focusedField(), 4);
    // Tab never leaves the editor from the last field.
    QTest::keyClick(field(4), Qt::Key_Tab);
    QCOMPARE(focusedField(), 4);
    // Fields 3 and 4 were never typed in, so they keep their starting 1.
    QCOMPARE(m_edit->text(), QStringLiteral("10.5.1.1"));
}

void TestCIPLineEdit::clickChoosesTheFieldThatAdvances()
{
    // The click makes field 3 the one a dot ends, so the dot moves focus to field 4.
    QTest::mouseClick(field(3), Qt::LeftButton);
    field(3)->setFocus();
    QTest::keyClick(field(3), Qt::Key_Period);
    QCOMPARE(focusedField(), 4);

    // Focus moved another way: the dot ends the field typed in.
    field(1)->setFocus();
    QTest::keyClick(field(1), Qt::Key_Period);
    QCOMPARE(focusedField(), 2);
    // Ending field 1 with a dot leaves its starting "1" as it was.
    QCOMPARE(field(1)->text(), QStringLiteral("1"));
}

void TestCIPLineEdit::disabledEditorKeepsItsText()
{
    m_edit->setText("10.0.0.1");
    m_edit->setEditEnabled(false);
    // Counts every child widget, the three labels checked below among them. All of them must go
    // disabled.
    const QList<QWidget *> children = m_edit->findChildren<QWidget *>();
    QCOMPARE(children.size(), 7);
    for (QWidget *w : children)
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QCOMPARE(m_edit->findChildren<QLabel *>().size(), 3);
    // Disabling editing must not clear or change the address.
    QCOMPARE(m_edit->text(), QStringLiteral("10.0.0.1"));
    // Enabling again restores every child that was disabled.
    m_edit->setEditEnabled(true);
    for (QWidget *w : children)
        QVERIFY(w->isEnabled());
}

QTEST_MAIN(TestCIPLineEdit)
#include "tst_ciplineedit.moc"
